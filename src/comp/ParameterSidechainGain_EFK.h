#pragma once
// "SC Gain": the sidechain input gain of both compressor products, -20 .. +20 dB with 0 dB at
// 0.5. Its value goes to the audio component's sidechain processor, not to the product's DSP.
#include <string>

#include "Parameter_EFK.h"
#include "SidechainProcessor_DSP.h"
#include "ValueAdaptor_EFK.h"

namespace ZT::EFK::COMP {

// Keeps the normalised gain and hands it to SidechainProcessor::setParamGain.
using SidechainGainAdaptor =
    EffectValueChangeAdaptor<float, SidechainProcessor, &SidechainProcessor::setParamGain, ValueAdaptor<float>>;

class ParameterSidechainGain : public Parameter<float> {
public:
    // The adaptor is owned by the audio component and outlives the parameter. Value and
    // default 0.5 (0 dB), flags automatable and preset part.
    ParameterSidechainGain(const std::string& name, const std::string& id, Component& component,
                           ValueAdaptor<float>* adaptor);

    // The sidechain processor of the component's audio side; null while there is none or the
    // audio side takes no sidechain.
    ZT::DSP::EffectBase* getDSPCore() override;
    using Parameter<float>::getDSPCore;
};

}  // namespace ZT::EFK::COMP
