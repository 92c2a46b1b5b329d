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

}  // namespace ZT::EFK::COMP::CONV
