#include "BiquadHandoff_DSP.h"

#include <cmath>

namespace ZT::DSP::CSL {

namespace {

// The trapezoidal state-variable filter with the section's poles, and the 2x2 map from its
// integrator states to the section's transposed direct-form state (s1: what the state adds to
// the next output, s2: to the one after, beyond the inputs' own terms).
struct StateMap {
    double m[2][2];
    bool ok = false;
};

StateMap mapOf(const Biquad::Coefficients& c) {
    StateMap r;
    // Denominator (1 + gk + g²) + 2(g² - 1) z⁻¹ + (1 - gk + g²) z⁻², normalised.
    const double den = 1.0 - c.a1 + c.a2;
    const double g2 = (1.0 + c.a1 + c.a2) / den;
    if (!(den > 0.0) || !(g2 > 0.0) || !std::isfinite(g2)) return r;
    const double g = std::sqrt(g2);
    const double d0 = 4.0 / den;
    // Numerator as m0 + m1 band-pass + m2 low-pass.
    const double m0 = (c.b0 - c.b1 + c.b2) * d0 / 4.0;
    const double m2 = (c.b1 * d0 - m0 * 2.0 * (g2 - 1.0)) / (2.0 * g2);
    const double m1 = (c.b0 * d0 - m0 * d0 - m2 * g2) / g;
    const double A1 = 1.0 / d0, A2 = g * A1, A3 = g * A2;
    // Output from the states alone: c1 ic1 + c2 ic2; one step of the states with no input.
    const double c1 = m1 * A1 + m2 * A2, c2 = m2 * (1.0 - A3) - m1 * A2;
    const double n11 = 2.0 * A1 - 1.0, n12 = -2.0 * A2, n21 = 2.0 * A2, n22 = 1.0 - 2.0 * A3;
    r.m[0][0] = c1;
    r.m[0][1] = c2;
    r.m[1][0] = c1 * n11 + c2 * n21 + c.a1 * c1;
    r.m[1][1] = c1 * n12 + c2 * n22 + c.a1 * c2;
    r.ok = std::isfinite(r.m[0][0]) && std::isfinite(r.m[0][1]) && std::isfinite(r.m[1][0]) && std::isfinite(r.m[1][1]);
    return r;
}

constexpr double kTiny = 1e-12;

} // namespace

BiquadHandoff::BiquadHandoff(const Biquad::Coefficients& before, const Biquad::Coefficients& after)
    : m_before(before), m_after(after) {
    // Without feedback the output follows from the inputs alone.
    if (std::fabs(after.a1) < kTiny && std::fabs(after.a2) < kTiny) return;
    // An old response that is a plain gain (a band at 0 dB) shows nothing of its state: its
    // outputs are its inputs scaled, which is what the history then tells the new one.
    const double scale = std::fabs(before.b0) + std::fabs(before.b1) + std::fabs(before.b2);
    if (std::fabs(before.b1 - before.b0 * before.a1) + std::fabs(before.b2 - before.b0 * before.a2) <= 1e-9 * scale) return;
    const StateMap from = mapOf(before);
    const StateMap to = mapOf(after);
    if (!from.ok || !to.ok) return;
    const double det = from.m[0][0] * from.m[1][1] - from.m[0][1] * from.m[1][0];
    if (!(std::fabs(det) > 0.0)) return;
    // to · from⁻¹
    const double i00 = from.m[1][1] / det, i01 = -from.m[0][1] / det;
    const double i10 = -from.m[1][0] / det, i11 = from.m[0][0] / det;
    m_k[0][0] = to.m[0][0] * i00 + to.m[0][1] * i10;
    m_k[0][1] = to.m[0][0] * i01 + to.m[0][1] * i11;
    m_k[1][0] = to.m[1][0] * i00 + to.m[1][1] * i10;
    m_k[1][1] = to.m[1][0] * i01 + to.m[1][1] * i11;
    m_ok = std::isfinite(m_k[0][0]) && std::isfinite(m_k[0][1]) && std::isfinite(m_k[1][0]) && std::isfinite(m_k[1][1]);
}

void BiquadHandoff::apply(Biquad& bq) const {
    if (!m_ok) return;
    const Biquad::Coefficients& before = m_before;
    const Biquad::Coefficients& after = m_after;
    // The old transposed state from the history.
    const double s1 = before.b1 * bq.x1 + before.b2 * bq.x2 - before.a1 * bq.y1 - before.a2 * bq.y2;
    const double s2 = before.b2 * bq.x1 - before.a2 * bq.y1;
    const double t1 = m_k[0][0] * s1 + m_k[0][1] * s2;
    const double t2 = m_k[1][0] * s1 + m_k[1][1] * s2;
    double y1, y2;
    if (std::fabs(after.a2) >= kTiny) {
        y1 = (after.b2 * bq.x1 - t2) / after.a2;
        y2 = (after.b1 * bq.x1 + after.b2 * bq.x2 - after.a1 * y1 - t1) / after.a2;
    } else {
        // First order: one state, carried by y1.
        y1 = (after.b1 * bq.x1 + after.b2 * bq.x2 - t1) / after.a1;
        y2 = bq.y2;
    }
    if (!std::isfinite(y1) || !std::isfinite(y2)) return;
    bq.y1 = y1;
    bq.y2 = y2;
}

} // namespace ZT::DSP::CSL
