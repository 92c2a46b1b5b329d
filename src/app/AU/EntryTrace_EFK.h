#pragma once
// The trace line of each legacy-entry call, on standard error, unfiltered. Formats into a stack
// buffer and writes once: no allocation and no lock, as calls may come on the audio thread.
#include <cstddef>

#include "MusicDeviceBase_AUSDK.h"

namespace ZT::AU {

constexpr const char* kEntryTraceLabel = "AudioUnitEffect";

// The line for a call into out (size bytes, terminated); its length, 0 for calls without a line.
size_t formatEntryTrace(const ComponentParameters* params, char* out, size_t size);
// The line of a property selector into out; 0 for a property without a name.
size_t traceDispatcherProperty(const char* selectorName, AudioUnitPropertyID id, char* out, size_t size);
// Formats and writes the line of a call.
void traceEntryCall(const ComponentParameters* params);

}  // namespace ZT::AU
