#pragma once
// One dynamics instance made as the application makes it (plug-in object on the headless host
// adapter with a main and a sidechain stereo input, framework instrument as its instrument),
// driven as a host drives it. A recording audio component keeps what the sidechain processor
// left in context channel 2.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AudioClass_EFK.h"
#include "ConfigVST2_AB.h"
#include "MemoryStream_GP.h"
#include "MirelDynamicsAU_MIRELDYNAMICS.h"
#include "MirelDynamics_MIRELDYNAMICS.h"
#include "PlugIn_EFK.h"

namespace ZT::MIRELDYNAMICS::TEST {

struct FakeHost {
    static inline FakeHost* s_pCurrent = nullptr;
    FakeHost() { s_pCurrent = this; }
    ~FakeHost() { s_pCurrent = nullptr; }
    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
        switch (opcode) {
            case audioMasterVersion: return 2400;
            case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), "ZTHOST"); return 1;
            case audioMasterGetVendorString: std::strcpy(static_cast<char*>(ptr), "Test Vendor"); return 1;
            default: return 0;
        }
    }
};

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

struct DynInstance {
    DynInstance() {
        ZT::AB::ConfigVST2 cfg;
        cfg.m_hostCallback = &FakeHost::callback;
        cfg.m_iUniqueId = 0x5A742437;
        cfg.m_iNumPrograms = 128;
        cfg.m_iNumParameters = 18;
        cfg.m_iNumInputs = 4;
        cfg.m_iNumOutputs = 2;
        fx = new ZT::EFK::APP::PlugIn(cfg);
        auto comp = std::make_unique<RecordingDynamics>();
        component = comp.get();
        instrument = new ZT::EFK::APP::AudioClass(fx, std::move(comp));
        fx->setInstrument(instrument);
        ok = fx->init();
    }
    ~DynInstance() {
        if (fx) dispatch(effClose);
    }
    AEffect* effect() { return fx->getAeffect(); }
    VstIntPtr dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f) {
        AEffect* e = effect();
        if (op == effClose) fx = nullptr;
        return e->dispatcher(e, op, index, value, ptr, opt);
    }
    void start(float rate = 44100.f, VstInt32 block = 512) {
        dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        dispatch(effSetBlockSize, 0, block);
        dispatch(effMainsChanged, 0, 1);
        dispatch(effStartProcess);
    }
    // One host block: main pair and sidechain pair in, main pair out.
    void process(const float* inL, const float* inR, const float* scL, const float* scR, float* outL, float* outR,
                 int frames) {
        float* ins[4] = {const_cast<float*>(inL), const_cast<float*>(inR), const_cast<float*>(scL),
                         const_cast<float*>(scR)};
        float* outs[2] = {outL, outR};
        effect()->processReplacing(effect(), ins, outs, frames);
    }
    void setParameter(int index, float value) { effect()->setParameter(effect(), index, value); }
    float getParameter(int index) { return effect()->getParameter(effect(), index); }
    std::string display(int index) {
        char text[256] = {};
        dispatch(effGetParamDisplay, index, 0, text);
        return text;
    }
    std::string name(int index) {
        char text[256] = {};
        dispatch(effGetParamName, index, 0, text);
        return text;
    }
    RecordingDynamicsAU& au() { return *component->m_pRecorder; }
    const ZT::DSP::CSL::E_Dynamics& core() { return au().getDSP()->getDynamics(); }
    ZT::EFK::COMP::SidechainProcessor& sidechain() { return *au().getSidechainProcessor(); }
    ZT::EFK::COMP::ParameterBase& param(const char* id) { return *au().findParameterByID(id); }

    FakeHost host;
    ZT::EFK::APP::PlugIn* fx = nullptr;
    ZT::EFK::APP::AudioClass* instrument = nullptr;
    RecordingDynamics* component = nullptr;
    bool ok = false;
};

}  // namespace ZT::MIRELDYNAMICS::TEST
