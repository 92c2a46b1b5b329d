#pragma once
// One equaliser instance made as the application makes it, driven through its effect record as
// a host drives it. A fake host records the automation calls it receives.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MemoryStream_GP.h"
#include "MirelEQAU_MIRELEQ.h"
#include "MirelEQ_MIRELEQ.h"
#include "ProductInstance.h"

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

struct EqInstance : ZT::EFK::TEST::ProductInstance<> {
    explicit EqInstance(bool recording = false, uint32_t ins = 2, uint32_t outs = 2, const char* hostProduct = "ZTHOST") {
        host.m_sProduct = hostProduct;
        open(ZT::EFK::TEST::makeConfig(&FakeHost::callback, 0x5A742438, 16, ins, outs), [&] {
            std::unique_ptr<RecordingEQ> comp;
            if (recording) comp = std::make_unique<RecordingEQ>();
            recorder = comp.get();
            return std::unique_ptr<ZT::EFK::COMP::Component>(std::move(comp));
        });
    }
    ~EqInstance() { close(); }  // while the host is still there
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
    RecordingEQ* recorder = nullptr;
};

}  // namespace ZT::MIRELEQ::TEST
