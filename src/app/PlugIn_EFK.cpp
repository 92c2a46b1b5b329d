#include "PlugIn_EFK.h"

namespace ZT::EFK::APP {

PlugIn::PlugIn(audioMasterCallback hostCallback, uint32_t uniqueId, uint32_t numPrograms, uint32_t numParams,
               uint32_t numInputs, uint32_t numOutputs)
    : AudioEffectX(hostCallback, VstInt32(numPrograms), VstInt32(numParams)),
      m_iRequestedInputs(numInputs),
      m_iRequestedOutputs(numOutputs) {
    setUniqueID(VstInt32(uniqueId));
    isSynth(false);
    canProcessReplacing(true);
    programsAreChunks(true);
}

bool PlugIn::init() {
    if (m_iRequestedInputs > kMaxChannels || m_iRequestedOutputs > kMaxChannels || m_iRequestedOutputs == 0)
        return false;
    setNumInputs(VstInt32(m_iRequestedInputs));
    setNumOutputs(VstInt32(m_iRequestedOutputs));
    return true;
}

}  // namespace ZT::EFK::APP
