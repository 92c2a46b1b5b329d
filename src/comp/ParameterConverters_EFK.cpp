/*
 * Turns a normalised value into short display text for the host, replacing whatever the caller's
 * string held.
 */
#include "ParameterConverters_EFK.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ZT::EFK::COMP::CONV {

void on_off(float normalised, std::string& out, Component*) {
    out = normalised < 0.5f ? "Off" : "On";
}

void dash(float, std::string& out, Component*) {
    out.assign(1, '-');
}

void master_volume(float normalised, std::string& out, Component*) {
    const double gain = std::min(static_cast<double>(normalised), 1.0);
    // Written as a negated comparison so that NaN, which fails it, takes this branch too.
    if (!(gain >= 1e-5)) {
        out = "-Inf dB";
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5.1f dB", 20.0 * std::log10(gain));
    out = buf;
}

}  // namespace ZT::EFK::COMP::CONV
