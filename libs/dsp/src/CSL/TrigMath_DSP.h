#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace ZT::DSP::CSL::TrigMath {

// Tangent and arc tangent for the filter designs that run at every frame while a value moves.
// Not the C library's functions: a table of exact values at 64ths and a short series around
// them, a few units in the last place from the library (about 1e-16 relative). One call costs
// about what the library's does; the same steps run on sixteen frames' designs at once in
// LaneMath. Arguments the reductions do not cover (huge, infinite, NaN) go to the library.

namespace DETAIL {

// atan c in long double by Euler's series, whose ratio x^2 / (1 + x^2) is at most 1/2 for |c| <= 1.
constexpr long double atanSeries(long double x) {
    const long double z = x * x / (1.0L + x * x);
    long double term = x / (1.0L + x * x), sum = 0.0L;
    for (int n = 0; n < 80; ++n) {
        sum += term;
        term *= z * static_cast<long double>(2 * n + 2) / static_cast<long double>(2 * n + 3);
    }
    return sum;
}

// tan c in long double from the sine and cosine series (|c| < 1).
constexpr long double tanSeries(long double x) {
    long double s = 0.0L, c = 0.0L, term = 1.0L;
    for (int n = 0; n < 40; ++n) {
        if (n % 2 == 0)
            c += (n % 4 == 0 ? term : -term);
        else
            s += (n % 4 == 1 ? term : -term);
        term *= x / static_cast<long double>(n + 1);
    }
    return s / c;
}

constexpr int kSteps = 64; // table spacing 1/64
inline constexpr auto kAtanTable = [] {
    std::array<double, kSteps + 1> t{};
    for (int i = 0; i <= kSteps; ++i) t[i] = static_cast<double>(atanSeries(static_cast<long double>(i) / kSteps));
    return t;
}();
// Up to round(pi/4 * 64) = 50.
inline constexpr auto kTanTable = [] {
    std::array<double, 51> t{};
    for (int i = 0; i < 51; ++i) t[i] = static_cast<double>(tanSeries(static_cast<long double>(i) / kSteps));
    return t;
}();

// pi/2 in three parts; the first two have zero low bits, so n times them is exact for n < 2^20.
constexpr double kPio2_1 = 1.57079632673412561417e+00;
constexpr double kPio2_2 = 6.07710050630396597660e-11;
constexpr double kPio2_2t = 2.02226624879595063154e-21;
constexpr double kPio2Hi = 1.57079632679489655800e+00;
constexpr double kPio2Lo = 6.12323399573676603587e-17;
constexpr double kRound = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

} // namespace DETAIL

// atan x: x (or 1 / x above 1) is moved to t = (x - c) / (1 + x c) around the nearest 64th c,
// |t| <= 1/128, and atan t summed to t^7 (the next term is below 2^-58 of t).
inline double atan(double x) {
    using namespace DETAIL;
    const double ax = std::fabs(x);
    if (!(ax < 1e300)) return std::atan(x);
    const bool inverted = ax > 1.0;
    const double z = inverted ? 1.0 / ax : ax;
    const int i = static_cast<int>(z * kSteps + 0.5);
    const double c = static_cast<double>(i) * (1.0 / kSteps);
    const double t = (z - c) / (1.0 + z * c);
    const double t2 = t * t;
    const double p = t2 * (-1.0 / 3 + t2 * (1.0 / 5 + t2 * (-1.0 / 7)));
    const double a = kAtanTable[static_cast<std::size_t>(i)] + (t + t * p);
    const double r = inverted ? (kPio2Hi - kAtanTable[static_cast<std::size_t>(i)]) + (kPio2Lo - (t + t * p)) : a;
    return x < 0.0 ? -r : r;
}

namespace DETAIL {

// tan r (cot r when cot is set) for |r| <= pi/4 + a little: r = c + t around the nearest 64th c,
// tan t summed to t^7 (the next term is below 2^-61 of t), and the addition formula.
inline double tanReduced(double r, bool cot) {
    const double ci = (r * kSteps + kRound) - kRound; // nearest 64th, in 64ths
    const double t = r - ci * (1.0 / kSteps);           // exact: r and c are within a factor of 2
    const double t2 = t * t;
    const double tt = t + t * t2 * (1.0 / 3 + t2 * (2.0 / 15 + t2 * (17.0 / 315)));
    const int i = static_cast<int>(ci);
    const double tc = i < 0 ? -kTanTable[static_cast<std::size_t>(-i)] : kTanTable[static_cast<std::size_t>(i)];
    const double num = tc + tt;
    const double den = 1.0 - tc * tt;
    return cot ? den / num : num / den;
}

// tan x (or cot x) for |x| < 1e5: x = n pi/2 + r, |r| <= pi/4; an odd n swaps tan and -cot.
// Arguments in 0 .. pi/4, the designs' usual ones, skip the reduction.
inline double tanOrCot(double x, bool cot) {
    if (x >= 0.0 && x <= 0.78539816339744830962) return tanReduced(x, cot);
    if (!(std::fabs(x) < 1e5)) return cot ? 1.0 / std::tan(x) : std::tan(x);
    const double nd = (x * 0.63661977236758134308 + kRound) - kRound;
    const double r = ((x - nd * kPio2_1) - nd * kPio2_2) - nd * kPio2_2t;
    const bool odd = (static_cast<long long>(nd) & 1) != 0;
    return odd ? -tanReduced(r, !cot) : tanReduced(r, cot);
}

} // namespace DETAIL

inline double tan(double x) { return DETAIL::tanOrCot(x, false); }

// cot x = 1 / tan x in one division.
inline double cot(double x) { return DETAIL::tanOrCot(x, true); }

} // namespace ZT::DSP::CSL::TrigMath
