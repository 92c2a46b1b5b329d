// The equaliser core as it was before its smoothing pass was restructured for speed, kept
// verbatim (renamed into namespace eqref) as the reference the new pass must reproduce.
#include "Biquad_REF.h"

#include "Constants_DSP.h"

#include <cmath>

namespace eqref {

using ZT::DSP::CSL::CSL_PI;

namespace {

// Machine epsilon of double, 2^-52: a frequency or absolute dB gain no larger than this counts as
// zero.
constexpr double kEps = 2.220446049250313e-16;

// Two double lanes, one per channel; SSE2 on x86-64, exact IEEE arithmetic per lane.
typedef double v2d __attribute__((vector_size(16)));

bool finiteAll(double a, double b, double c, double d, double e) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e);
}

// The shared part of both peaking designs (steps 2 and 5 to 12 of the design).
void designPeak(Biquad& bq, double gainDb, double w0, double dw) {
    const double pi = CSL_PI;
    // g is the peak gain and gb the band-edge gain, half of it in dB. For +6 dB they are about
    // 1.995 and 1.413, so GB2 equals g.
    const double g = std::pow(10.0, gainDb / 20.0);
    const double gb = std::pow(10.0, gainDb / 40.0);
    const double G2 = g * g;
    const double GB2 = gb * gb;

    // Absolute values let cuts, where G2 < GB2 < 1, share the formulas with boosts. At 0 dB the
    // divisor F would be 0, so callers test peakIsIdentity first.
    const double F = std::fabs(G2 - GB2);
    const double G00 = std::fabs(G2 - 1.0);
    const double F00 = std::fabs(GB2 - 1.0);

    const double d = (w0 * w0 - pi * pi) * (w0 * w0 - pi * pi);
    // Gain wanted at half the sample rate: near 1 for a narrow band, moving towards g as dw grows
    // or w0 nears pi.
    const double G1 = std::sqrt((d + G2 * F00 * pi * pi * dw * dw / F) / (d + F00 * pi * pi * dw * dw / F));

    const double G01 = std::fabs(G2 - G1);
    const double G11 = std::fabs(G2 - G1 * G1);
    const double F01 = std::fabs(GB2 - G1);
    const double F11 = std::fabs(GB2 - G1 * G1);

    const double t = std::tan(w0 / 2.0);
    const double W2 = std::sqrt(G11 / G00) * t * t;
    const double DW = (1.0 + std::sqrt(F00 / F11) * W2) * std::tan(dw / 2.0);

    const double C = F11 * DW * DW - 2.0 * W2 * (F01 - std::sqrt(F00 * F11));
    const double D = 2.0 * W2 * (G01 - std::sqrt(G00 * G11));
    const double A = std::sqrt((C + D) / F);
    const double B = std::sqrt((G2 * C + GB2 * D) / F);

    // Dividing by N makes the leading denominator coefficient 1, so it is not stored. The sums
    // then give gain 4*W2 / (4*W2) = 1 at zero frequency and 4*G1 / 4 = G1 at half the sample
    // rate.
    const double N = 1.0 + W2 + A;
    const double b0 = (G1 + W2 + B) / N;
    const double b1 = -2.0 * (G1 - W2) / N;
    const double b2 = (G1 + W2 - B) / N;
    const double a1 = -2.0 * (1.0 - W2) / N;
    const double a2 = (1.0 + W2 - A) / N;
    // Rounding can drive C + D just below 0 for gains within a few ulps of 0 dB.
    if (!finiteAll(b0, b1, b2, a1, a2)) {
        bq.setIdentity();
        return;
    }
    bq.b0 = b0;
    bq.b1 = b1;
    bq.b2 = b2;
    bq.a1 = a1;
    bq.a2 = a2;
}

bool peakIsIdentity(double freq, double gainDb, double q) {
    // The form !(x > limit) is also true for NaN, which x <= limit would let through.
    return !(freq > kEps) || !(std::fabs(gainDb) > kEps) || !(q > 0.0) || !std::isfinite(q) ||
           !std::isfinite(freq) || !std::isfinite(gainDb);
}

} // namespace

double Biquad::nyquistSafe(double f) const {
    // At half the sample rate w0 would be pi, where tan(w0 / 2) in the design diverges.
    return f < 0.5 * sampleRate ? f : kNyquistMargin * sampleRate;
}

void Biquad::setPEQ(double freq, double gainDb, double q) {
    if (peakIsIdentity(freq, gainDb, q)) {
        setIdentity();
        return;
    }
    freq = nyquistSafe(freq);
    const double w0 = freq / sampleRate * 2.0 * CSL_PI;
    const double x = 1.0 / (2.0 * q);
    const double alpha = std::log(std::sqrt(x * x + 1.0) + x);
    // alpha is asinh(1 / (2q)). At low frequencies sin(w0) / w0 nears 1, so dw nears w0 / q;
    // higher up the sine narrows the band.
    const double dw = 2.0 * w0 * std::sinh(alpha * std::sin(w0) / w0);
    designPeak(*this, gainDb, w0, dw);
}

void Biquad::setPEQ2(double freq, double gainDb, double q) {
    if (peakIsIdentity(freq, gainDb, q)) {
        setIdentity();
        return;
    }
    freq = nyquistSafe(freq);
    const double w0 = freq / sampleRate * 2.0 * CSL_PI;
    const double alpha = static_cast<double>(std::asinh(1.0L / (2.0L * static_cast<long double>(q))));
    const double E = std::pow(2.0, 2.0 * alpha);
    const double P = 2.0 * alpha * w0 / std::sin(w0);
    const double T = std::tan(w0 / 2.0);
    double A = std::pow(2.0, P / 2.0);
    // Fixed-point search, six steps without a convergence test. Where it settles, the upper edge
    // 2*atan(A*T) is E times the lower edge 2*atan(T/A).
    for (int k = 0; k < 6; ++k) A = T / std::tan(std::atan(A * T) / E);
    // This equals the distance between those two edges, 2*atan(A*T) - 2*atan(T/A), in radians per
    // sample.
    const double dw = 2.0 * std::atan(std::sinh(std::log(A)) * std::sin(w0));
    designPeak(*this, gainDb, w0, dw);
}

// Filters left and right together, one per vector lane, each with its own coefficients. Both
// inputs of a frame are read before its outputs are written, so a channel can be processed in
// place.
void Biquad::applyBiquads(const float* inL, const float* inR, float* outL, float* outR, Biquad& left,
                          Biquad& right, unsigned int frames) {
    if (frames == 0) return;
    const v2d b0 = {left.b0, right.b0}, b1 = {left.b1, right.b1}, b2 = {left.b2, right.b2};
    const v2d a1 = {left.a1, right.a1}, a2 = {left.a2, right.a2};
    v2d x1 = {left.x1, right.x1}, x2 = {left.x2, right.x2};
    v2d y1 = {left.y1, right.y1}, y2 = {left.y2, right.y2};
    for (unsigned int i = 0; i < frames; ++i) {
        const v2d x = {static_cast<double>(inL[i]), static_cast<double>(inR[i])};
        // Keep the grouping: floating-point addition is not associative, and another order can
        // change the last bits.
        const v2d y = ((b0 * x + b1 * x1) + b2 * x2) - a1 * y1 - a2 * y2;
        // Older samples move first, or x2 and y2 would receive the new values.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        outL[i] = static_cast<float>(y[0]);
        outR[i] = static_cast<float>(y[1]);
    }
    // The history returns to the filters in double, so the next block continues without a jump.
    left.x1 = x1[0], right.x1 = x1[1];
    left.x2 = x2[0], right.x2 = x2[1];
    left.y1 = y1[0], right.y1 = y1[1];
    left.y2 = y2[0], right.y2 = y2[1];
}

// Two stages in series per frame. The value m passes between them in double, whereas two
// single-stage calls would round it to float. The stages need separate Biquad objects, as all
// histories are loaded before the loop.
void Biquad::applyBiquads(const float* inL, const float* inR, float* outL, float* outR, Biquad& left1,
                          Biquad& right1, Biquad& left2, Biquad& right2, unsigned int frames) {
    if (frames == 0) return;
    const v2d p0 = {left1.b0, right1.b0}, p1 = {left1.b1, right1.b1}, p2 = {left1.b2, right1.b2};
    const v2d pa1 = {left1.a1, right1.a1}, pa2 = {left1.a2, right1.a2};
    const v2d q0 = {left2.b0, right2.b0}, q1 = {left2.b1, right2.b1}, q2 = {left2.b2, right2.b2};
    const v2d qa1 = {left2.a1, right2.a1}, qa2 = {left2.a2, right2.a2};
    v2d px1 = {left1.x1, right1.x1}, px2 = {left1.x2, right1.x2};
    v2d py1 = {left1.y1, right1.y1}, py2 = {left1.y2, right1.y2};
    v2d qx1 = {left2.x1, right2.x1}, qx2 = {left2.x2, right2.x2};
    v2d qy1 = {left2.y1, right2.y1}, qy2 = {left2.y2, right2.y2};
    for (unsigned int i = 0; i < frames; ++i) {
        const v2d x = {static_cast<double>(inL[i]), static_cast<double>(inR[i])};
        const v2d m = ((p0 * x + p1 * px1) + p2 * px2) - pa1 * py1 - pa2 * py2;
        px2 = px1;
        px1 = x;
        py2 = py1;
        py1 = m;
        const v2d y = ((q0 * m + q1 * qx1) + q2 * qx2) - qa1 * qy1 - qa2 * qy2;
        qx2 = qx1;
        // The second stage's input history is the first stage's output, not the block input.
        qx1 = m;
        qy2 = qy1;
        qy1 = y;
        outL[i] = static_cast<float>(y[0]);
        outR[i] = static_cast<float>(y[1]);
    }
    left1.x1 = px1[0], right1.x1 = px1[1];
    left1.x2 = px2[0], right1.x2 = px2[1];
    left1.y1 = py1[0], right1.y1 = py1[1];
    left1.y2 = py2[0], right1.y2 = py2[1];
    left2.x1 = qx1[0], right2.x1 = qx1[1];
    left2.x2 = qx2[0], right2.x2 = qx2[1];
    left2.y1 = qy1[0], right2.y1 = qy1[1];
    left2.y2 = qy2[0], right2.y2 = qy2[1];
}

} // namespace eqref
