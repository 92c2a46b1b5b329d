#pragma once

#include "PairMath_DSP.h"
#include "TrigMath_DSP.h"

#include <array>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZT::DSP::CSL::LaneMath {

// Sixteen double lanes, one per design of a batch of filter designs (the frames of a chunk): the
// scalar tangent, arc tangent, logarithm and exponential of TrigMath and PairMath, operation for
// operation, so that each lane is bit for bit what the scalar function gives for its argument
// (IEEE arithmetic per lane, no contraction). Arguments outside the reductions are the callers'
// to test (inDomain helpers); such lanes give unspecified values here.
//
// The designs are long chains of dependent divisions and series: sixteen independent lanes keep
// the divider busy where one design would wait on each step. The lanes are four 4-double
// vectors (one AVX register each in the AVX clones of ZT_LANE_LOOP, two SSE2 registers in the
// baseline), always inside a struct passed by reference, so that no 256-bit vector crosses a
// function boundary and both builds share one calling convention.

// Always inlined into the loops that use them.
#define ZT_LANE_INLINE [[gnu::always_inline]] inline
// The same for a lambda (after its parameter list), so that its body takes the loop's clone.
#define ZT_LANE_LAMBDA __attribute__((always_inline))

// A loop over lanes: compiled for AVX2 (256-bit integer operations for the masks and the
// exponent bits, no fused multiply-add), AVX and the baseline, picked at load time. GCC only,
// as ZT_PAIR_LOOP.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZT_LANE_LOOP __attribute__((target_clones("avx2", "avx", "default")))
#else
#define ZT_LANE_LOOP
#endif

using PairMath::v2d;
using PairMath::v2i;
typedef double v4d __attribute__((vector_size(32)));
using v4i = decltype(v4d{} < v4d{});

constexpr int kQuads = 4;
constexpr int kLanes = 4 * kQuads;

// Lane masks: all ones or all zeros per lane.
struct vi {
    v4i q[kQuads];
    ZT_LANE_INLINE long long operator[](int l) const { return q[l / 4][l % 4]; }
    ZT_LANE_INLINE vi& operator&=(const vi& o) {
        for (int k = 0; k < kQuads; ++k) q[k] &= o.q[k];
        return *this;
    }
};

struct vd {
    v4d q[kQuads];
    ZT_LANE_INLINE double operator[](int l) const { return q[l / 4][l % 4]; }
};

#define ZT_LANE_BINARY(R, A, B, op, a, b)                                                           \
    ZT_LANE_INLINE R operator op(A x, B y) {                                                       \
        R r;                                                                                       \
        for (int k = 0; k < kQuads; ++k) r.q[k] = a op b;                                          \
        return r;                                                                                  \
    }
#define ZT_LANE_ARITH(op)                                                                           \
    ZT_LANE_BINARY(vd, const vd&, const vd&, op, x.q[k], y.q[k])                                    \
    ZT_LANE_BINARY(vd, const vd&, double, op, x.q[k], y)                                            \
    ZT_LANE_BINARY(vd, double, const vd&, op, x, y.q[k])
ZT_LANE_ARITH(+)
ZT_LANE_ARITH(-)
ZT_LANE_ARITH(*)
ZT_LANE_ARITH(/)
#define ZT_LANE_COMPARE(op)                                                                         \
    ZT_LANE_BINARY(vi, const vd&, const vd&, op, x.q[k], y.q[k])                                    \
    ZT_LANE_BINARY(vi, const vd&, double, op, x.q[k], y)
ZT_LANE_COMPARE(<)
ZT_LANE_COMPARE(>)
ZT_LANE_COMPARE(<=)
ZT_LANE_COMPARE(>=)
ZT_LANE_COMPARE(==)
ZT_LANE_BINARY(vi, const vi&, const vi&, &, x.q[k], y.q[k])
ZT_LANE_BINARY(vi, const vi&, const vi&, |, x.q[k], y.q[k])
ZT_LANE_BINARY(vi, const vi&, const vi&, ^, x.q[k], y.q[k])
ZT_LANE_BINARY(vi, const vi&, const vi&, -, x.q[k], y.q[k])
ZT_LANE_BINARY(vi, const vi&, long long, &, x.q[k], y)
ZT_LANE_BINARY(vi, const vi&, long long, +, x.q[k], y)
ZT_LANE_BINARY(vi, const vi&, long long, -, x.q[k], y)
ZT_LANE_BINARY(vi, const vi&, int, >>, x.q[k], y)
ZT_LANE_BINARY(vi, const vi&, int, <<, x.q[k], y)
ZT_LANE_BINARY(vi, const vi&, long long, |, x.q[k], y)
#undef ZT_LANE_COMPARE
#undef ZT_LANE_ARITH
#undef ZT_LANE_BINARY

ZT_LANE_INLINE vd operator-(const vd& a) {
    vd r;
    for (int k = 0; k < kQuads; ++k) r.q[k] = -a.q[k];
    return r;
}
ZT_LANE_INLINE vd splat(double x) {
    vd r;
    for (int k = 0; k < kQuads; ++k) r.q[k] = v4d{x, x, x, x};
    return r;
}
ZT_LANE_INLINE vi splatInt(long long x) {
    vi r;
    for (int k = 0; k < kQuads; ++k) r.q[k] = v4i{x, x, x, x};
    return r;
}
ZT_LANE_INLINE vd load(const double* a) {
    vd r;
    for (int k = 0; k < kQuads; ++k) r.q[k] = v4d{a[4 * k], a[4 * k + 1], a[4 * k + 2], a[4 * k + 3]};
    return r;
}
// All sixteen lanes to memory in whole vectors (a lane-by-lane copy leaves the next vector load
// waiting on sixteen small stores).
ZT_LANE_INLINE void store(const vd& v, double* a) { __builtin_memcpy(a, v.q, sizeof v.q); }
ZT_LANE_INLINE void store(const vi& v, long long* a) { __builtin_memcpy(a, v.q, sizeof v.q); }
ZT_LANE_INLINE vi loadInt(const long long* a) {
    vi r;
    __builtin_memcpy(r.q, a, sizeof r.q);
    return r;
}
// a[0 .. m - 1] in the first lanes and a[0] in the rest (m >= 1): a whole group loads in vectors
// straight from a, without the copy whose small stores a vector load would wait on.
ZT_LANE_INLINE vd loadPadded(const double* a, int m) {
    if (m >= kLanes) return load(a);
    double in[kLanes];
    for (int l = 0; l < kLanes; ++l) in[l] = a[l < m ? l : 0];
    return load(in);
}
ZT_LANE_INLINE vd select(const vi& m, const vd& a, const vd& b) {
    vd r;
    for (int k = 0; k < kQuads; ++k) r.q[k] = m.q[k] ? a.q[k] : b.q[k];
    return r;
}
ZT_LANE_INLINE vi bits(const vd& x) {
    vi r;
    for (int k = 0; k < kQuads; ++k) r.q[k] = (v4i)x.q[k];
    return r;
}
ZT_LANE_INLINE vd fromBits(const vi& x) {
    vd r;
    for (int k = 0; k < kQuads; ++k) r.q[k] = (v4d)x.q[k];
    return r;
}
ZT_LANE_INLINE vd abs(const vd& x) { return fromBits(bits(x) & 0x7fffffffffffffffLL); }
// The square root instruction on each pair: the library's sqrt would test every lane for errno.
ZT_LANE_INLINE vd sqrt(const vd& x) {
    vd r;
    for (int k = 0; k < kQuads; ++k) {
#if defined(__SSE2__)
        const __m128d lo = _mm_sqrt_pd((__m128d)__builtin_shufflevector(x.q[k], x.q[k], 0, 1));
        const __m128d hi = _mm_sqrt_pd((__m128d)__builtin_shufflevector(x.q[k], x.q[k], 2, 3));
        r.q[k] = __builtin_shufflevector((v2d)lo, (v2d)hi, 0, 1, 2, 3);
#else
        for (int l = 0; l < 4; ++l) r.q[k][l] = std::sqrt(x.q[k][l]);
#endif
    }
    return r;
}
ZT_LANE_INLINE bool any(const vi& m) {
    v4i u = m.q[0];
    for (int k = 1; k < kQuads; ++k) u |= m.q[k];
    return ((u[0] | u[1]) | (u[2] | u[3])) != 0;
}

// f(index) on each lane's index.
template <class F>
ZT_LANE_INLINE vd gatherBy(const vi& i, F f) {
    vd r;
    for (int k = 0; k < kQuads; ++k) r.q[k] = v4d{f(i.q[k][0]), f(i.q[k][1]), f(i.q[k][2]), f(i.q[k][3])};
    return r;
}
ZT_LANE_INLINE vd gather(const double* table, const vi& i) {
    return gatherBy(i, [table](long long j) { return table[j]; });
}

// PairMath::log2 per lane (positive, normal, finite x).
ZT_LANE_INLINE vd log2(const vd& x) {
    using namespace PairMath::DETAIL;
    const vi b = bits(x);
    const vd e = fromBits(((b >> 52) & 0x7ff) | 0x4330000000000000LL) - (4503599627370496.0 + 1023.0);
    const vd m = fromBits((b & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
    const vi idx = (b >> (52 - kLogBits)) & ((1 << kLogBits) - 1);
    const vd inv = gatherBy(idx, [](long long j) { return kLogTable[static_cast<std::size_t>(j)].invC; });
    const vd lg = gatherBy(idx, [](long long j) { return kLogTable[static_cast<std::size_t>(j)].log2InvC; });
    const vd r = m * inv - 1.0;
    vd p = splat(-1.0 / 6.0);
    p = p * r + 1.0 / 5.0;
    p = p * r - 1.0 / 4.0;
    p = p * r + 1.0 / 3.0;
    p = p * r - 1.0 / 2.0;
    p = p * r + 1.0;
    return (e - lg) + (p * r) * 1.4426950408889634;
}

// PairMath::exp2 per lane (x in -1000 .. 1000).
ZT_LANE_INLINE vd exp2(const vd& x) {
    using namespace PairMath::DETAIL;
    constexpr double kRound = 6755399441055744.0;
    const vd t = x * 64.0 + kRound;
    const vd k = t - kRound;
    const vd r = (x - k * (1.0 / 64.0)) * 0.6931471805599453;
    vd p = splat(1.0 / 120.0);
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const vi ki = bits(t) - bits(splat(kRound));
    const vi j = ki & ((1 << kExpBits) - 1);
    const vd scale = fromBits(((ki >> kExpBits) + 1023) << 52);
    return (p * gather(kExpTable.data(), j)) * scale;
}
ZT_LANE_INLINE vi exp2InDomain(const vd& x) { return abs(x) < 1000.0; }

namespace DETAIL {

constexpr double kRound = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

// The integer value of x (integral, |x| < 2^51) in the low bits of its lanes.
ZT_LANE_INLINE vi toInt(const vd& x) { return bits(x + kRound) - bits(splat(kRound)); }


// TrigMath's tangent table with the signs of negative knots: entry 50 + i is tan(i / 64).
inline constexpr auto kTanTableSigned = [] {
    constexpr int kHalf = static_cast<int>(TrigMath::DETAIL::kTanTable.size()) - 1;
    std::array<double, 2 * kHalf + 1> t{};
    for (int i = -kHalf; i <= kHalf; ++i)
        t[static_cast<std::size_t>(i + kHalf)] = i < 0 ? -TrigMath::DETAIL::kTanTable[static_cast<std::size_t>(-i)]
                                                       : TrigMath::DETAIL::kTanTable[static_cast<std::size_t>(i)];
    return t;
}();
constexpr double kTanHalf = static_cast<double>(TrigMath::DETAIL::kTanTable.size() - 1);

} // namespace DETAIL

// TrigMath::atan per lane (|x| < 1e300).
ZT_LANE_INLINE vd atan(const vd& x) {
    using TrigMath::DETAIL::kAtanTable;
    using TrigMath::DETAIL::kPio2Hi;
    using TrigMath::DETAIL::kPio2Lo;
    using TrigMath::DETAIL::kSteps;
    const vd ax = abs(x);
    const vi inverted = ax > 1.0;
    // The division only where a lane needs it (the designs' arguments are mostly below 1).
    const vd z = any(inverted) ? select(inverted, 1.0 / ax, ax) : ax;
    // The truncation of z * 64 + 0.5 (a lane outside the domain reads entry 0).
    vd zi = z * kSteps + 0.5;
    zi = select((zi >= 0.0) & (zi < kSteps + 1.0), zi, splat(0.0));
    const vd nearest = (zi + DETAIL::kRound) - DETAIL::kRound;
    const vd i = nearest - select(nearest > zi, splat(1.0), splat(0.0));
    const vd c = i * (1.0 / kSteps);
    const vd tab = gather(kAtanTable.data(), DETAIL::toInt(i));
    const vd t = (z - c) / (1.0 + z * c);
    const vd t2 = t * t;
    const vd p = t2 * (-1.0 / 3 + t2 * (1.0 / 5 + t2 * (-1.0 / 7)));
    const vd tp = t + t * p;
    const vd r = select(inverted, (kPio2Hi - tab) + (kPio2Lo - tp), tab + tp);
    return select(x < 0.0, -r, r);
}
ZT_LANE_INLINE vi atanInDomain(const vd& x) { return abs(x) < 1e300; }

// TrigMath::tan (cot lanes false) or TrigMath::cot (true) per lane, for |x| < 1e5.
ZT_LANE_INLINE vd tanOrCot(const vd& x, const vi& cot) {
    using namespace TrigMath::DETAIL;
    // The scalar shortcut: 0 .. pi/4 is not reduced.
    const vi near = (x >= 0.0) & (x <= 0.78539816339744830962);
    const vd nd = select(near, splat(0.0), (x * 0.63661977236758134308 + kRound) - kRound);
    const vd r = ((x - nd * kPio2_1) - nd * kPio2_2) - nd * kPio2_2t;
    const vi odd = splatInt(0) - (DETAIL::toInt(nd) & 1LL);
    const vd ci = (r * kSteps + kRound) - kRound;
    const vd t = r - ci * (1.0 / kSteps);
    const vd t2 = t * t;
    const vd tt = t + t * t2 * (1.0 / 3 + t2 * (2.0 / 15 + t2 * (17.0 / 315)));
    const vd slot = select(abs(ci) <= DETAIL::kTanHalf, ci, splat(0.0)) + DETAIL::kTanHalf;
    const vd tc = gather(DETAIL::kTanTableSigned.data(), DETAIL::toInt(slot));
    const vd num = tc + tt;
    const vd den = 1.0 - tc * tt;
    // An odd n swaps tan and -cot.
    const vi wantCot = cot ^ odd;
    const vd q = select(wantCot, den, num) / select(wantCot, num, den);
    return select(odd, -q, q);
}
ZT_LANE_INLINE vd tan(const vd& x) { return tanOrCot(x, splatInt(0)); }
ZT_LANE_INLINE vd cot(const vd& x) { return tanOrCot(x, splatInt(-1)); }
ZT_LANE_INLINE vi tanInDomain(const vd& x) { return abs(x) < 1e5; }

// atan for lanes that all lie in 0 .. 1 and cot for lanes that all lie in 0 .. pi/4: the steps of
// atan and cot that such arguments take (no inversion, sign or period reduction), bit for bit
// the same, for the loops whose arguments mostly stay there. The caller checks the range.
ZT_LANE_INLINE vi inUnit(const vd& x) { return (x >= 0.0) & (x <= 1.0); }
ZT_LANE_INLINE vi inQuarterPi(const vd& x) { return (x >= 0.0) & (x <= 0.78539816339744830962); }
ZT_LANE_INLINE bool all(const vi& m) { return !any(m ^ splatInt(-1)); }

ZT_LANE_INLINE vd atanUnit(const vd& z) {
    using TrigMath::DETAIL::kAtanTable;
    using TrigMath::DETAIL::kSteps;
    const vd zi = z * kSteps + 0.5;
    const vd nearest = (zi + DETAIL::kRound) - DETAIL::kRound;
    const vd i = nearest - select(nearest > zi, splat(1.0), splat(0.0));
    const vd c = i * (1.0 / kSteps);
    const vd tab = gather(kAtanTable.data(), DETAIL::toInt(i));
    const vd t = (z - c) / (1.0 + z * c);
    const vd t2 = t * t;
    const vd p = t2 * (-1.0 / 3 + t2 * (1.0 / 5 + t2 * (-1.0 / 7)));
    return tab + (t + t * p);
}

template <bool Cot>
ZT_LANE_INLINE vd tanOrCotQuarterPi(const vd& x) {
    using namespace TrigMath::DETAIL;
    const vd ci = (x * kSteps + kRound) - kRound;
    const vd t = x - ci * (1.0 / kSteps);
    const vd t2 = t * t;
    const vd tt = t + t * t2 * (1.0 / 3 + t2 * (2.0 / 15 + t2 * (17.0 / 315)));
    const vd tc = gather(kTanTable.data(), DETAIL::toInt(ci));
    if constexpr (Cot)
        return (1.0 - tc * tt) / (tc + tt);
    else
        return (tc + tt) / (1.0 - tc * tt);
}
ZT_LANE_INLINE vd cotQuarterPi(const vd& x) { return tanOrCotQuarterPi<true>(x); }

// tan, cot and atan taking the short forms when every lane allows; ok clears the lanes outside
// the general forms' domains.
ZT_LANE_INLINE vd tanChecked(const vd& x, vi& ok) {
    if (all(inQuarterPi(x))) return tanOrCotQuarterPi<false>(x);
    ok &= tanInDomain(x);
    return tan(x);
}
ZT_LANE_INLINE vd cotChecked(const vd& x, vi& ok) {
    if (all(inQuarterPi(x))) return tanOrCotQuarterPi<true>(x);
    ok &= tanInDomain(x);
    return cot(x);
}
ZT_LANE_INLINE vd atanChecked(const vd& x, vi& ok) {
    if (all(inUnit(x))) return atanUnit(x);
    ok &= atanInDomain(x);
    return atan(x);
}

// A group's designs into out[j0 + l] for its m lanes used, from the five coefficient rows; a lane
// the vector path does not cover (ok 0) takes alone(j), frame j designed alone.
template <class Coefficients, class Alone>
ZT_LANE_INLINE void storeDesigns(const vd (&c)[5], const vi& ok, int j0, int m, Coefficients* const* out,
                                 const Alone& alone) {
    for (int l = 0; l < m; ++l) {
        const int j = j0 + l;
        if (ok[l])
            *out[j] = {c[0][l], c[1][l], c[2][l], c[3][l], c[4][l]};
        else
            *out[j] = alone(j);
    }
}

// n designs into out[0 .. n - 1], sixteen frames at a time: group(j0, m, c, ok) fills the five
// coefficient rows for the m frames from j0 and sets ok to the lanes it covers; the others, and
// a last group of at most `few` frames (a group costs the same however few of its lanes are
// used), take alone(j), frame j designed by itself.
template <class Coefficients, class Alone, class Group>
ZT_LANE_INLINE void designFrames(int n, int few, Coefficients* const* out, const Alone& alone, const Group& group) {
    for (int j0 = 0; j0 < n; j0 += kLanes) {
        const int m = n - j0 < kLanes ? n - j0 : kLanes;
        if (m <= few) {
            for (int j = j0; j < n; ++j) *out[j] = alone(j);
            return;
        }
        vd c[5];
        vi ok;
        group(j0, m, c, ok);
        storeDesigns(c, ok, j0, m, out, alone);
    }
}

} // namespace ZT::DSP::CSL::LaneMath
