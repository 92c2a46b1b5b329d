#pragma once
// What the repository's host does with a loaded instance: parameters, programs, chunks and
// block-by-block processing of a WAV file (libsndfile). Works on any VST 2 effect record.
#include <cstdint>
#include <string>
#include <vector>

#include "AEffect_VST2.h"

namespace ZT::TOOLS {

class PluginHost;

// Plug-ins of the pre-2.4 generation export their entry as "main" instead of VSTPluginMain
// (every plug-in of Debian's dpf-plugins-vst does). Calls that entry of the host's loaded
// module with a basic host callback (version, sample rate, block size, names), opens the
// instance and sets the rate and block size. Null when there is no such entry or no instance.
// The instance is the caller's: close it with closeEffect.
AEffect* createInstanceFromLegacyEntry(PluginHost& host, float sampleRate, int32_t blockSize);
void closeEffect(AEffect* effect);

struct ParameterText {
    int32_t index = 0;
    std::string name;
    std::string display;
    std::string label;
    float value = 0.f;
};

// Main thread. Text buffers of 256 bytes, more than any host gives, so a plug-in that writes
// past the documented sizes does not corrupt the host.
std::vector<ParameterText> listParameters(AEffect* effect);
std::vector<std::string> listPrograms(AEffect* effect);
// False for an index out of range or a value outside 0..1.
bool setParameter(AEffect* effect, int32_t index, float value);
// The plug-in's chunk (empty when it has none) and setting one; setChunk is true when the
// plug-in reports having read bytes.
std::vector<uint8_t> getChunk(AEffect* effect, bool isPreset);
bool setChunk(AEffect* effect, std::vector<uint8_t> data, bool isPreset);

struct ProcessStats {
    uint64_t frames = 0;
    uint32_t blocks = 0;
    uint32_t inputChannels = 0;
    uint32_t outputChannels = 0;
    uint32_t sampleRate = 0;
};

// Sets the file's sample rate and the block size, resumes, runs processReplacing block by
// block over the input and writes the outputs as 32-bit float WAV, then suspends. A mono file
// feeds every input; otherwise input k reads file channel k (silence beyond the file's).
bool processWavFile(AEffect* effect, const std::string& inPath, const std::string& outPath, int32_t blockSize,
                    ProcessStats& stats, std::string& error);

}  // namespace ZT::TOOLS
