// ZtAUTest.component: a pass-through test instrument on the Audio Unit interface with the
// dynamics product's buses (main and sidechain inputs; configurations {1, 1}, {1, 2}, {2, 2}),
// made by the generic factory. Built a second time with a deliberate fault for each fault the
// validation host must catch (ZT_AUTEST_FAULT: 1 wrong layout size, 2 an output left unwritten).
#include <cstring>

#include "AUGenericFactory_AUSDK.h"
#include "IInstrument_AB.h"
#include "InterfaceAU_AB.h"

#ifndef ZT_AUTEST_FAULT
#define ZT_AUTEST_FAULT 0
#endif

namespace {

using namespace ZT::AB;

// Output bus b carries input bus b; an output channel without its own input channel repeats
// the input's last channel.
class PassThroughInstrument : public IInstrument {
public:
    explicit PassThroughInstrument(InterfaceBase* iface) : IInstrument(iface, 0) {}
    void processAudio() override {
        for (size_t b = 0; b < m_outputs.size() && b < m_inputs.size(); ++b) {
            AudioBlock& out = *m_outputs[b];
            const AudioBlock& in = *m_inputs[b];
            if (in.getNumChannels() == 0) continue;
            for (uint32_t c = 0; c < out.getNumChannels(); ++c) {
                float* o = out.getChannel(c);
                const float* i = in.getChannel(c < in.getNumChannels() ? c : in.getNumChannels() - 1);
                if (o && i && o != i) std::memcpy(o, i, sizeof(float) * out.getFrames());
            }
        }
    }
    void onIOConfigChanged() override {}
    void onIOStateChanged() override {}
    void onSampleRateChanged(uint32_t) override {}
    void onAudioReset() override {}
};

class ZtAUTestUnit : public InterfaceAU {
public:
    explicit ZtAUTestUnit(AudioComponentInstance instance)
        : InterfaceAU(instance, kAudioUnitType_Effect, fourCC("ZtAT"), 2, 2, 0) {
        PostConstructor();
        SetBusCount(kAudioUnitScope_Input, 2);
        setChannelConfigurations({{1, 1}, {1, 2}, {2, 2}});
        setInstrument(new PassThroughInstrument(this));
        if (!init()) throw OSStatus(kAudio_CouldNotOpenComponent);
    }

#if ZT_AUTEST_FAULT == 1
    // Announces a channel layout shorter than the record it writes.
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& size,
                             Boolean& writable) override {
        const OSStatus s = InterfaceAU::GetPropertyInfo(id, scope, element, size, writable);
        if (id == kAudioUnitProperty_AudioChannelLayout && s == noErr) size = 24;
        return s;
    }
#elif ZT_AUTEST_FAULT == 2
    // Renders only the first output channel and leaves the others as the host gave them.
    OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& ts, UInt32 frames) override {
        AUInputElement* in = GetInput(0);
        AudioBufferList& out = GetOutput(0)->PrepareBuffer(frames);
        if (in->PullInput(flags, ts, 0, frames) == noErr && in->GetBufferList().mBuffers[0].mData)
            std::memcpy(out.mBuffers[0].mData, in->GetBufferList().mBuffers[0].mData, frames * sizeof(float));
        return noErr;
    }
#endif
};

}  // namespace

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface* ZtAUTestFactory(
    const AudioComponentDescription* inDesc) {
    try {
        return AUGenericFactory<ZtAUTestUnit, AUMusicLookup>::Factory(inDesc);
    } catch (...) {
        return nullptr;
    }
}
