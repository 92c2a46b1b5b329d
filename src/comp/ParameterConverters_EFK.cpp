#include "ParameterConverters_EFK.h"

namespace ZT::EFK::COMP::CONV {

void on_off(float normalised, std::string& out, Component*) {
    out = normalised < 0.5f ? "Off" : "On";
}

void dash(float, std::string& out, Component*) {
    out = "-";
}

}  // namespace ZT::EFK::COMP::CONV
