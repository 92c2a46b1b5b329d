#pragma once
// Test support shared by the products' test binaries: a host that only says who it is, the
// host-side calls on an effect record, one instance made as the application makes it (plug-in
// object on the VST 2 adapter, framework instrument as its instrument), and the user folders
// redirected into a temporary tree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AudioClass_EFK.h"
#include "ConfigVST2_AB.h"
#include "PlugIn_EFK.h"
#include "Filesystem_FS.h"

namespace ZT::EFK::TEST {

struct HeadlessHost {
    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
        switch (opcode) {
            case audioMasterVersion: return 2400;
            case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), "ZTHOST"); return 1;
            case audioMasterGetVendorString: std::strcpy(static_cast<char*>(ptr), "Test Vendor"); return 1;
            default: return 0;
        }
    }
};

// Host-side calls on one effect record.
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
    // One host block, stereo.
    void process(float* inL, float* inR, float* outL, float* outR, int frames) {
        float* ins[2] = {inL, inR};
        float* outs[2] = {outL, outR};
        e->processReplacing(e, ins, outs, frames);
    }
    // One host block: main pair and sidechain pair in, main pair out.
    void process(const float* inL, const float* inR, const float* scL, const float* scR, float* outL, float* outR,
                 int frames) {
        float* ins[4] = {const_cast<float*>(inL), const_cast<float*>(inR), const_cast<float*>(scL),
                         const_cast<float*>(scR)};
        float* outs[2] = {outL, outR};
        e->processReplacing(e, ins, outs, frames);
    }
    void setParameter(int index, float value) { e->setParameter(e, index, value); }
    float getParameter(int index) { return e->getParameter(e, index); }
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
};

// The settings the products' instances differ in; everything else is the application's.
inline ZT::AB::ConfigVST2 makeConfig(audioMasterCallback host, VstInt32 uniqueId, VstInt32 numParameters,
                                     uint32_t ins, uint32_t outs) {
    ZT::AB::ConfigVST2 cfg;
    cfg.m_hostCallback = host;
    cfg.m_iUniqueId = uniqueId;
    cfg.m_iNumPrograms = 128;
    cfg.m_iNumParameters = numParameters;
    cfg.m_iNumInputs = ins;
    cfg.m_iNumOutputs = outs;
    return cfg;
}

// One instance, driven through its effect record with Driver's calls. The owner opens it once
// its host is in place and closes it through the host entry (which deletes the plug-in and the
// instrument) while the host is still there.
template <class Driver = EffectDriver>
struct ProductInstance : Driver {
    // makeComponent() runs once the plug-in object exists and returns the component the
    // instrument is to hold, or null for the product's own.
    template <class MakeComponent>
    void open(const ZT::AB::ConfigVST2& cfg, MakeComponent makeComponent) {
        fx = new ZT::EFK::APP::PlugIn(cfg);
        if (std::unique_ptr<ZT::EFK::COMP::Component> component = makeComponent())
            instrument = new ZT::EFK::APP::AudioClass(fx, std::move(component));
        else
            instrument = new ZT::EFK::APP::AudioClass(fx);
        fx->setInstrument(instrument);
        ok = fx->init();
        this->e = fx->getAeffect();
    }
    void open(const ZT::AB::ConfigVST2& cfg) {
        open(cfg, [] { return std::unique_ptr<ZT::EFK::COMP::Component>(); });
    }
    void close() {
        if (fx) dispatch(effClose);
    }
    ~ProductInstance() { close(); }
    AEffect* effect() { return this->e; }
    VstIntPtr dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f) {
        if (op == effClose) fx = nullptr;
        return Driver::dispatch(op, index, value, ptr, opt);
    }

    ZT::EFK::APP::PlugIn* fx = nullptr;
    ZT::EFK::APP::AudioClass* instrument = nullptr;
    bool ok = false;
};

// Points home, configuration, documents and system data into root (emptied first).
inline void redirectFoldersInto(const std::filesystem::path& root) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Documents");
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root / "Documents").c_str(), 1);
    setenv("ZT_SYSTEM_DATA_DIR", (root / "system").c_str(), 1);
    std::filesystem::create_directories(zt::filesystem::user_documents_zt_dir());
}

}  // namespace ZT::EFK::TEST
