#pragma once
// The validation host's thread mode: one instance driven for a while from three threads at once,
// as hosts drive one. The audio thread renders slices and, between them, writes a parameter and
// asks for the latency, which must be answered whatever the other threads hold; the main thread
// opens and closes views (one to three listeners of the present and the legacy current preset
// each, their data retired as soon as their removal returns) and reads the legacy current
// preset's name; a worker selects the factory presets in turn and restores the class information
// between them. Every 200 slices the worker holds the state (a reset, kept waiting by the render)
// while a fourth thread reads the latency, tail time, maximum slice, stream format, sample rate,
// bus count, offline flag and a parameter: a read refused, or one that waits for the state, fails
// the mode. Meant to run under the sanitizers.
#include "AUComponent_COREAUDIO.h"

namespace ZT::TOOLS {

// Adds its checks to the validator's counts.
void runThreadMode(AudioComponentFactoryFunction factory, const AudioComponentDescription& desc, double seconds);

}  // namespace ZT::TOOLS
