#pragma once
// The validation host's file mode: one instance processes a WAV file (and a sidechain file on
// the second input bus) block by block into a WAV file, after a factory preset and parameter
// settings, printing the presets, the parameters and the levels.
#include <string>
#include <vector>

#include "ProductChecks_TOOLS.h"

namespace ZT::TOOLS {

struct WavOptions {
    std::string in, sidechain, out;
    std::string preset;  // a number or a name; empty: the unit's own
    std::vector<Setting> settings;
};

// Exit status: 0 done, 1 a failed step.
int runWavMode(AudioComponentFactoryFunction factory, const AudioComponentDescription& desc, const WavOptions& o);

// The validator's test signal: a stereo tone file and a stereo kick file for the sidechain.
int writeTestSignals(const std::string& tonePath, const std::string& kickPath, double seconds, double rate);

}  // namespace ZT::TOOLS
