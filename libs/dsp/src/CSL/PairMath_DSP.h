#pragma once

#include <cstdint>

namespace ZT::DSP::CSL::PairMath {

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

// Natural logarithm and base-2 exponential of both lanes at once, for the gain computers that run
// per sample. Not the C library's functions: their results differ from it by a few units in the
// last place (about 1e-16 relative), far below what a float output can show.

// log2(x) for positive, normal, finite x: x = m * 2^e with m in [sqrt(1/2), sqrt(2)), then
// ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172, summed to s^21 (the next term is
// below 2^-56 of the sum).
inline v2d log2(v2d x) {
    const v2i bits = (v2i)x;
    // The biased exponent as a double: placed in the mantissa of 2^52 and 2^52 taken away.
    const v2d biased = (v2d)(((bits >> 52) & 0x7ff) | 0x4330000000000000LL) - 4503599627370496.0;
    v2d m = (v2d)((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
    const v2i big = m > 1.4142135623730951;
    m = select(big, m * 0.5, m);
    const v2d e = biased - select(big, splat(1022.0), splat(1023.0));
    const v2d f = m - 1.0;
    const v2d s = f / (f + 2.0);
    const v2d z = s * s;
    v2d p = splat(1.0 / 21.0);
    p = p * z + 1.0 / 19.0;
    p = p * z + 1.0 / 17.0;
    p = p * z + 1.0 / 15.0;
    p = p * z + 1.0 / 13.0;
    p = p * z + 1.0 / 11.0;
    p = p * z + 1.0 / 9.0;
    p = p * z + 1.0 / 7.0;
    p = p * z + 1.0 / 5.0;
    p = p * z + 1.0 / 3.0;
    p = p * z + 1.0;
    const v2d lnm = (s + s) * p;
    return e + lnm * 1.4426950408889634; // 1 / ln 2
}

// 2^x for x in -1022 .. 1023: x = n + f with n the nearest integer, |f| <= 1/2, and 2^f as the
// exponential series of f ln 2 (|f ln 2| < 0.347) to the 13th power (the next term is below 2^-57).
inline v2d exp2(v2d x) {
    const v2d kRound = splat(6755399441055744.0); // 1.5 * 2^52: adding it rounds to an integer
    const v2d t = x + kRound;
    const v2d n = t - kRound;
    const v2d r = (x - n) * 0.6931471805599453;
    v2d p = splat(1.0 / 6227020800.0); // 1/13!
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // The integer sits in the low bits of t; it becomes the exponent of the scale factor.
    const v2i k = (v2i)t - (v2i)kRound;
    const v2d scale = (v2d)((k + 1023) << 52);
    return p * scale;
}

} // namespace ZT::DSP::CSL::PairMath
