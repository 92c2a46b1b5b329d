#pragma once

#include "Spline_DSP.h"

#include <array>
#include <cmath>
#include <utility>

namespace ZT::DSP::CSL {

// A DSP parameter record: a normalised value 0..1 and the rule that turns it into a natural value
// (dB, Hz, q): linear or logarithmic between min and max, or an N-knot spline over a curve table.
template <int N>
struct FXParameter {
    // Knot positions shared by every curve: k/(N-1) as single-precision values widened to
    // double (0.1 is 0.10000000149011612). Constant, so no construction writes it.
    static constexpr std::array<double, N> s_fNormValues = []<int... K>(std::integer_sequence<int, K...>) {
        return std::array<double, N>{static_cast<double>(static_cast<float>(static_cast<double>(K) / (N - 1)))...};
    }(std::make_integer_sequence<int, N>{});

    double value = 0.5;
    double min = 0.0;
    double max = 1.0; // may be below min
    unsigned char log = 0;
    Spline<N> curve{};
    unsigned char useCurve = 0;

    constexpr FXParameter() = default;

    constexpr void setRange(double mn, double mx, bool logarithmic) {
        min = mn;
        max = mx;
        log = logarithmic ? 1 : 0;
    }

    // Builds the curve over the shared knots: zero slope at the first knot, natural last knot.
    constexpr void setCurve(const double* values) {
        curve.n = N;
        curve.init(s_fNormValues.data(), values, 11.0, 1e32);
        useCurve = 1;
    }

    // Natural value of min/max alone, ignoring the curve.
    double rangeValue(double v) const {
        if (log) return std::pow(10.0, std::log10(min) + v * (std::log10(max) - std::log10(min)));
        return min + v * (max - min);
    }

    double getCurrentActualValue() const { return actualValueAt(value); }

    // The natural value a normalised value v would have; reads only what set-up wrote, so any
    // thread may ask while another sets the value.
    double actualValueAt(double v) const {
        if (useCurve) return curve.evaluateClamped(v);
        return rangeValue(v);
    }
};

} // namespace ZT::DSP::CSL
