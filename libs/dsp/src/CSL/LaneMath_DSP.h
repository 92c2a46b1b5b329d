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

// Eight double lanes, one per design of a batch of filter designs (the frames of a chunk): the
// scalar tangent, arc tangent, logarithm and exponential of TrigMath and PairMath, operation for
// operation, so that each lane is bit for bit what the scalar function gives for its argument
// (IEEE arithmetic per lane, no contraction). Arguments outside the reductions are the callers'
// to test (inDomain helpers); such lanes give unspecified values here.
//
// The designs are long chains of dependent divisions and series: eight independent lanes keep
// the divider busy where one design would wait on each step. The lanes are SSE2 pairs, so no
// wider vector crosses a function boundary and the baseline and the AVX clones (ZT_PAIR_LOOP)
// share one calling convention.

// Always inlined into the loops that use them, which keeps the lanes in registers.
#define ZT_LANE_INLINE [[gnu::always_inline]] inline

using PairMath::v2d;
using PairMath::v2i;

constexpr int kPairs = 4;
constexpr int kLanes = 2 * kPairs;

// Lane masks: all ones or all zeros per lane.
struct vi {
    v2i p[kPairs];
    ZT_LANE_INLINE long long operator[](int l) const { return p[l / 2][l % 2]; }
    ZT_LANE_INLINE vi& operator&=(const vi& o) {
        for (int k = 0; k < kPairs; ++k) p[k] &= o.p[k];
        return *this;
    }
};

struct vd {
    v2d p[kPairs];
    ZT_LANE_INLINE double operator[](int l) const { return p[l / 2][l % 2]; }
};

#define ZT_LANE_BINARY(R, A, B, op, a, b)                                                           \
    ZT_LANE_INLINE R operator op(A x, B y) {                                                       \
        R r;                                                                                       \
        for (int k = 0; k < kPairs; ++k) r.p[k] = a op b;                                          \
        return r;                                                                                  \
    }
#define ZT_LANE_ARITH(op)                                                                           \
    ZT_LANE_BINARY(vd, const vd&, const vd&, op, x.p[k], y.p[k])                                    \
    ZT_LANE_BINARY(vd, const vd&, double, op, x.p[k], y)                                            \
    ZT_LANE_BINARY(vd, double, const vd&, op, x, y.p[k])
ZT_LANE_ARITH(+)
ZT_LANE_ARITH(-)
ZT_LANE_ARITH(*)
ZT_LANE_ARITH(/)
#define ZT_LANE_COMPARE(op)                                                                         \
    ZT_LANE_BINARY(vi, const vd&, const vd&, op, x.p[k], y.p[k])                                    \
    ZT_LANE_BINARY(vi, const vd&, double, op, x.p[k], y)
ZT_LANE_COMPARE(<)
ZT_LANE_COMPARE(>)
ZT_LANE_COMPARE(<=)
ZT_LANE_COMPARE(>=)
ZT_LANE_COMPARE(==)
ZT_LANE_BINARY(vi, const vi&, const vi&, &, x.p[k], y.p[k])
ZT_LANE_BINARY(vi, const vi&, const vi&, |, x.p[k], y.p[k])
ZT_LANE_BINARY(vi, const vi&, const vi&, ^, x.p[k], y.p[k])
ZT_LANE_BINARY(vi, const vi&, const vi&, -, x.p[k], y.p[k])
ZT_LANE_BINARY(vi, const vi&, long long, &, x.p[k], y)
#undef ZT_LANE_COMPARE
#undef ZT_LANE_ARITH
#undef ZT_LANE_BINARY

// Applies f to each pair: the lanes' form of a pair function.
template <class F>
ZT_LANE_INLINE vd eachPair(const vd& x, F f) {
    vd r;
    for (int k = 0; k < kPairs; ++k) r.p[k] = f(x.p[k]);
    return r;
}

ZT_LANE_INLINE vd operator-(const vd& a) { return eachPair(a, [](v2d v) { return -v; }); }
ZT_LANE_INLINE vd splat(double x) {
    vd r;
    for (int k = 0; k < kPairs; ++k) r.p[k] = v2d{x, x};
    return r;
}
ZT_LANE_INLINE vi splatInt(long long x) {
    vi r;
    for (int k = 0; k < kPairs; ++k) r.p[k] = v2i{x, x};
    return r;
}
ZT_LANE_INLINE vd load(const double* a) {
    vd r;
    for (int k = 0; k < kPairs; ++k) r.p[k] = v2d{a[2 * k], a[2 * k + 1]};
    return r;
}
ZT_LANE_INLINE vd select(const vi& m, const vd& a, const vd& b) {
    vd r;
    for (int k = 0; k < kPairs; ++k) r.p[k] = m.p[k] ? a.p[k] : b.p[k];
    return r;
}
ZT_LANE_INLINE vi bits(const vd& x) {
    vi r;
    for (int k = 0; k < kPairs; ++k) r.p[k] = (v2i)x.p[k];
    return r;
}
ZT_LANE_INLINE vd abs(const vd& x) {
    return eachPair(x, [](v2d v) { return (v2d)((v2i)v & 0x7fffffffffffffffLL); });
}
// The square root instruction on each pair: the library's sqrt would test every lane for errno.
ZT_LANE_INLINE vd sqrt(const vd& x) {
#if defined(__SSE2__)
    return eachPair(x, [](v2d v) { return (v2d)_mm_sqrt_pd((__m128d)v); });
#else
    return eachPair(x, [](v2d v) { return v2d{std::sqrt(v[0]), std::sqrt(v[1])}; });
#endif
}
ZT_LANE_INLINE bool any(const vi& m) {
    v2i u = m.p[0];
    for (int k = 1; k < kPairs; ++k) u |= m.p[k];
    return (u[0] | u[1]) != 0;
}

// PairMath::log2 and PairMath::exp2 (x in -1000 .. 1000) per lane.
ZT_LANE_INLINE vd log2(const vd& x) { return eachPair(x, [](v2d v) { return PairMath::log2(v); }); }
ZT_LANE_INLINE vd exp2(const vd& x) { return eachPair(x, [](v2d v) { return PairMath::exp2(v); }); }
ZT_LANE_INLINE vi exp2InDomain(const vd& x) { return abs(x) < 1000.0; }

namespace DETAIL {

constexpr double kRound = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

// The integer value of x (integral, |x| < 2^51) in the low bits of its lanes.
ZT_LANE_INLINE vi toInt(const vd& x) { return bits(x + kRound) - bits(splat(kRound)); }

ZT_LANE_INLINE vd gather(const double* table, const vi& i) {
    vd r;
    for (int k = 0; k < kPairs; ++k) r.p[k] = v2d{table[i.p[k][0]], table[i.p[k][1]]};
    return r;
}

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
    const vd tab = DETAIL::gather(kAtanTable.data(), DETAIL::toInt(i));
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
    const vd tc = DETAIL::gather(DETAIL::kTanTableSigned.data(), DETAIL::toInt(slot));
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

} // namespace ZT::DSP::CSL::LaneMath
