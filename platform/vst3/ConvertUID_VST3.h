#pragma once
// The VST 3 class id that stands for a VST 2 plug-in: "VST" (or "VSE" for the controller class)
// as a 24-bit number, the VST 2 unique id, then the first nine characters of the effect name in
// lower case (0 past its end), all as hexadecimal text parsed into a class id.
#include "FUID_VST3.h"

namespace ZT::VST3 {

// False when the name is null or the text does not make a valid id; out is then unchanged.
bool convertVST2UID_To_FUID(Steinberg::FUID& out, int uniqueId, const char* name, bool isController);

}  // namespace ZT::VST3
