#pragma once
// Channel layout tags of the Audio Unit adapter, and the beat positions of the host callbacks.
#include <cstddef>

#include "AudioUnitProperties_COREAUDIO.h"
#include "BeatTickTime_AB.h"

namespace ZT::AB {

// Mono, Stereo, MPEG 3.0 A, Quadraphonic, MPEG 5.0 A, 5.1 A, 6.1 A, 7.1 A for 1 to 8 channels;
// 0 for any other count.
AudioChannelLayoutTag layoutTagForChannels(UInt32 channels);

// The tags a bus supports under the channel configurations (input or output counts): a count
// of 0 is skipped, c in 1..8 selects its tag, -N selects those of 1..min(N, 8). Each tag once,
// in channel-count order. Returns the count; copies the tags when out is given.
UInt32 channelLayoutTagsFor(const AUChannelInfo* configs, size_t n, bool input, AudioChannelLayoutTag* out);

// A host beat position as whole beats and ticks (240000 per beat): whole beats cut toward
// zero, ticks rounded to the nearest with halves to even, then 0 <= ticks < 240000. Positions
// of 2147483647 or more give (2147483647, 0), of -2147483647 or less (-2147483647, 0); NaN 0.
BeatTickTime beatTickTimeFromBeats(double beats);

// x rounded to the nearest integer, halves to even, whatever the rounding mode.
double roundHalfEven(double x);

}  // namespace ZT::AB
