#include "G_EQShelfPass_DSP.h"

#include "Constants_DSP.h"
#include "LaneMath_DSP.h"
#include "PairMath_DSP.h"
#include "TrigMath_DSP.h"

#include <algorithm>
#include <cmath>

namespace ZT::DSP::CSL::ShelfPass {

namespace {

// The shelf designs, for one design (double) or sixteen in vector lanes (LaneMath::vd), each lane
// bit for bit the single design: gain factor A, half-angle tangent t = tan(w / 2) and slope S.
// cos w and sin w come from t as (1 - t^2) / (1 + t^2) and 2 t / (1 + t^2): one tangent and one
// division where the library's pair costs several times that.
inline double sqrtOf(double x) { return std::sqrt(x); }
ZT_LANE_INLINE LaneMath::vd sqrtOf(const LaneMath::vd& x) { return LaneMath::sqrt(x); }
inline double positivePart(double x) { return std::max(0.0, x); }
ZT_LANE_INLINE LaneMath::vd positivePart(const LaneMath::vd& x) { return LaneMath::select(x > 0.0, x, LaneMath::splat(0.0)); }

template <bool High, class T>
ZT_LANE_INLINE void shelfCoefficients(const T& A, const T& t, const T& S, T c[5]) {
    const T i1 = 1.0 / (1.0 + t * t);
    const T cw = (1.0 - t * t) * i1;
    const T sw = 2.0 * t * i1;
    // Slopes above the steepest monotonic one can make the radicand negative.
    const T beta = sw * sqrtOf(positivePart((A * A + 1.0) / S - (A - 1.0) * (A - 1.0)));
    if constexpr (High) {
        const T inv = 1.0 / ((A + 1.0) - (A - 1.0) * cw + beta);
        c[0] = A * ((A + 1.0) + (A - 1.0) * cw + beta) * inv;
        c[1] = -2.0 * A * ((A - 1.0) + (A + 1.0) * cw) * inv;
        c[2] = A * ((A + 1.0) + (A - 1.0) * cw - beta) * inv;
        c[3] = 2.0 * ((A - 1.0) - (A + 1.0) * cw) * inv;
        c[4] = ((A + 1.0) - (A - 1.0) * cw - beta) * inv;
    } else {
        const T inv = 1.0 / ((A + 1.0) + (A - 1.0) * cw + beta);
        c[0] = A * ((A + 1.0) - (A - 1.0) * cw + beta) * inv;
        c[1] = 2.0 * A * ((A - 1.0) - (A + 1.0) * cw) * inv;
        c[2] = A * ((A + 1.0) - (A - 1.0) * cw - beta) * inv;
        c[3] = -2.0 * ((A - 1.0) + (A + 1.0) * cw) * inv;
        c[4] = ((A + 1.0) + (A - 1.0) * cw - beta) * inv;
    }
}

// The pass and shelf designs. Each writes the five coefficients of one record; a frequency of
// exactly 0 gives the identity, one at or above the Nyquist frequency is moved below it.

template <bool High>
void shelf(Biquad& bq, double A, double f, double S) {
    if (f == 0.0) return bq.setIdentity();
    f = bq.nyquistSafe(f);
    double c[5];
    shelfCoefficients<High>(A, TrigMath::tan(0.5 * (2.0 * CSL_PI * f / bq.sampleRate)), S, c);
    bq.setCoefficients({c[0], c[1], c[2], c[3], c[4]});
}
} // namespace

void highShelf(Biquad& bq, double A, double f, double S) { shelf<true>(bq, A, f, S); }
void lowShelf(Biquad& bq, double A, double f, double S) { shelf<false>(bq, A, f, S); }

namespace {

// The pass designs degenerate well before the Nyquist frequency (alpha grows without bound as
// sin w goes to 0, leaving a pole on the unit circle), so they are held at or below 0.45 of the rate.
double passSafe(const Biquad& bq, double f) { return std::min(f, Biquad::kNyquistMargin * bq.sampleRate); }

// ln 2 / 2: turns a bandwidth in octaves into the sinh argument.
constexpr double kHalfLn2 = 0.34657359027997264;
constexpr double kLog2e = 1.4426950408889634074;

// sinh y = (e^y - e^-y) / 2: PairMath::sinh, and on lanes the same steps (lanes with |y| from
// 700 up, where the single design takes the library's, are the caller's to test).
inline double sinhOf(double y) { return PairMath::sinh(y); }
ZT_LANE_INLINE LaneMath::vd sinhOf(const LaneMath::vd& y) {
    return 0.5 * (LaneMath::exp2(y * kLog2e) - LaneMath::exp2(-y * kLog2e));
}

// Second-order high-pass (High) or low-pass at angle w = 2 pi f / rate with t = tan(w / 2),
// bandwidth bw in octaves; as the shelves, for one design or its lanes. cos w, sin w and
// w / sin w come from t; y is the sinh argument.
template <bool High, class T>
ZT_LANE_INLINE void pass2Coefficients(const T& w, const T& t, const T& bw, T c[5], T& y) {
    const T i1 = 1.0 / (1.0 + t * t);
    const T cw = (1.0 - t * t) * i1;
    const T sw = 2.0 * t * i1;
    y = kHalfLn2 * bw * w * (1.0 + t * t) / (2.0 * t);
    const T alpha = sw * sinhOf(y);
    const T ia0 = 1.0 / (1.0 + alpha);
    if constexpr (High) {
        c[0] = (1.0 + cw) * 0.5 * ia0;
        c[1] = -(1.0 + cw) * ia0;
    } else {
        c[0] = (1.0 - cw) * 0.5 * ia0;
        c[1] = (1.0 - cw) * ia0;
    }
    c[2] = c[0];
    c[3] = -2.0 * cw * ia0;
    c[4] = (1.0 - alpha) * ia0;
}

// First-order high-pass at f (rate-safe), with c = cot(pi f / rate).
template <class T>
ZT_LANE_INLINE void highPass1Coefficients(const T& f, const T& c, T out[5]) {
    const T W = 2.0 * CSL_PI * f;
    const T K = W * c;
    const T inv = 1.0 / (W + K);
    out[0] = K * inv;
    out[1] = -K * inv;
    out[2] = T{};
    out[3] = (W - K) * inv;
    out[4] = T{};
}

template <bool High>
void pass2(Biquad& bq, double f, double bw) {
    if (f == 0.0) return bq.setIdentity();
    f = passSafe(bq, f);
    const double w = 2.0 * CSL_PI * f / bq.sampleRate;
    double c[5], y;
    pass2Coefficients<High>(w, TrigMath::tan(0.5 * w), bw, c, y);
    bq.setCoefficients({c[0], c[1], c[2], c[3], c[4]});
}
} // namespace

void pass2(Biquad& bq, double f, double bw, bool highPass) { highPass ? pass2<true>(bq, f, bw) : pass2<false>(bq, f, bw); }

void highPass1(Biquad& bq, double f) {
    if (f == 0.0) return bq.setIdentity();
    f = passSafe(bq, f);
    double c[5];
    highPass1Coefficients(f, TrigMath::cot(CSL_PI * f / bq.sampleRate), c);
    bq.setCoefficients({c[0], c[1], c[2], c[3], c[4]});
}

// 10^(dB / 40); the library's power where the pair's exponent range ends.
constexpr double kLog2TenOver40 = 0.083048202372184065;
double shelfA(double gainDb) {
    if (!(std::fabs(gainDb) < 4000.0)) return std::pow(10.0, gainDb / 40.0);
    return PairMath::exp2(PairMath::splat(gainDb * kLog2TenOver40))[0];
}

namespace {

// A lane group costs the same however few of its lanes are used: this many designs or fewer are
// made alone.
constexpr int kAlone = 2;

// n shelf designs at one rate, design j (shelf(shelfA(gainDb[j]), f[j], S[j])) into *out[j]: the
// single designs bit for bit, sixteen at a time in vector lanes; lanes the single design makes
// the identity or takes to the library are designed alone.
template <bool High>
ZT_LANE_LOOP void shelfFramesOf(double rate, const double* gainDb, const double* f, const double* S, Biquad::Coefficients* const* out,
                   int n) {
    namespace LM = LaneMath;
    const auto alone = [&](int j) {
        Biquad b;
        b.sampleRate = rate;
        shelf<High>(b, shelfA(gainDb[j]), f[j], S[j]);
        return b.coefficients();
    };
    LM::designFrames(n, kAlone, out, alone, [&](int j0, int m, LM::vd (&c)[5], LM::vi& ok) ZT_LANE_LAMBDA {
        const LM::vd g = LM::loadPadded(gainDb + j0, m), fr = LM::loadPadded(f + j0, m);
        const LM::vd safe = LM::select(fr < 0.5 * rate, fr, LM::splat(Biquad::kNyquistMargin * rate));
        const LM::vd half = 0.5 * (2.0 * CSL_PI * safe / rate);
        ok = ((fr == 0.0) ^ LM::splatInt(-1)) & (LM::abs(g) < 4000.0);
        shelfCoefficients<High>(LM::exp2(g * kLog2TenOver40), LM::tanChecked(half, ok), LM::loadPadded(S + j0, m), c);
    });
}

// The pass designs of n frames at one rate, as shelfFrames: second order from f[j] and bw[j],
// first-order high-pass from f[j].
template <bool High>
ZT_LANE_LOOP void pass2FramesOf(double rate, const double* f, const double* bw, Biquad::Coefficients* const* out, int n) {
    namespace LM = LaneMath;
    const auto alone = [&](int j) {
        Biquad b;
        b.sampleRate = rate;
        pass2<High>(b, f[j], bw[j]);
        return b.coefficients();
    };
    LM::designFrames(n, kAlone, out, alone, [&](int j0, int m, LM::vd (&c)[5], LM::vi& ok) ZT_LANE_LAMBDA {
        const LM::vd fr = LM::loadPadded(f + j0, m);
        const LM::vd margin = LM::splat(Biquad::kNyquistMargin * rate);
        const LM::vd safe = LM::select(margin < fr, margin, fr); // passSafe
        const LM::vd w = 2.0 * CSL_PI * safe / rate;
        ok = (fr == 0.0) ^ LM::splatInt(-1);
        LM::vd y;
        pass2Coefficients<High>(w, LM::tanChecked(0.5 * w, ok), LM::loadPadded(bw + j0, m), c, y);
        ok &= LM::abs(y) < 700.0;
    });
}

} // namespace

ZT_LANE_LOOP void highPass1Frames(double rate, const double* f, Biquad::Coefficients* const* out, int n) {
    namespace LM = LaneMath;
    const auto alone = [&](int j) {
        Biquad b;
        b.sampleRate = rate;
        highPass1(b, f[j]);
        return b.coefficients();
    };
    LM::designFrames(n, kAlone, out, alone, [&](int j0, int m, LM::vd (&c)[5], LM::vi& ok) ZT_LANE_LAMBDA {
        const LM::vd fr = LM::loadPadded(f + j0, m);
        const LM::vd margin = LM::splat(Biquad::kNyquistMargin * rate);
        const LM::vd safe = LM::select(margin < fr, margin, fr);
        const LM::vd arg = CSL_PI * safe / rate;
        ok = (fr == 0.0) ^ LM::splatInt(-1);
        highPass1Coefficients(safe, LM::cotChecked(arg, ok), c);
    });
}

void shelfFrames(bool high, double rate, const double* gainDb, const double* f, const double* S,
                 Biquad::Coefficients* const* out, int n) {
    high ? shelfFramesOf<true>(rate, gainDb, f, S, out, n) : shelfFramesOf<false>(rate, gainDb, f, S, out, n);
}

void pass2Frames(bool highPass, double rate, const double* f, const double* bw, Biquad::Coefficients* const* out, int n) {
    highPass ? pass2FramesOf<true>(rate, f, bw, out, n) : pass2FramesOf<false>(rate, f, bw, out, n);
}

} // namespace ZT::DSP::CSL::ShelfPass
