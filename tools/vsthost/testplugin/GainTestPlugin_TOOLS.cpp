// A test plug-in on the audio base: stereo in and out, parameter 0 is the gain (normalised
// value x 2, so 0.5 passes the input unchanged), parameter 1 a plain stored value. Its chunk
// holds both values. Used by the host's tests; not a product.
#include <cstring>
#include <string>

#include "IInstrument_AB.h"
#include "InterfaceVSTHeadless_AB.h"
#include "MemoryStream_GP.h"

namespace {

using namespace ZT::AB;

// Parameter events, direct parameter calls and loaded chunks all end in m_fParams. processAudio
// reads the gain from it once per block, so a block is scaled by one value throughout.
class GainInstrument : public IInstrument {
public:
    explicit GainInstrument(InterfaceBase* iface) : IInstrument(iface, 0x10) {}

    void processAudio() override {
        // Every parameter event of the block is applied before the first sample, wherever in the
        // block it was meant to fall; of two events for the same parameter the later in the list
        // wins.
        for (BufferedEvent* e = m_pInterface->getInputEventBuffer().getFirst(); e; e = e->m_pNext)
            if (e->m_event.m_iType == Event::eParameter)
                setParameterValue(e->m_event.m_param.m_iIndex, e->m_event.m_param.m_fValue, eThreadHost);
        const float gain = m_fParams[0] * 2.f;
        for (size_t b = 0; b < m_outputs.size(); ++b) {
            AudioBlock* out = m_outputs[b];
            // An output block without an input block at the same position is filled with silence
            // below instead of being left as it was.
            const AudioBlock* in = b < m_inputs.size() ? m_inputs[b] : nullptr;
            for (uint32_t c = 0; c < out->getNumChannels(); ++c) {
                float* o = out->getChannel(c);
                const float* i = in ? in->getChannel(c) : nullptr;
                if (!o) continue;
                // At the default 0.5 the factor is exactly 1, so samples pass bit for bit; the
                // host test compares them for equality.
                for (uint32_t k = 0; k < out->getFrames(); ++k) o[k] = i ? i[k] * gain : 0.f;
            }
        }
    }
    void onIOConfigChanged() override {}
    void onIOStateChanged() override {}
    void onSampleRateChanged(uint32_t) override {}
    void onAudioReset() override {}
    void getParameterName(uint32_t index, int, std::string& name) const override {
        name = index == 0 ? "Gain" : index == 1 ? "Value" : "Param";
    }
    float getParameterValue(uint32_t i) const override { return i < 2 ? m_fParams[i] : 0.f; }
    // An index past 1 is ignored here and reads back as 0 from getParameterValue, so m_fParams is
    // not indexed out of range.
    void setParameterValue(uint32_t i, float v, eThread) override {
        if (i < 2) m_fParams[i] = v;
    }
    // Four fields of 4 bytes, 16 in all, a size the host tests check. setChunk reads them in the
    // same order, so the two change together.
    bool getChunk(ZT::GP::MemoryStream& s, bool) const override {
        s.writeU32(kMagic);
        s.writeU32(1);
        s.writeF32(m_fParams[0]);
        s.writeF32(m_fParams[1]);
        return true;
    }
    bool setChunk(ZT::GP::MemoryStream& s, bool) override {
        if (s.readU32() != kMagic || s.readU32() != 1) return false;
        // Both values go to locals first: a chunk that ends early is refused below with the
        // current parameters untouched.
        const float a = s.readF32(), b = s.readF32();
        if (s.getStorage()->getState() == ZT::GP::IStorage::eError) return false;
        m_fParams[0] = a, m_fParams[1] = b;
        return true;
    }

    static constexpr uint32_t kMagic = 0x5A744754;  // 'ZtGT'

private:
    float m_fParams[2] = {0.5f, 0.f};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    try {
        if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.f) == 0) return nullptr;
        ZT::VST2::s_pProductName = "ZT Gain Test";
        ConfigVST2 cfg;
        cfg.m_hostCallback = host;
        cfg.m_iUniqueId = uint32_t(vstFourCC('Z', 't', 'G', 'T'));
        cfg.m_iNumPrograms = 1;
        // Equals the size of m_fParams; the host tests expect two parameters and a refusal of
        // index 2.
        cfg.m_iNumParameters = 2;
        cfg.m_iNumInputs = 2;
        cfg.m_iNumOutputs = 2;
        auto* fx = new InterfaceVSTHeadless(cfg);
        fx->canProcessReplacing(true);
        fx->programsAreChunks(true);
        fx->setInstrument(new GainInstrument(fx));
        // Until init succeeds the object is still owned here, so a failure deletes it and the host
        // gets null.
        if (!fx->init()) {
            delete fx;
            return nullptr;
        }
        return fx->getAeffect();
    } catch (...) {
        // An exception must not cross the C entry point into the host, so it becomes the same null
        // as the other failures.
        return nullptr;
    }
}
