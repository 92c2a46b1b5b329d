#pragma once
// Display converters the framework provides for parameters.
#include <string>

namespace ZT::EFK::COMP {
class Component;
}

namespace ZT::EFK::COMP::CONV {

// "Off" below 0.5, "On" from 0.5 on.
void on_off(float normalised, std::string& out, Component* component);
// "-" whatever the value.
void dash(float normalised, std::string& out, Component* component);
// A linear gain factor 0..1 in dB, "%5.1f dB" (1.0 reads "  0.0 dB", 0.5 " -6.0 dB"); below
// 1e-5 (and for NaN) "-Inf dB".
void master_volume(float normalised, std::string& out, Component* component);

}  // namespace ZT::EFK::COMP::CONV
