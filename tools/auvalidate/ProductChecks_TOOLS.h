#pragma once
// Checks of what a product unit shows a host beyond audio: its parameters, its factory presets
// and their selection, its class information restored into a second instance, and, with two
// input buses, its sidechain ducking a tone under the given settings.
#include <string>
#include <utility>
#include <vector>

#include "HostUnit_TOOLS.h"

namespace ZT::TOOLS {

using Setting = std::pair<AudioUnitParameterID, AudioUnitParameterValue>;

// Both instances open and uninitialised; the checks leave them uninitialised.
void checkProduct(const Unit& a, const Unit& b, const std::vector<Setting>& sidechainSettings);

// The factory presets' numbers and names (empty names included).
std::vector<std::pair<SInt32, std::string>> factoryPresets(const Unit& unit);
// The parameter's name and its value's text.
std::string parameterName(const Unit& unit, AudioUnitParameterID id);
std::string parameterText(const Unit& unit, AudioUnitParameterID id);
UInt32 parameterCount(const Unit& unit);
bool selectPreset(const Unit& unit, SInt32 number);
// A name as UTF-8 (empty for none).
std::string utf8(ZT::MACOS::CFStringObject* s);

}  // namespace ZT::TOOLS
