#include "GRMeter_DSP.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace ZT::DSP::CSL {

void GRMeter::print() const {
    std::cout << "m_fCurrentValue = " << read() << std::endl;
    std::cout << "m_fGRMeterAlpha = " << m_fGRMeterAlpha << std::endl;
    std::cout << "m_fGRMeterDelta = " << m_fGRMeterDelta << std::endl;
}

void GRMeter::setSampleRate(double rate) {
    if (!(rate > 0.0) || !std::isfinite(rate)) return;
    const double t = 0.3 * rate; // samples in 300 ms
    m_fGRMeterAlpha = std::exp(-4.605170185988091 / t); // ln 100: 99 % of a rise in 300 ms
    m_fGRMeterDelta = 1.0 / t;
}

// Written so that a NaN gain reads as full reduction instead of sticking the reading at NaN.
double GRMeter::target(double gain) { return -std::log10(gain > 0.1 ? gain : 0.1); }

void GRMeter::track(double gain) { trackTarget(target(gain)); }

} // namespace ZT::DSP::CSL
