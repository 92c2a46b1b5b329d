#pragma once

#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>

namespace ZT::DSP::CSL::PairMath {

// On x86-64, a per-frame loop built on these pairs is also compiled with the three-operand AVX
// encoding, picked at load time where the processor has it: the same IEEE operations on the same
// 128-bit lanes (no fused multiply-add), without the register copies SSE2's two-operand forms
// need. GCC only: clang leaves the dispatcher of a cloned member template undefined. Not under
// ThreadSanitizer: an executable's clone resolvers run before its runtime is set up, and crash.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZT_PAIR_LOOP __attribute__((target_clones("avx", "default")))
#else
#define ZT_PAIR_LOOP
#endif

// Two double lanes, one per channel of a stereo pair: SSE2 on x86-64, IEEE arithmetic per lane
// (no contraction, no reassociation), so a lane computes exactly what the scalar code would.
typedef double v2d __attribute__((vector_size(16)));
using v2i = decltype(v2d{} < v2d{});

inline v2d splat(double x) { return v2d{x, x}; }

// mask ? a : b per lane; mask lanes are all ones or all zeros (a comparison's result).
inline v2d select(v2i mask, v2d a, v2d b) { return mask ? a : b; }

// std::min, std::max and std::clamp per lane, with their comparisons (one instruction each on
// SSE2; a NaN lane gives what the scalar functions give).
inline v2d min(v2d a, v2d b) { return b < a ? b : a; }
inline v2d max(v2d a, v2d b) { return a < b ? b : a; }
inline v2d clamp(v2d x, v2d lo, v2d hi) {
    const v2d u = hi < x ? hi : x;
    return u < lo ? lo : u;
}

// Base-2 logarithm and exponential of both lanes at once, for the gain computers that run per
// sample. Not the C library's functions: their results differ from it by a few units in the last
// place (about 1e-16 relative), far below what a float output can show. Each is a small table
// and a short series, so that the lanes of many frames can be in flight together.

namespace DETAIL {

// ln x for x in 0.5 .. 2 in long double: 2 atanh(s), s = (x - 1) / (x + 1), |s| <= 1/3.
constexpr long double lnNearOne(long double x) {
    const long double s = (x - 1.0L) / (x + 1.0L);
    const long double z = s * s;
    long double term = s, sum = 0.0L;
    for (int k = 0; k < 40; ++k) {
        sum += term / static_cast<long double>(2 * k + 1);
        term *= z;
    }
    return 2.0L * sum;
}

constexpr long double kLn2 = 0.693147180559945309417232121458176568L;

// 128 intervals of the mantissa 1 .. 2: 1 / c rounded to double at each interval's centre c,
// and log2 of that rounded value, so that log2 m = log2(m / c') + log2(1 / c') holds exactly for
// the c' = 1 / (stored value) the reduction uses.
struct LogEntry {
    double invC;
    double log2InvC;
};
constexpr int kLogBits = 7;
inline constexpr auto kLogTable = [] {
    std::array<LogEntry, 1 << kLogBits> t{};
    for (int i = 0; i < (1 << kLogBits); ++i) {
        const long double c = 1.0L + (static_cast<long double>(i) + 0.5L) / (1 << kLogBits);
        const double inv = static_cast<double>(1.0L / c);
        t[i] = {inv, static_cast<double>(lnNearOne(static_cast<long double>(inv)) / kLn2)};
    }
    return t;
}();

// 2^(j/64) for j = 0 .. 63, from the exponential series in long double.
constexpr int kExpBits = 6;
inline constexpr auto kExpTable = [] {
    std::array<double, 1 << kExpBits> t{};
    for (int j = 0; j < (1 << kExpBits); ++j) {
        const long double x = static_cast<long double>(j) / (1 << kExpBits) * kLn2;
        long double term = 1.0L, sum = 1.0L;
        for (int n = 1; n < 30; ++n) {
            term *= x / static_cast<long double>(n);
            sum += term;
        }
        t[j] = static_cast<double>(sum);
    }
    return t;
}();

} // namespace DETAIL

// log2(x) for positive, normal, finite x: x = m 2^e, m in 1 .. 2; with c the centre of m's
// 1/128 interval, r = m / c - 1 is within +-1/256 and ln(1 + r) is summed to r^6 (the next
// term is below 2^-56).
inline v2d log2(v2d x) {
    const v2i bits = (v2i)x;
    // The biased exponent as a double: placed in the mantissa of 2^52 and 2^52 taken away.
    const v2d e = (v2d)(((bits >> 52) & 0x7ff) | 0x4330000000000000LL) - (4503599627370496.0 + 1023.0);
    const v2d m = (v2d)((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
    const v2i idx = (bits >> (52 - DETAIL::kLogBits)) & ((1 << DETAIL::kLogBits) - 1);
    const DETAIL::LogEntry& a = DETAIL::kLogTable[static_cast<std::size_t>(idx[0])];
    const DETAIL::LogEntry& b = DETAIL::kLogTable[static_cast<std::size_t>(idx[1])];
    const v2d r = m * v2d{a.invC, b.invC} - 1.0;
    v2d p = splat(-1.0 / 6.0);
    p = p * r + 1.0 / 5.0;
    p = p * r - 1.0 / 4.0;
    p = p * r + 1.0 / 3.0;
    p = p * r - 1.0 / 2.0;
    p = p * r + 1.0;
    return (e - v2d{a.log2InvC, b.log2InvC}) + (p * r) * 1.4426950408889634; // 1 / ln 2
}

// 2^x for x in -1000 .. 1000: x = n + j/64 + f with |f| <= 1/128, 2^(j/64) from the table and
// 2^f as the exponential series of f ln 2 (|f ln 2| < 0.0055) to the 5th power (the next term
// is below 2^-54 of the sum).
inline v2d exp2(v2d x) {
    const v2d kRound = splat(6755399441055744.0); // 1.5 * 2^52: adding it rounds to an integer
    const v2d t = x * 64.0 + kRound;
    const v2d k = t - kRound;
    const v2d r = (x - k * (1.0 / 64.0)) * 0.6931471805599453;
    v2d p = splat(1.0 / 120.0);
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // The integer k sits in the low bits of t: its low six bits pick the table entry, the rest
    // is the power of two.
    const v2i ki = (v2i)t - (v2i)kRound;
    const v2i j = ki & ((1 << DETAIL::kExpBits) - 1);
    const v2d scale = (v2d)(((ki >> DETAIL::kExpBits) + 1023) << 52);
    const v2d table = {DETAIL::kExpTable[static_cast<std::size_t>(j[0])], DETAIL::kExpTable[static_cast<std::size_t>(j[1])]};
    return (p * table) * scale;
}

// sinh y as (e^y - e^-y) / 2, both powers in one pair; the library beyond the pair's range.
inline double sinh(double y) {
    constexpr double kLog2e = 1.4426950408889634074;
    if (!(std::fabs(y) < 700.0)) return std::sinh(y);
    const v2d e = exp2(v2d{y * kLog2e, -y * kLog2e});
    return 0.5 * (e[0] - e[1]);
}

} // namespace ZT::DSP::CSL::PairMath
