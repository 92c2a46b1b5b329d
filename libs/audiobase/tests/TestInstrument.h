/*
 * Lets the audio base tests drive the VST2 adapter from both ends without a real plug-in host. A
 * test creates an Instance, which wires a FakeHost, the adapter and a GainInstrument together,
 * then calls through the AEffect's function pointers as a host would. Those calls reach the
 * instrument through the adapter, while the adapter's own requests come back to
 * FakeHost::callback. Both ends keep what they saw in public fields, which tests read afterwards
 * or set beforehand to steer the answers.
 */
#pragma once
// Test instruments and a scripted host for the audio base tests.
#include <array>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "IInstrument_AB.h"
#include "InterfaceVSTHeadless_AB.h"
#include "MemoryStream_GP.h"

namespace ZT::AB::TEST {

// Pass-through with a gain (parameter 0, linear 0..2 as normalised x 2) and a second plain
// parameter. Records the events it sees in a preallocated array.
class GainInstrument : public IInstrument {
public:
    // Fixed size, so recording needs no allocation inside processAudio(). Events past the 256th
    // are still applied but no longer recorded.
    static constexpr size_t kMaxSeen = 256;
    explicit GainInstrument(InterfaceBase* iface) : IInstrument(iface, 0x10) {}

    void processAudio() override {
        // The floating-point environment belongs to the thread, so it has to be sampled inside the
        // block to show what the adapter set up around the call.
        m_iBlockRounding = std::fegetround();
        // 1e-39 lies below the smallest normal float, about 1.18e-38, so half of it is non-zero
        // unless denormals are flushed. volatile keeps the product from being folded at compile
        // time.
        volatile float denormal = 1e-39f;
        m_bBlockFlushesDenormals = denormal * 0.5f == 0.0f;
        EventBuffer& events = m_pInterface->getInputEventBuffer();
        for (BufferedEvent* e = events.getFirst(); e; e = e->m_pNext) {
            if (m_iSeen < kMaxSeen) m_seen[m_iSeen++] = e->m_event;
            // Takes the same path as a direct set, so m_bThrowOnSet makes the audio block throw as
            // well.
            if (e->m_event.m_iType == Event::eParameter) setParameterValue(e->m_event.m_param.m_iIndex, e->m_event.m_param.m_fValue, eThreadHost);
        }
        // Read after the event loop: a parameter event at any frame changes the gain of the whole
        // block.
        const float gain = m_params[0] * 2.f;
        for (size_t b = 0; b < m_outputs.size(); ++b) {
            AudioBlock* out = m_outputs[b];
            const AudioBlock* in = b < m_inputs.size() ? m_inputs[b] : nullptr;
            const uint32_t frames = out->getFrames();
            for (uint32_t c = 0; c < out->getNumChannels(); ++c) {
                float* o = out->getChannel(c);
                if (!o) continue;
                const float* i = in ? in->getChannel(c) : nullptr;
                // Outputs without a matching input, and frames beyond the input's length, become
                // silence instead of keeping old samples.
                for (uint32_t k = 0; k < frames; ++k) o[k] = i && k < in->getFrames() ? i[k] * gain : 0.f;
            }
        }
        ++m_iBlocks;
    }
    void onIOConfigChanged() override { ++m_iIOChanges; }
    void onIOStateChanged() override {}
    void onSampleRateChanged(uint32_t rate) override { m_iRate = rate; }
    void onAudioReset() override { ++m_iResets; }
    bool doesSupportSampleRate(uint32_t rate) const override { return m_rates.empty() || m_rates.count(rate); }
    uint32_t getLatency() const override { return m_iLatency; }
    float getParameterValue(uint32_t i) const override { return i < m_params.size() ? m_params[i] : 0.f; }
    void setParameterValue(uint32_t i, float v, eThread) override {
        // Throws before the value is stored, so the parameter keeps its old value.
        if (m_bThrowOnSet) throw std::bad_alloc();
        if (i < m_params.size()) m_params[i] = v;
    }
    void getParameterInfo(uint32_t index, ParameterInfo& info) const override {
        // The base fills every field first; only the differences are overwritten below.
        IInstrument::getParameterInfo(index, info);
        if (index == 0) info.m_fMax = 2.f, info.m_sUnitLabel.assign(1, 'x');
        if (index == 1) info.m_iStepCount = m_iSteps;
    }
    bool getChunk(ZT::GP::MemoryStream& s, bool) const override {
        s.writeU32(0x5A742438);
        s.writeF32(m_params[0]);
        s.writeF32(m_params[1]);
        return true;
    }
    bool setChunk(ZT::GP::MemoryStream& s, bool) override {
        // A wrong tag is refused before either parameter changes. The reads follow the write order
        // in getChunk().
        if (s.readU32() != 0x5A742438) return false;
        m_params[0] = s.readF32();
        m_params[1] = s.readF32();
        return true;
    }

    // The default 0.5 gives a gain of 1, so an untouched instrument passes audio unchanged.
    std::array<float, 2> m_params{0.5f, 0.f};
    std::array<Event, kMaxSeen> m_seen{};
    size_t m_iSeen = 0;
    int m_iBlockRounding = -1;             // rounding mode seen by the last block
    bool m_bBlockFlushesDenormals = false; // whether the last block flushed a denormal product
    uint32_t m_iBlocks = 0, m_iIOChanges = 0, m_iResets = 0, m_iRate = 0, m_iLatency = 0, m_iSteps = 0;
    bool m_bThrowOnSet = false;
    std::set<uint32_t> m_rates;  // empty: every rate
};

// The host side: answers the adapter's requests and records what it was told.
struct FakeHost {
    // The callback gets no user pointer, so it finds its host here. Keep one FakeHost alive at a
    // time: a second takes over the pointer, and destroying either clears it.
    static FakeHost* s_pCurrent;
    FakeHost() { s_pCurrent = this; }
    ~FakeHost() { s_pCurrent = nullptr; }

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        FakeHost* h = s_pCurrent;
        if (!h) return 0;
        switch (opcode) {
            case audioMasterVersion: return 2400;
            case audioMasterGetTime: return h->m_bTimeInfo ? reinterpret_cast<VstIntPtr>(&h->m_time) : 0;
            case audioMasterGetCurrentProcessLevel: return h->m_iProcessLevel;
            case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), h->m_product.c_str()); return 1;
            case audioMasterGetVendorString: std::strcpy(static_cast<char*>(ptr), "Test Vendor"); return 1;
            case audioMasterGetVendorVersion: return 1000;
            case audioMasterCanDo: return std::strcmp(static_cast<const char*>(ptr), "sendVstTimeInfo") == 0 ? 1 : 0;
            case audioMasterAutomate: h->m_calls.push_back({opcode, index, opt}); return 1;
            case audioMasterBeginEdit:
            case audioMasterEndEdit:
            case audioMasterUpdateDisplay:
            case audioMasterIOChanged: h->m_calls.push_back({opcode, index, 0.f}); return 1;
            case audioMasterProcessEvents: {
                const auto* list = static_cast<VstEvents*>(ptr);
                // Copied by value, so tests can examine the messages after the adapter has reused
                // its list.
                for (int i = 0; i < list->numEvents; ++i)
                    h->m_midiOut.push_back(*reinterpret_cast<const VstMidiEvent*>(list->events[i]));
                return 1;
            }
            case audioMasterVendorSpecific:
                h->m_calls.push_back({opcode, index, float(value)});
                return 1;
            default: return 0;
        }
    }

    struct Call {
        VstInt32 opcode, index;
        // The automated value, or the vendor call's value argument converted to float; 0 for the
        // other recorded opcodes.
        float value;
    };
    std::vector<Call> m_calls;
    std::vector<VstMidiEvent> m_midiOut;
    VstTimeInfo m_time{};
    bool m_bTimeInfo = false;
    VstInt32 m_iProcessLevel = kVstProcessLevelRealtime;
    std::string m_product = "ZTHOST";
};
inline FakeHost* FakeHost::s_pCurrent = nullptr;

// An instance made the way the entry glue makes it: adapter, instrument, init.
struct Instance {
    explicit Instance(uint32_t ins = 2, uint32_t outs = 2, uint32_t params = 2) {
        ConfigVST2 cfg;
        cfg.m_hostCallback = &FakeHost::callback;
        cfg.m_iUniqueId = 0x5A742438;
        cfg.m_iNumPrograms = 128;
        cfg.m_iNumParameters = params;
        cfg.m_iNumInputs = ins;
        cfg.m_iNumOutputs = outs;
        fx = new InterfaceVSTHeadless(cfg);
        instrument = new GainInstrument(fx);
        // The instrument must be attached before init() runs.
        fx->setInstrument(instrument);
        ok = fx->init();
    }
    ~Instance() {
        // Skipped when the test has already sent effClose itself, because dispatch() then cleared
        // fx.
        if (fx) dispatch(effClose);  // deletes fx
    }
    AEffect* effect() { return fx->getAeffect(); }
    VstIntPtr dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f) {
        // Fetched first, since effect() reads fx, which is cleared on the next line for effClose.
        AEffect* e = effect();
        if (op == effClose) fx = nullptr;
        return e->dispatcher(e, op, index, value, ptr, opt);
    }
    // Rate and block size go in before the effect is switched on. The rate travels in opt, the
    // block size in value.
    void start(float rate = 44100.f, VstInt32 block = 512) {
        dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        dispatch(effSetBlockSize, 0, block);
        dispatch(effMainsChanged, 0, 1);
    }
    // Each vector needs at least `frames` samples, and there must be as many vectors as the
    // instance has channels.
    void process(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, int frames) {
        std::vector<float*> ip, op;
        for (auto& v : in) ip.push_back(v.data());
        for (auto& v : out) op.push_back(v.data());
        effect()->processReplacing(effect(), ip.data(), op.data(), frames);
    }

    // Declared first, so it exists before the adapter is built and outlives the effClose sent by
    // the destructor.
    FakeHost host;
    InterfaceVSTHeadless* fx = nullptr;
    GainInstrument* instrument = nullptr;
    bool ok = false;
};

inline std::vector<std::vector<float>> channels(size_t n, size_t frames, float fill = 0.f) {
    return std::vector<std::vector<float>>(n, std::vector<float>(frames, fill));
}

}  // namespace ZT::AB::TEST
