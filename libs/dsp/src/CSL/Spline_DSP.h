#pragma once

#include <cstdint>

namespace ZT::DSP::CSL {

// Interpolating cubic spline through N knots. Set up once (also at compile time, the equaliser's
// curve tables are constant), read-only afterwards and safe to evaluate from any thread.
template <int N>
struct Spline {
    static_assert(N >= 3, "a spline needs at least three knots");

    // An end selector above this makes that end natural (second derivative 0); any other value
    // gives the end a zero first derivative. The selector's value is not used otherwise.
    static constexpr double kNaturalEnd = 9.9e29;

    std::int64_t n = N;    // knot count, written by the owner
    double x[N] = {};      // knot positions
    double invH[N] = {};   // 1 / (x[k+1] - x[k]); entry N-1 is 0
    double h2over6[N] = {};// entry 0 is 0; entry k = (x[k] - x[k-1])^2 / 6
    double y[N] = {};      // knot values
    double y2[N] = {};     // second derivatives at the knots
    double u[N] = {};      // scratch of init
    double guessScale = 0; // (N - 1) / (x[N-1] - x[0]): t's interval if the knots were even

    constexpr void init(const double* knots, const double* values, double startSel, double endSel) {
        for (int k = 0; k < N; ++k) {
            x[k] = knots[k];
            y[k] = values[k];
        }
        for (int k = 0; k < N - 1; ++k) {
            const double h = x[k + 1] - x[k];
            invH[k] = 1.0 / h;
            h2over6[k + 1] = h * h / 6.0;
        }
        invH[N - 1] = 0.0;
        h2over6[0] = 0.0;
        guessScale = (N - 1) / (x[N - 1] - x[0]);

        if (startSel > kNaturalEnd) {
            y2[0] = 0.0;
            u[0] = 0.0;
        } else {
            const double h0 = x[1] - x[0];
            y2[0] = -0.5;
            u[0] = (3.0 / h0) * ((y[1] - y[0]) / h0);
        }
        for (int i = 1; i < N - 1; ++i) {
            const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
            const double p = sig * y2[i - 1] + 2.0;
            y2[i] = (sig - 1.0) / p;
            const double d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
            u[i] = (6.0 * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
        }
        double qn = 0.0;
        double un = 0.0;
        if (!(endSel > kNaturalEnd)) {
            const double hn = x[N - 1] - x[N - 2];
            qn = 0.5;
            un = (3.0 / hn) * (0.0 - (y[N - 1] - y[N - 2]) / hn);
        }
        y2[N - 1] = (un - qn * u[N - 2]) / (qn * y2[N - 2] + 1.0);
        for (int k = N - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
    }

    // The interval of a position and its weights: the same for every spline over these knots, so
    // that splines sharing knots find a position once and each combine only their own values.
    struct Weights {
        int lo;
        double a, b, ca, cb, h; // a, b, a^3 - a, b^3 - b and h^2 / 6 of the interval
    };
    constexpr Weights weightsAt(double t) const {
        // The interval starting at the last inner knot not above t (0 if none; the last for a
        // NaN): guessed as if the knots were even, then moved to the knots that bound t.
        const double g = (t - x[0]) * guessScale;
        int lo = g >= 0.0 && g < N - 2 ? static_cast<int>(g) : (g >= N - 2 ? N - 2 : 0);
        while (lo < N - 2 && !(x[lo + 1] > t)) ++lo;
        while (lo > 0 && x[lo] > t) --lo;
        const int hi = lo + 1;
        const double a = (x[hi] - t) * invH[lo];
        const double b = (t - x[lo]) * invH[lo];
        return {lo, a, b, a * a * a - a, b * b * b - b, h2over6[hi]};
    }
    constexpr double valueAt(const Weights& w) const {
        return w.a * y[w.lo] + w.b * y[w.lo + 1] + (w.ca * y2[w.lo] + w.cb * y2[w.lo + 1]) * w.h;
    }

    // The spline at t, not clamped: positions outside the knots extrapolate the end cubics.
    // A t equal to a knot falls into the interval starting there (the last knot into the last).
    constexpr double evaluate(double t) const { return valueAt(weightsAt(t)); }

    // The spline at t clamped to the knot range.
    constexpr double evaluateClamped(double t) const {
        if (t < x[0]) t = x[0];
        if (t > x[N - 1]) t = x[N - 1];
        return evaluate(t);
    }
};

} // namespace ZT::DSP::CSL
