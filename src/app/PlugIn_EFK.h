#pragma once
// The host-side object of one plug-in instance in a VST 2 bundle. Deleted by its dispatcher
// when the host closes the effect.
#include <cstdint>

#include "AudioEffectX_VST2.h"

namespace ZT::EFK::APP {

class PlugIn : public AudioEffectX {
public:
    // Main thread, from the application's creation event.
    PlugIn(audioMasterCallback hostCallback, uint32_t uniqueId, uint32_t numPrograms, uint32_t numParams,
           uint32_t numInputs, uint32_t numOutputs);

    // Main thread. False when the instance cannot run with what the host asked for.
    bool init();

    // The most channels one bus carries.
    static constexpr uint32_t kMaxChannels = 512;

private:
    uint32_t m_iRequestedInputs;
    uint32_t m_iRequestedOutputs;
};

}  // namespace ZT::EFK::APP
