#pragma once

#include "LaneMath_DSP.h"
#include "Spline_DSP.h"

#include <cstddef>

namespace ZT::DSP::CSL {

// Spline::evaluate (or evaluateClamped) of sixteen positions in vector lanes, operation for
// operation: each lane is bit for bit the scalar value. The interval is the count of inner knots
// not above t, as the scalar search ends on.
template <int N>
ZT_LANE_INLINE LaneMath::vd evaluateLanes(const Spline<N>& s, const LaneMath::vd& at, bool clamped) {
    using namespace LaneMath;
    vd t = at;
    if (clamped) {
        t = select(t < s.x[0], splat(s.x[0]), t);
        t = select(t > s.x[N - 1], splat(s.x[N - 1]), t);
    }
    vi lo = splatInt(0);
    for (int k = 1; k < N - 1; ++k) lo = lo - (splatInt(-1) ^ (t < s.x[k])); // +1 unless x[k] > t
    // The frames of a ramp mostly share one interval: then its knots are loaded once.
    const long long first = lo[0];
    if (!any(lo ^ splatInt(first))) {
        const std::size_t i = static_cast<std::size_t>(first);
        const vd a = (s.x[i + 1] - t) * s.invH[i];
        const vd b = (t - s.x[i]) * s.invH[i];
        return a * s.y[i] + b * s.y[i + 1] + ((a * a * a - a) * s.y2[i] + (b * b * b - b) * s.y2[i + 1]) * s.h2over6[i + 1];
    }
    const vi hi = lo + 1LL;
    const vd xlo = gather(s.x, lo), xhi = gather(s.x, hi), inv = gather(s.invH, lo);
    const vd a = (xhi - t) * inv;
    const vd b = (t - xlo) * inv;
    return a * gather(s.y, lo) + b * gather(s.y, hi) +
           ((a * a * a - a) * gather(s.y2, lo) + (b * b * b - b) * gather(s.y2, hi)) * gather(s.h2over6, hi);
}

// evaluateLanes' intervals and weights of sixteen positions, which every spline over the same
// knots shares: valueLanes then costs a spline its knot values alone, bit for bit evaluateLanes.
struct SplineLaneWeights {
    long long lo[LaneMath::kLanes];
    double a[LaneMath::kLanes], b[LaneMath::kLanes], ca[LaneMath::kLanes], cb[LaneMath::kLanes], h[LaneMath::kLanes];
    bool oneInterval; // every lane in interval lo[0]
};

template <int N>
ZT_LANE_INLINE void weightsLanes(const Spline<N>& knots, const LaneMath::vd& t, SplineLaneWeights& w) {
    using namespace LaneMath;
    vi lo = splatInt(0);
    for (int k = 1; k < N - 1; ++k) lo = lo - (splatInt(-1) ^ (t < knots.x[k])); // +1 unless x[k] > t
    const long long first = lo[0];
    w.oneInterval = !any(lo ^ splatInt(first));
    vd a, b, h;
    if (w.oneInterval) {
        const std::size_t i = static_cast<std::size_t>(first);
        a = (knots.x[i + 1] - t) * knots.invH[i];
        b = (t - knots.x[i]) * knots.invH[i];
        h = splat(knots.h2over6[i + 1]);
    } else {
        const vi hi = lo + 1LL;
        const vd inv = gather(knots.invH, lo);
        a = (gather(knots.x, hi) - t) * inv;
        b = (t - gather(knots.x, lo)) * inv;
        h = gather(knots.h2over6, hi);
    }
    const vd ca = a * a * a - a, cb = b * b * b - b;
    store(lo, w.lo);
    store(a, w.a), store(b, w.b), store(ca, w.ca), store(cb, w.cb), store(h, w.h);
}

template <int N>
ZT_LANE_INLINE LaneMath::vd valueLanes(const Spline<N>& s, const SplineLaneWeights& w) {
    using namespace LaneMath;
    const vd a = load(w.a), b = load(w.b), ca = load(w.ca), cb = load(w.cb), h = load(w.h);
    if (w.oneInterval) {
        const std::size_t i = static_cast<std::size_t>(w.lo[0]);
        return a * s.y[i] + b * s.y[i + 1] + (ca * s.y2[i] + cb * s.y2[i + 1]) * h;
    }
    const vi lo = loadInt(w.lo);
    const vi hi = lo + 1LL;
    return a * gather(s.y, lo) + b * gather(s.y, hi) + (ca * gather(s.y2, lo) + cb * gather(s.y2, hi)) * h;
}

} // namespace ZT::DSP::CSL
