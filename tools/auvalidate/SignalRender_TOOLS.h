#pragma once
// Renders whole signals through an initialised instance, block by block, the way a host plays a
// file: each input bus pulls its own signal; the output is collected per channel.
#include <string>
#include <vector>

#include "HostUnit_TOOLS.h"

namespace ZT::TOOLS {

using Signal = std::vector<std::vector<float>>;  // per channel

struct SignalSource {
    const Signal* signal = nullptr;
    size_t position = 0;
    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* abl);
};

// Formats at the rate (each input bus with its signal's channel count, the output with
// outChannels), a pull callback per bus, initialisation, then blocks of blockSize. Empty on
// success, else what failed.
std::string renderSignals(const Unit& unit, double rate, const std::vector<const Signal*>& inputs,
                          UInt32 outChannels, UInt32 blockSize, Signal& out);

// Peak and RMS in dBFS of a channel, over [from, to) frames (to 0: the end).
double peakDb(const std::vector<float>& x, size_t from = 0, size_t to = 0);
double rmsDb(const std::vector<float>& x, size_t from = 0, size_t to = 0);

// A stereo tone (440 Hz at -12 dBFS RMS) and a stereo kick track (55 Hz bursts every 0.5 s in
// the second half, silent in the first), both `seconds` long.
Signal makeTone(double rate, double seconds);
Signal makeKick(double rate, double seconds);

// The tone's level in dB while the kick sounds (the first 120 ms of each burst) minus its level
// in the first, kick-free half: how far the sidechain ducks it (negative: quieter).
double duckingDb(const std::vector<float>& out, double rate);

}  // namespace ZT::TOOLS
