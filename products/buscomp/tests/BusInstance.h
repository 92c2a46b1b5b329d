#pragma once
// One bus-compressor instance made as the application makes it (plug-in object on the headless
// VST 2 adapter with a main and a sidechain stereo input, framework instrument as its
// instrument), driven through its effect record as a host drives it.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AudioClass_EFK.h"
#include "ConfigVST2_AB.h"
#include "MemoryStream_GP.h"
#include "MirelBusCompAU_MIRELBUSCOMP.h"
#include "MirelBusComp_MIRELBUSCOMP.h"
#include "PlugIn_EFK.h"

namespace ZT::MIRELBUSCOMP::TEST {

inline constexpr int kHostParameters = 11;

struct FakeHost {
    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
        switch (opcode) {
            case audioMasterVersion: return 2400;
            case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), "ZTHOST"); return 1;
            case audioMasterGetVendorString: std::strcpy(static_cast<char*>(ptr), "Test Vendor"); return 1;
            default: return 0;
        }
    }
};

// Host-side helpers shared by the headless instance and the bundle's instances.
struct EffectDriver {
    AEffect* e = nullptr;

    VstIntPtr dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f) {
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
        e->processReplacing(e, ins, outs, frames);
    }
    // A short silent block: host changes are queued for the audio thread and applied there.
    void runBlock() {
        std::vector<float> z(64, 0.f), oL(64), oR(64);
        process(z.data(), z.data(), z.data(), z.data(), oL.data(), oR.data(), 64);
    }
    void setParameter(int index, float value) { e->setParameter(e, index, value); }
    float getParameter(int index) { return e->getParameter(e, index); }
    std::vector<float> parameters() {
        std::vector<float> v;
        for (int i = 0; i < kHostParameters; ++i) v.push_back(getParameter(i));
        return v;
    }
    std::string text(VstInt32 op, int index) {
        char buf[256] = {};
        dispatch(op, index, 0, buf);
        return buf;
    }
    std::string name(int index) { return text(effGetParamName, index); }
    std::string display(int index) { return text(effGetParamDisplay, index); }
    std::vector<uint8_t> chunk() {
        void* data = nullptr;
        const VstIntPtr n = dispatch(effGetChunk, 0, 0, &data);
        const auto* p = static_cast<const uint8_t*>(data);
        return n > 0 && p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    }
    VstIntPtr setChunk(std::vector<uint8_t> bytes) {
        return dispatch(effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data());
    }
};

struct BusInstance : EffectDriver {
    BusInstance() {
        ZT::AB::ConfigVST2 cfg;
        cfg.m_hostCallback = &FakeHost::callback;
        cfg.m_iUniqueId = 0x5A742436;
        cfg.m_iNumPrograms = 128;
        cfg.m_iNumParameters = kHostParameters;
        cfg.m_iNumInputs = 4;
        cfg.m_iNumOutputs = 2;
        fx = new ZT::EFK::APP::PlugIn(cfg);
        instrument = new ZT::EFK::APP::AudioClass(fx);
        fx->setInstrument(instrument);
        ok = fx->init();
        e = fx->getAeffect();
    }
    ~BusInstance() {
        if (fx) dispatch(effClose);  // deletes the plug-in and the instrument
    }
    ZT::MIRELBUSCOMP::COMP::MirelBusCompAU& au() {
        return *static_cast<ZT::MIRELBUSCOMP::COMP::MirelBusCompAU*>(instrument->getComponent()->getAudio());
    }
    const ZT::DSP::CSL::G_BusComp& core() { return au().getDSP()->getCore(); }
    ZT::EFK::COMP::ParameterBase& param(const char* id) { return *au().findParameterByID(id); }

    ZT::EFK::APP::PlugIn* fx = nullptr;
    ZT::EFK::APP::AudioClass* instrument = nullptr;
    bool ok = false;
};

}  // namespace ZT::MIRELBUSCOMP::TEST
