#pragma once
// The validation host's thread mode: one instance driven for a while from three threads at once,
// as hosts drive one. The audio thread renders slices and, between them, writes a parameter and
// asks for the latency, which must be answered whatever the other threads hold; the main thread opens and closes views (one to three listeners of the
// present and the legacy current preset each, their data retired as soon as their removal
// returns) and reads the legacy current preset's name; a worker selects the factory presets in
// turn and restores the class information between them. Meant to run under the sanitizers.
#include "AUComponent_COREAUDIO.h"

namespace ZT::TOOLS {

// Adds its checks to the validator's counts.
void runThreadMode(AudioComponentFactoryFunction factory, const AudioComponentDescription& desc, double seconds);

}  // namespace ZT::TOOLS
