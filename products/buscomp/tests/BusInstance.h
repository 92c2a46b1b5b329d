#pragma once
// One bus-compressor instance made as the application makes it (plug-in object on the headless
// VST 2 adapter with a main and a sidechain stereo input, framework instrument as its
// instrument), driven through its effect record as a host drives it.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MemoryStream_GP.h"
#include "MirelBusCompAU_MIRELBUSCOMP.h"
#include "MirelBusComp_MIRELBUSCOMP.h"
#include "ProductInstance.h"

namespace ZT::MIRELBUSCOMP::TEST {

inline constexpr int kHostParameters = 11;

using FakeHost = ZT::EFK::TEST::HeadlessHost;

// Bus-compressor calls on an effect record, for the headless instance and the bundle's instances.
struct EffectDriver : ZT::EFK::TEST::EffectDriver {
    // A short silent block: host changes are queued for the audio thread and applied there.
    void runBlock() {
        std::vector<float> z(64, 0.f), oL(64), oR(64);
        process(z.data(), z.data(), z.data(), z.data(), oL.data(), oR.data(), 64);
    }
    std::vector<float> parameters() {
        std::vector<float> v;
        for (int i = 0; i < kHostParameters; ++i) v.push_back(getParameter(i));
        return v;
    }
    VstIntPtr setChunk(std::vector<uint8_t> bytes) {
        return dispatch(effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data());
    }
};

struct BusInstance : ZT::EFK::TEST::ProductInstance<EffectDriver> {
    BusInstance() { open(ZT::EFK::TEST::makeConfig(&FakeHost::callback, 0x5A742436, kHostParameters, 4, 2)); }
    ZT::MIRELBUSCOMP::COMP::MirelBusCompAU& au() {
        return *static_cast<ZT::MIRELBUSCOMP::COMP::MirelBusCompAU*>(instrument->getComponent()->getAudio());
    }
    const ZT::DSP::CSL::G_BusComp& core() { return au().getDSP()->getCore(); }
    ZT::EFK::COMP::ParameterBase& param(const char* id) { return *au().findParameterByID(id); }
};

}  // namespace ZT::MIRELBUSCOMP::TEST
