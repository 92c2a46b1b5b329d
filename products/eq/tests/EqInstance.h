#pragma once
// One equaliser instance made as the application makes it (plug-in object on the VST 2
// adapter, framework instrument stored as its instrument), driven through its effect record as
// a host drives it. A fake host records the automation calls it receives.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AudioClass_EFK.h"
#include "ConfigVST2_AB.h"
#include "MemoryStream_GP.h"
#include "MirelEQAU_MIRELEQ.h"
#include "MirelEQ_MIRELEQ.h"
#include "PlugIn_EFK.h"

namespace ZT::MIRELEQ::TEST {

struct FakeHost {
    static inline FakeHost* s_pCurrent = nullptr;
    FakeHost() { s_pCurrent = this; }
    ~FakeHost() { s_pCurrent = nullptr; }

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float opt) {
        FakeHost* h = s_pCurrent;
        if (!h) return 0;
        switch (opcode) {
            case audioMasterVersion: return 2400;
            case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), h->m_sProduct.c_str()); return 1;
            case audioMasterGetVendorString: std::strcpy(static_cast<char*>(ptr), "Test Vendor"); return 1;
            case audioMasterGetVendorVersion: return 1000;
            case audioMasterAutomate: h->m_automated.push_back({index, opt}); return 1;
            case audioMasterUpdateDisplay: ++h->m_iDisplayUpdates; return 1;
            default: return 0;
        }
    }

    struct Automation {
        VstInt32 index;
        float value;
    };
    std::string m_sProduct = "ZTHOST";
    std::vector<Automation> m_automated;
    int m_iDisplayUpdates = 0;
};

// What a test component saw of the instrument's sub-blocks: 'B' doBuffer with its frames and
// the core's LF gain slot at that moment, 'C' a control-rate call.
struct Step {
    char kind;
    int frames;
    float lfGain;
};

// The equaliser's audio component, recording the sub-blocks it is handed.
class RecordingEQAU : public ZT::MIRELEQ::COMP::MirelEQAU {
public:
    using MirelEQAU::MirelEQAU;
    void doBuffer(int frames, ZT::EFK::AUDIO::AudioContext& ctx) override {
        m_steps.push_back({'B', frames, getDSP()->getCore().getParameter(ZT::DSP::CSL::G_EQ::LF_Gain)});
        if (std::memcmp(ctx.getChannel(0), ctx.getChannel(1), sizeof(float) * size_t(frames)) != 0)
            m_bChannelsDiffered = true;
        MirelEQAU::doBuffer(frames, ctx);
    }
    void onControlRate() override {
        m_steps.push_back({'C', 0, 0.f});
        MirelEQAU::onControlRate();
    }
    std::vector<Step> m_steps;
    bool m_bChannelsDiffered = false;  // the two work channels ever held different input
};

class RecordingEQ : public ZT::MIRELEQ::COMP::MirelEQ {
public:
    ZT::EFK::COMP::IComponentAudio* createAudio(ZT::EFK::COMP::AutomationHelper& helper) override {
        auto* au = new RecordingEQAU(*this, helper);
        au->m_steps.reserve(4096);
        m_pRecorder = au;
        return au;
    }
    RecordingEQAU* m_pRecorder = nullptr;
};

struct EqInstance {
    explicit EqInstance(bool recording = false, uint32_t ins = 2, uint32_t outs = 2, const char* hostProduct = "ZTHOST") {
        host.m_sProduct = hostProduct;
        ZT::AB::ConfigVST2 cfg;
        cfg.m_hostCallback = &FakeHost::callback;
        cfg.m_iUniqueId = 0x5A742438;
        cfg.m_iNumPrograms = 128;
        cfg.m_iNumParameters = 16;
        cfg.m_iNumInputs = ins;
        cfg.m_iNumOutputs = outs;
        fx = new ZT::EFK::APP::PlugIn(cfg);
        if (recording) {
            auto comp = std::make_unique<RecordingEQ>();
            recorder = comp.get();
            instrument = new ZT::EFK::APP::AudioClass(fx, std::move(comp));
        } else {
            instrument = new ZT::EFK::APP::AudioClass(fx);
        }
        fx->setInstrument(instrument);
        ok = fx->init();
    }
    ~EqInstance() {
        if (fx) dispatch(effClose);  // deletes the plug-in and the instrument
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
    // One host block, stereo.
    void process(float* inL, float* inR, float* outL, float* outR, int frames) {
        float* ins[2] = {inL, inR};
        float* outs[2] = {outL, outR};
        AEffect* e = effect();
        e->processReplacing(e, ins, outs, frames);
    }
    void setParameter(int index, float value) { effect()->setParameter(effect(), index, value); }
    float getParameter(int index) { return effect()->getParameter(effect(), index); }
    std::string display(int index) {
        char text[256] = {};
        dispatch(effGetParamDisplay, index, 0, text);
        return text;
    }
    std::vector<uint8_t> chunk() {
        void* data = nullptr;
        const VstIntPtr n = dispatch(effGetChunk, 0, 0, &data);
        const auto* p = static_cast<const uint8_t*>(data);
        return n > 0 && p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    }
    // Through the host entry, which answers bytes read; the instrument's result is what tells
    // a refused chunk, so it is taken from the same call made on the instrument.
    bool setChunk(std::vector<uint8_t> bytes) {
        if (bytes.empty()) return false;
        ZT::GP::MemoryStream s;
        s.m_storage.init(ZT::GP::IStorage::eRead, bytes.data(), bytes.size());
        return instrument->setChunk(s, false);
    }
    VstIntPtr setChunkThroughHost(std::vector<uint8_t> bytes) {
        return dispatch(effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data());
    }
    const ZT::DSP::CSL::G_EQ& core() {
        auto* au = static_cast<ZT::MIRELEQ::COMP::MirelEQAU*>(instrument->getComponent()->getAudio());
        return au->getDSP()->getCore();
    }

    FakeHost host;
    ZT::EFK::APP::PlugIn* fx = nullptr;
    ZT::EFK::APP::AudioClass* instrument = nullptr;
    RecordingEQ* recorder = nullptr;
    bool ok = false;
};

}  // namespace ZT::MIRELEQ::TEST
