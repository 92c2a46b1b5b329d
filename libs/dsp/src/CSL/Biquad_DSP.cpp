#include "Biquad_DSP.h"

#include "Constants_DSP.h"
#include "PairMath_DSP.h"
#include "LaneMath_DSP.h"
#include "TrigMath_DSP.h"

#include <cmath>

namespace ZT::DSP::CSL {

namespace {

constexpr double kEps = 2.220446049250313e-16;
constexpr double kLog2TenOver20 = 0.16609640474436813; // log2(10) / 20

// Two double lanes, one per channel; SSE2 on x86-64, exact IEEE arithmetic per lane.
typedef double v2d __attribute__((vector_size(16)));

bool finiteAll(double a, double b, double c, double d, double e) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e);
}

// Square root and magnitude of one design or of a design's lanes, so that one formula serves both.
inline double sqrtOf(double x) { return std::sqrt(x); }
inline double absOf(double x) { return std::fabs(x); }
ZT_LANE_INLINE LaneMath::vd sqrtOf(const LaneMath::vd& x) { return LaneMath::sqrt(x); }
ZT_LANE_INLINE LaneMath::vd absOf(const LaneMath::vd& x) { return LaneMath::abs(x); }

// The shared part of both peaking designs (steps 2 and 5 to 12 of the design), for one design
// (double) or sixteen in vector lanes (LaneMath::vd), each lane bit for bit the single design.
// g = 10^(dB / 20), t = tan(w0 / 2) and tdw = tan(dw / 2), which the callers have at hand.
// The bandwidth gain squared, GB^2, is G itself, so with e = |G - 1|: F = G e, G00 = e (G + 1),
// F00 = e, and F00 / F = 1 / G leaves G1^2 = G (d + G K) / (G d + K) with K = (pi dw)^2. The
// square roots sqrt(G11 / G00) and sqrt(F00 / F11) are sqrt(G00 G11) / G00 and
// sqrt(F00 F11) / F11, whose roots step 10 takes anyway; 1 / G00, 1 / F11 and 1 / F come
// from one division. Three divisions and five roots in all.
template <class T>
ZT_LANE_INLINE void designPeak(const T& g, const T& w0, const T& dw, const T& t, const T& tdw, T c[5]) {
    const double pi = CSL_PI;
    const T G2 = g * g;
    const T e = absOf(g - 1.0);
    const T G00 = e * (g + 1.0);
    const T F = g * e;

    const T w = w0 * w0 - pi * pi;
    const T d = w * w;
    const T K = pi * pi * dw * dw;
    const T X = g * (d + g * K) / (g * d + K); // G1^2
    const T G1 = sqrtOf(X);

    const T G01 = absOf(G2 - G1);
    const T G11 = absOf(G2 - X);
    const T F01 = absOf(g - G1);
    const T F11 = absOf(g - X);
    const T rG = sqrtOf(G00 * G11);
    const T rF = sqrtOf(e * F11);

    const T inv = 1.0 / (G00 * F11 * F);
    const T W2 = rG * (F11 * F * inv) * t * t;
    const T DW = (1.0 + rF * (G00 * F * inv) * W2) * tdw;

    const T C = F11 * DW * DW - 2.0 * W2 * (F01 - rF);
    const T D = 2.0 * W2 * (G01 - rG);
    const T invF = G00 * F11 * inv;
    const T A = sqrtOf((C + D) * invF);
    const T B = sqrtOf((G2 * C + g * D) * invF);

    const T invN = 1.0 / (1.0 + W2 + A);
    c[0] = (G1 + W2 + B) * invN;
    c[1] = -2.0 * (G1 - W2) * invN;
    c[2] = (G1 + W2 - B) * invN;
    c[3] = -2.0 * (1.0 - W2) * invN;
    c[4] = (1.0 + W2 - A) * invN;
}

// 10^(dB / 20): the pair exponential, the library's power where its exponent range ends.
bool gainInRange(double gainDb) { return std::fabs(gainDb) < 4000.0; }
double gainOf(double gainDb) {
    return gainInRange(gainDb) ? PairMath::exp2(PairMath::splat(gainDb * kLog2TenOver20))[0] : std::pow(10.0, gainDb / 20.0);
}

// The single design into the record; rounding can drive C + D just below 0 for gains within a
// few ulps of 0 dB, and a result that is not finite gives the identity.
void designPeak(Biquad& bq, double gainDb, double w0, double dw, double t, double tdw) {
    double c[5];
    designPeak(gainOf(gainDb), w0, dw, t, tdw, c);
    if (!finiteAll(c[0], c[1], c[2], c[3], c[4])) {
        bq.setIdentity();
        return;
    }
    bq.b0 = c[0];
    bq.b1 = c[1];
    bq.b2 = c[2];
    bq.a1 = c[3];
    bq.a2 = c[4];
}

// asinh x as ln(x + sqrt(x^2 + 1)) through the pair logarithm, for x where the sum neither
// rounds away x's low bits nor squares out of range.
bool asinhInRange(double x) { return x > 1e-3 && x < 1e150; }
double asinhPair(double x) {
    return PairMath::log2(PairMath::splat(x + std::sqrt(x * x + 1.0)))[0] * 0.69314718055994530942;
}

bool peakIsIdentity(double freq, double gainDb, double q) {
    return !(freq > kEps) || !(std::fabs(gainDb) > kEps) || !(q > 0.0) || !std::isfinite(q) ||
           !std::isfinite(freq) || !std::isfinite(gainDb);
}

} // namespace

void Biquad::setPEQ(double freq, double gainDb, double q) {
    if (peakIsIdentity(freq, gainDb, q)) {
        setIdentity();
        return;
    }
    freq = nyquistSafe(freq);
    const double w0 = freq / sampleRate * 2.0 * CSL_PI;
    // sin w0 = 2 t / (1 + t^2) from the half-angle tangent the design needs anyway.
    const double t = TrigMath::tan(w0 / 2.0);
    const double x = 1.0 / (2.0 * q);
    const double alpha = asinhInRange(x) ? asinhPair(x) : std::log(std::sqrt(x * x + 1.0) + x);
    const double dw = 2.0 * w0 * PairMath::sinh(alpha * (2.0 * t) / ((1.0 + t * t) * w0));
    designPeak(*this, gainDb, w0, dw, t, TrigMath::tan(dw / 2.0));
}

namespace {

// The second peak design up to its bandwidth iteration: the angle, its half-angle tangent T and
// 1 + T^2 (sin w0 = 2 T / (1 + T^2)), and the iteration's 1 / E and start value A.
struct Peak2 {
    double gainDb, w0, T, onePlusT2, invE, A;
};

Peak2 startPeak2(const Biquad& bq, double freq, double gainDb, double q) {
    freq = bq.nyquistSafe(freq);
    const double w0 = freq / bq.sampleRate * 2.0 * CSL_PI;
    // The double function: within an ulp of the extended one, at a fraction of its cost.
    const double x = 1.0 / (2.0 * q);
    const double alpha = asinhInRange(x) ? asinhPair(x) : std::asinh(x);
    const double T = TrigMath::tan(w0 / 2.0);
    const double onePlusT2 = 1.0 + T * T;
    const double P = alpha * w0 * onePlusT2 / T; // 2 alpha w0 / sin w0
    const PairMath::v2d powers = PairMath::exp2(PairMath::v2d{-2.0 * alpha, P / 2.0});
    const bool inRange = std::fabs(2.0 * alpha) < 1000.0 && std::fabs(P / 2.0) < 1000.0;
    const double invE = inRange ? powers[0] : std::pow(2.0, -2.0 * alpha);
    const double A = inRange ? powers[1] : std::pow(2.0, P / 2.0);
    return {gainDb, w0, T, onePlusT2, invE, A};
}

// One step of the bandwidth iteration, A = T / tan(atan(A T) / E).
double stepPeak2(const Peak2& p, double A) { return p.T * TrigMath::cot(TrigMath::atan(A * p.T) * p.invE); }

void finishPeak2(Biquad& bq, const Peak2& p, double A) {
    // sinh(ln A) sin w0 = (A^2 - 1) / (2 A) * 2 T / (1 + T^2), and tan(dw / 2) is the arc
    // tangent's argument.
    const double s = (A * A - 1.0) * p.T / (A * p.onePlusT2);
    designPeak(bq, p.gainDb, p.w0, 2.0 * TrigMath::atan(s), p.T, s);
}

constexpr int kPeak2Steps = 6;

} // namespace

void Biquad::setPEQ2(double freq, double gainDb, double q) {
    if (peakIsIdentity(freq, gainDb, q)) {
        setIdentity();
        return;
    }
    const Peak2 p = startPeak2(*this, freq, gainDb, q);
    double A = p.A;
    for (int k = 0; k < kPeak2Steps; ++k) A = stepPeak2(p, A);
    finishPeak2(*this, p, A);
}

namespace {

namespace LM = LaneMath;
using LM::vd;
using LM::vi;

// designPeak on the lanes; ok clears the lanes whose result is not finite (the identity there)
// or whose gain the single design takes from the library.
ZT_LANE_INLINE void designPeakLanes(const vd& gainDb, const vd& w0, const vd& dw, const vd& t, const vd& tdw, vd c[5], vi& ok) {
    ok &= LM::abs(gainDb) < 4000.0;
    designPeak(LM::exp2(gainDb * kLog2TenOver20), w0, dw, t, tdw, c);
    // x - x is 0 only for finite x.
    for (int k = 0; k < 5; ++k) ok &= (c[k] - c[k]) == 0.0;
}

ZT_LANE_INLINE vd asinhLanes(const vd& x) { return LM::log2(x + LM::sqrt(x * x + 1.0)) * 0.69314718055994530942; }

// The start of both designs on the lanes: the rate-safe angle and alpha = asinh(1 / (2 q)); ok
// clears the lanes the single design makes the identity or sends to the library. A q shared by
// every lane (a companion peak's constant, a knob that does not move) takes one scalar asinh.
ZT_LANE_INLINE void startPeakLanes(double rate, const vd& freq, const vd& gainDb, const vd& q, vd& w0, vd& alpha, vi& ok) {
    // !(a > b) also holds for NaN, as in peakIsIdentity.
    ok = (freq > kEps) & (LM::abs(gainDb) > kEps) & (q > 0.0) & ((q - q) == 0.0) & ((freq - freq) == 0.0) &
         ((gainDb - gainDb) == 0.0);
    const vd safe = LM::select(freq < 0.5 * rate, freq, LM::splat(Biquad::kNyquistMargin * rate));
    w0 = safe / rate * 2.0 * CSL_PI;
    const double q0 = q[0];
    if (LM::all(q == q0)) {
        const double x = 1.0 / (2.0 * q0);
        if (!asinhInRange(x)) ok = LM::splatInt(0);
        alpha = LM::splat(asinhInRange(x) ? asinhPair(x) : 0.0);
        return;
    }
    const vd x = 1.0 / (2.0 * q);
    ok &= (x > 1e-3) & (x < 1e150); // asinhInRange
    alpha = asinhLanes(x);
}

ZT_LANE_INLINE void peqLanes(double rate, const vd& freq, const vd& gainDb, const vd& q, vd c[5], vi& ok) {
    vd w0, alpha;
    startPeakLanes(rate, freq, gainDb, q, w0, alpha, ok);
    const vd t = LM::tanChecked(w0 / 2.0, ok);
    // PairMath::sinh
    constexpr double kLog2e = 1.4426950408889634074;
    const vd y = alpha * (2.0 * t) / ((1.0 + t * t) * w0);
    ok &= LM::abs(y) < 700.0;
    const vd sinhY = 0.5 * (LM::exp2(y * kLog2e) - LM::exp2(-y * kLog2e));
    const vd dw = 2.0 * w0 * sinhY;
    designPeakLanes(gainDb, w0, dw, t, LM::tanChecked(dw / 2.0, ok), c, ok);
}

ZT_LANE_INLINE void peq2Lanes(double rate, const vd& freq, const vd& gainDb, const vd& q, vd c[5], vi& ok) {
    vd w0, alpha;
    startPeakLanes(rate, freq, gainDb, q, w0, alpha, ok);
    const vd T = LM::tanChecked(w0 / 2.0, ok);
    const vd onePlusT2 = 1.0 + T * T;
    const vd P = alpha * w0 * onePlusT2 / T;
    ok &= LM::exp2InDomain(2.0 * alpha) & LM::exp2InDomain(P / 2.0);
    const vd invE = LM::exp2(-2.0 * alpha);
    vd A = LM::exp2(P / 2.0);
    for (int k = 0; k < kPeak2Steps; ++k) {
        // The equaliser's arguments stay within the short forms' ranges.
        const vd arg = LM::atanChecked(A * T, ok) * invE;
        A = T * LM::cotChecked(arg, ok);
    }
    const vd s = (A * A - 1.0) * T / (A * onePlusT2);
    designPeakLanes(gainDb, w0, 2.0 * LM::atanChecked(s, ok), T, s, c, ok);
}

// Sixteen designs at a time; a lane the vector path does not cover (identity, a range the single
// design leaves to the library, a result that is not finite) is designed alone.
template <bool Second>
ZT_LANE_INLINE void peakFrames(double rate, const double* freq, const double* gainDb, const double* q,
                       Biquad::Coefficients* const* out, int n) {
    // A group costs the same however few of its lanes are used: a few designs are made alone.
    constexpr int kAlone = Second ? 2 : 4;
    const auto alone = [&](int j) {
        Biquad b;
        b.sampleRate = rate;
        if constexpr (Second)
            b.setPEQ2(freq[j], gainDb[j], q[j]);
        else
            b.setPEQ(freq[j], gainDb[j], q[j]);
        return b.coefficients();
    };
    LM::designFrames(n, kAlone, out, alone, [&](int j0, int m, vd (&c)[5], vi& ok) ZT_LANE_LAMBDA {
        // Unused lanes repeat the first.
        const vd f = LM::loadPadded(freq + j0, m), g = LM::loadPadded(gainDb + j0, m), qq = LM::loadPadded(q + j0, m);
        if constexpr (Second)
            peq2Lanes(rate, f, g, qq, c, ok);
        else
            peqLanes(rate, f, g, qq, c, ok);
    });
}

} // namespace

ZT_LANE_LOOP void Biquad::setPEQFrames(double rate, const double* freq, const double* gainDb, const double* q,
                                       Coefficients* const* out, int n) {
    peakFrames<false>(rate, freq, gainDb, q, out, n);
}

ZT_LANE_LOOP void Biquad::setPEQ2Frames(double rate, const double* freq, const double* gainDb, const double* q,
                                        Coefficients* const* out, int n) {
    peakFrames<true>(rate, freq, gainDb, q, out, n);
}

ZT_PAIR_LOOP void Biquad::applyBiquads(const float* inL, const float* inR, float* outL, float* outR, Biquad& left,
                          Biquad& right, unsigned int frames) {
    if (frames == 0) return;
    const v2d b0 = {left.b0, right.b0}, b1 = {left.b1, right.b1}, b2 = {left.b2, right.b2};
    const v2d a1 = {left.a1, right.a1}, a2 = {left.a2, right.a2};
    v2d x1 = {left.x1, right.x1}, x2 = {left.x2, right.x2};
    v2d y1 = {left.y1, right.y1}, y2 = {left.y2, right.y2};
    for (unsigned int i = 0; i < frames; ++i) {
        const v2d x = {static_cast<double>(inL[i]), static_cast<double>(inR[i])};
        const v2d y = ((b0 * x + b1 * x1) + b2 * x2) - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        outL[i] = static_cast<float>(y[0]);
        outR[i] = static_cast<float>(y[1]);
    }
    left.x1 = x1[0], right.x1 = x1[1];
    left.x2 = x2[0], right.x2 = x2[1];
    left.y1 = y1[0], right.y1 = y1[1];
    left.y2 = y2[0], right.y2 = y2[1];
}

ZT_PAIR_LOOP void Biquad::applyBiquads(const float* inL, const float* inR, float* outL, float* outR, Biquad& left1,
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

} // namespace ZT::DSP::CSL
