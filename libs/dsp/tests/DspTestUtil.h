/*
 * Reference maths for filter and curve tests. Sections are held as five normalised numbers, so one
 * copied from the library by coefsOf and one designed here can both go through magDb and stable or
 * be compared term by term. Separately, curve evaluates an 11-entry table by passing it with the
 * values of knots to refSpline, which solves the whole spline again on each call.
 */
#pragma once

#include "Biquad_DSP.h"

#include <cmath>
#include <complex>
#include <vector>

namespace dsptest {

constexpr double kPi = 3.14159265358979323846;

// The denominator's leading coefficient is already divided out; magDb and stable both take it as
// 1.
struct Coefs {
    double b0, b1, b2, a1, a2;
};

inline Coefs coefsOf(const ZT::DSP::CSL::Biquad& b) { return {b.b0, b.b1, b.b2, b.a1, b.a2}; }

// |H| in dB of a section at f Hz.
inline double magDb(const Coefs& c, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    const std::complex<double> z2 = z1 * z1;
    const auto h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
    return 20.0 * std::log10(std::abs(h));
}

// Both poles of 1 + a1 z^-1 + a2 z^-2 strictly inside the unit circle.
inline bool stable(const Coefs& c) {
    // A double pole at 0.9 gives a1 = -1.8 and a2 = 0.81, which passes because 1.8 < 1.81.
    return std::isfinite(c.a1) && std::isfinite(c.a2) && std::fabs(c.a2) < 1.0 && std::fabs(c.a1) < 1.0 + c.a2;
}

// Textbook (audio-cookbook) designs, written out independently of the library.
inline Coefs rbjShelf(bool high, double gainDb, double f, double S, double fs) {
    // Dividing by 40 makes A the square root of the linear gain; the shelf's plateau is A * A, so
    // 12 dB gives A = 1.995 and a plateau of 3.98.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = 2 * kPi * f / fs, cw = std::cos(w), sw = std::sin(w);
    const double alpha = sw / 2 * std::sqrt((A + 1 / A) * (1 / S - 1) + 2);
    const double sq = 2 * std::sqrt(A) * alpha;
    double b0, b1, b2, a0, a1, a2;
    if (high) {
        b0 = A * ((A + 1) + (A - 1) * cw + sq);
        b1 = -2 * A * ((A - 1) + (A + 1) * cw);
        b2 = A * ((A + 1) + (A - 1) * cw - sq);
        a0 = (A + 1) - (A - 1) * cw + sq;
        a1 = 2 * ((A - 1) - (A + 1) * cw);
        a2 = (A + 1) - (A - 1) * cw - sq;
    } else {
        b0 = A * ((A + 1) - (A - 1) * cw + sq);
        b1 = 2 * A * ((A - 1) - (A + 1) * cw);
        b2 = A * ((A + 1) - (A - 1) * cw - sq);
        a0 = (A + 1) + (A - 1) * cw + sq;
        a1 = -2 * ((A - 1) + (A + 1) * cw);
        a2 = (A + 1) + (A - 1) * cw - sq;
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

inline Coefs rbjPass(bool high, double f, double bwOct, double fs) {
    const double w = 2 * kPi * f / fs, cw = std::cos(w), sw = std::sin(w);
    // The factor w / sw offsets the bilinear transform's frequency warping. Since sw divides, f
    // must lie strictly between 0 and fs / 2.
    const double alpha = sw * std::sinh(std::log(2.0) / 2 * bwOct * w / sw);
    const double a0 = 1 + alpha;
    // This k gives unity gain at DC for the low-pass and at fs / 2 for the high-pass.
    const double k = high ? (1 + cw) : (1 - cw);
    return {k / 2 / a0, (high ? -k : k) / a0, k / 2 / a0, -2 * cw / a0, (1 - alpha) / a0};
}

// Bilinear transform of s / (s + W), pre-warped at f.
inline Coefs firstOrderHighPass(double f, double fs) {
    const double K = std::tan(kPi * f / fs);
    // At f = fs / 4, K is 1 and the section is {0.5, -0.5, 0, 0, 0}.
    return {1 / (1 + K), -1 / (1 + K), 0, (K - 1) / (K + 1), 0};
}

// Natural cubic spline through (x, y), zero slope at x[0], natural at x[n-1], solved as a
// tridiagonal system (not the library's sweep).
inline double refSpline(const std::vector<double>& x, const std::vector<double>& y, double t) {
    // Needs at least two points, with x strictly increasing.
    const int n = static_cast<int>(x.size());
    std::vector<double> a(n), b(n), c(n), d(n), m(n);
    const double h0 = x[1] - x[0];
    // clamped start: 2h0 M0 + h0 M1 = 6((y1-y0)/h0 - 0)
    b[0] = 2 * h0, c[0] = h0, d[0] = 6 * ((y[1] - y[0]) / h0);
    for (int i = 1; i < n - 1; ++i) {
        const double hl = x[i] - x[i - 1], hr = x[i + 1] - x[i];
        a[i] = hl, b[i] = 2 * (hl + hr), c[i] = hr;
        d[i] = 6 * ((y[i + 1] - y[i]) / hr - (y[i] - y[i - 1]) / hl);
    }
    b[n - 1] = 1, a[n - 1] = 0, d[n - 1] = 0;
    // Forward elimination clears the lower diagonal, so the second derivatives m can then be
    // solved from the last row back.
    for (int i = 1; i < n; ++i) {
        const double w = a[i] / b[i - 1];
        b[i] -= w * c[i - 1];
        d[i] -= w * d[i - 1];
    }
    m[n - 1] = d[n - 1] / b[n - 1];
    for (int i = n - 2; i >= 0; --i) m[i] = (d[i] - c[i] * m[i + 1]) / b[i];
    // A t outside the knots extrapolates the first or last segment's cubic.
    int k = 0;
    while (k < n - 2 && t >= x[k + 1]) ++k;
    const double h = x[k + 1] - x[k];
    const double A = (x[k + 1] - t) / h, B = (t - x[k]) / h;
    return A * y[k] + B * y[k + 1] + ((A * A * A - A) * m[k] + (B * B * B - B) * m[k + 1]) * h * h / 6;
}

inline std::vector<double> knots() {
    std::vector<double> x;
    // Rounding through float first keeps single-precision knot positions: 0.1 becomes about
    // 0.1000000015.
    for (int k = 0; k <= 10; ++k) x.push_back(static_cast<double>(static_cast<float>(k / 10.0)));
    return x;
}

inline double curve(const double* table, double t) {
    return refSpline(knots(), std::vector<double>(table, table + 11), t);
}

} // namespace dsptest
