#pragma once
// One dynamics instance made as the application makes it (plug-in object on the headless host
// adapter with a main and a sidechain stereo input, framework instrument as its instrument),
// driven as a host drives it. A recording audio component keeps what the sidechain processor
// left in context channel 2.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MemoryStream_GP.h"
#include "MirelDynamicsAU_MIRELDYNAMICS.h"
#include "MirelDynamics_MIRELDYNAMICS.h"
#include "ProductInstance.h"

namespace ZT::MIRELDYNAMICS::TEST {

using FakeHost = ZT::EFK::TEST::HeadlessHost;

class RecordingDynamicsAU : public ZT::MIRELDYNAMICS::COMP::MirelDynamicsAU {
public:
    using MirelDynamicsAU::MirelDynamicsAU;
    void doBuffer(int frames, ZT::EFK::AUDIO::AudioContext& ctx) override {
        MirelDynamicsAU::doBuffer(frames, ctx);
        const float* sc = ctx.getChannel(2);
        m_sidechain.insert(m_sidechain.end(), sc, sc + frames);
    }
    std::vector<float> m_sidechain;  // channel 2 after each buffer
};

class RecordingDynamics : public ZT::MIRELDYNAMICS::COMP::MirelDynamics {
public:
    ZT::EFK::COMP::IComponentAudio* createAudio(ZT::EFK::COMP::AutomationHelper& helper) override {
        auto* au = new RecordingDynamicsAU(*this, helper);
        au->m_sidechain.reserve(1 << 16);
        m_pRecorder = au;
        return au;
    }
    RecordingDynamicsAU* m_pRecorder = nullptr;
};

struct DynInstance : ZT::EFK::TEST::ProductInstance<> {
    DynInstance() {
        open(ZT::EFK::TEST::makeConfig(&FakeHost::callback, 0x5A742437, 18, 4, 2), [&] {
            auto comp = std::make_unique<RecordingDynamics>();
            component = comp.get();
            return std::unique_ptr<ZT::EFK::COMP::Component>(std::move(comp));
        });
    }
    RecordingDynamicsAU& au() { return *component->m_pRecorder; }
    const ZT::DSP::CSL::E_Dynamics& core() { return au().getDSP()->getDynamics(); }
    ZT::EFK::COMP::SidechainProcessor& sidechain() { return *au().getSidechainProcessor(); }
    ZT::EFK::COMP::ParameterBase& param(const char* id) { return *au().findParameterByID(id); }

    RecordingDynamics* component = nullptr;
};

}  // namespace ZT::MIRELDYNAMICS::TEST
