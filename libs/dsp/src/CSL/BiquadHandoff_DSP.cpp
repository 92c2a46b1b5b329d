#include "BiquadHandoff_DSP.h"

#include "LaneMath_DSP.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The old state-variable states are read back through `from`; its condition number (bounded
// above by the squared Frobenius norm over |det|) says how much it blows rounding up. A
// first-order old section has no second state: only the first column's scale counts.
bool illConditioned(double m00, double m01, double m10, double m11, double det, const Biquad::Coefficients& before) {
    if (before.a2 == 0.0 && before.b2 == 0.0) return false;
    const double norm2 = m00 * m00 + m01 * m01 + m10 * m10 + m11 * m11;
    return !(norm2 <= BiquadHandoff::kMaxCondition * std::fabs(det));
}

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
    m_restart = m_ok && illConditioned(from.m[0][0], from.m[0][1], from.m[1][0], from.m[1][1], det, before);
}

namespace {

namespace L = LaneMath;

// mapOf in lanes, expression for expression; ok marks the lanes mapOf accepts.
struct LaneMap {
    L::vd m00, m01, m10, m11;
    L::vi ok;
};

ZT_LANE_INLINE L::vi finite(const L::vd& x) { return L::abs(x) < std::numeric_limits<double>::infinity(); }

ZT_LANE_INLINE LaneMap mapOfLanes(const L::vd& b0, const L::vd& b1, const L::vd& b2, const L::vd& a1, const L::vd& a2) {
    LaneMap r;
    const L::vd den = 1.0 - a1 + a2;
    const L::vd g2 = (1.0 + a1 + a2) / den;
    r.ok = (den > 0.0) & (g2 > 0.0) & finite(g2);
    const L::vd g = L::sqrt(L::select(r.ok, g2, L::splat(1.0)));
    const L::vd d0 = 4.0 / den;
    const L::vd m0 = (b0 - b1 + b2) * d0 / 4.0;
    const L::vd m2 = (b1 * d0 - m0 * 2.0 * (g2 - 1.0)) / (2.0 * g2);
    const L::vd m1 = (b0 * d0 - m0 * d0 - m2 * g2) / g;
    const L::vd A1 = 1.0 / d0, A2 = g * A1, A3 = g * A2;
    const L::vd c1 = m1 * A1 + m2 * A2, c2 = m2 * (1.0 - A3) - m1 * A2;
    const L::vd n11 = 2.0 * A1 - 1.0, n12 = -2.0 * A2, n21 = 2.0 * A2, n22 = 1.0 - 2.0 * A3;
    r.m00 = c1;
    r.m01 = c2;
    r.m10 = c1 * n11 + c2 * n21 + a1 * c1;
    r.m11 = c1 * n12 + c2 * n22 + a1 * c2;
    r.ok &= finite(r.m00) & finite(r.m01) & finite(r.m10) & finite(r.m11);
    return r;
}

} // namespace

ZT_LANE_LOOP void BiquadHandoff::makeMany(const Biquad::Coefficients* before, const Biquad::Coefficients* after, int n,
                                          BiquadHandoff* out) {
    n = std::clamp(n, 0, kBatch);
    if (n == 0) return;
    double f[10][L::kLanes];
    for (int l = 0; l < L::kLanes; ++l) {
        const Biquad::Coefficients& x = before[l < n ? l : 0];
        const Biquad::Coefficients& y = after[l < n ? l : 0];
        f[0][l] = x.b0, f[1][l] = x.b1, f[2][l] = x.b2, f[3][l] = x.a1, f[4][l] = x.a2;
        f[5][l] = y.b0, f[6][l] = y.b1, f[7][l] = y.b2, f[8][l] = y.a1, f[9][l] = y.a2;
    }
    const L::vd xb0 = L::load(f[0]), xb1 = L::load(f[1]), xb2 = L::load(f[2]), xa1 = L::load(f[3]), xa2 = L::load(f[4]);
    const L::vd ya1 = L::load(f[8]), ya2 = L::load(f[9]);
    const LaneMap from = mapOfLanes(xb0, xb1, xb2, xa1, xa2);
    const LaneMap to = mapOfLanes(L::load(f[5]), L::load(f[6]), L::load(f[7]), ya1, ya2);
    // The constructor's tests, in its order.
    const L::vi feedback = (L::abs(ya1) >= kTiny) | (L::abs(ya2) >= kTiny);
    const L::vd scale = L::abs(xb0) + L::abs(xb1) + L::abs(xb2);
    const L::vi plainGain = L::abs(xb1 - xb0 * xa1) + L::abs(xb2 - xb0 * xa2) <= 1e-9 * scale;
    const L::vd det = from.m00 * from.m11 - from.m01 * from.m10;
    const L::vd i00 = from.m11 / det, i01 = -from.m01 / det;
    const L::vd i10 = -from.m10 / det, i11 = from.m00 / det;
    const L::vd k00 = to.m00 * i00 + to.m01 * i10;
    const L::vd k01 = to.m00 * i01 + to.m01 * i11;
    const L::vd k10 = to.m10 * i00 + to.m11 * i10;
    const L::vd k11 = to.m10 * i01 + to.m11 * i11;
    const L::vi ok = feedback & (plainGain ^ L::splatInt(-1)) & from.ok & to.ok & (L::abs(det) > 0.0) & finite(k00) &
                     finite(k01) & finite(k10) & finite(k11);
    double k[4][L::kLanes], fm[4][L::kLanes], dets[L::kLanes];
    long long okBits[L::kLanes];
    L::store(from.m00, fm[0]), L::store(from.m01, fm[1]), L::store(from.m10, fm[2]), L::store(from.m11, fm[3]);
    L::store(det, dets);
    L::store(k00, k[0]), L::store(k01, k[1]), L::store(k10, k[2]), L::store(k11, k[3]);
    L::store(ok, okBits);
    for (int l = 0; l < n; ++l) {
        BiquadHandoff& h = out[l];
        h.m_before = before[l];
        h.m_after = after[l];
        h.m_ok = okBits[l] != 0;
        h.m_k[0][0] = h.m_ok ? k[0][l] : 0.0;
        h.m_k[0][1] = h.m_ok ? k[1][l] : 0.0;
        h.m_k[1][0] = h.m_ok ? k[2][l] : 0.0;
        h.m_k[1][1] = h.m_ok ? k[3][l] : 0.0;
        h.m_restart = h.m_ok && illConditioned(fm[0][l], fm[1][l], fm[2][l], fm[3][l], dets[l], before[l]);
    }
}

void BiquadHandoff::apply(Biquad& bq) const {
    if (!m_ok) return;
    if (m_restart) {
        bq.clearState();
        return;
    }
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
