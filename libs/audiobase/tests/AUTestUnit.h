#pragma once
// Audio Unit test support: a pass-through instrument, a unit with the product's buses (main and
// sidechain inputs, configurations {1, 1}, {1, 2}, {2, 2}), and a host that drives it through
// the SDK's entries with its own input sources and output buffers.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "InterfaceAU_AB.h"
#include "TestInstrument.h"

namespace ZT::AB::TEST {

// GainInstrument at unity gain (bit-exact pass-through of bus b to bus b), counting rate
// changes, with settable latency and tail.
class AUInstrument : public GainInstrument {
public:
    explicit AUInstrument(InterfaceBase* iface) : GainInstrument(iface) {}
    void onSampleRateChanged(uint32_t rate) override {
        GainInstrument::onSampleRateChanged(rate);
        ++m_iRateChanges;
    }
    uint32_t getTailSamples() const override { return m_iTail; }
    uint32_t m_iRateChanges = 0;
    uint32_t m_iTail = 0;
};

constexpr OSType kTestSubtype = fourCC("ZtAT");

class TestUnit : public InterfaceAU {
public:
    explicit TestUnit(AudioComponentInstance instance = nullptr)
        : InterfaceAU(instance, kAudioUnitType_Effect, kTestSubtype, 2, 2, 0) {
        PostConstructor();
        SetBusCount(kAudioUnitScope_Input, 2);
        setChannelConfigurations({{1, 1}, {1, 2}, {2, 2}});
    }
};

// What an input callback does.
struct InputSource {
    enum eMode { eFill, eNoConnection, eFail, eNullData };
    eMode mode = eFill;
    std::vector<std::vector<float>> signal;  // per channel; read from `position`
    size_t position = 0;
    std::vector<std::vector<float>> own;      // given when the unit hands null buffers

    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* abl) {
        auto* s = static_cast<InputSource*>(refCon);
        if (s->mode == eNoConnection) return kAudioUnitErr_NoConnection;
        if (s->mode == eFail) return -1;
        for (UInt32 c = 0; c < abl->mNumberBuffers; ++c) {
            if (s->mode == eNullData) {
                abl->mBuffers[c].mData = nullptr;
                continue;
            }
            if (!abl->mBuffers[c].mData) {
                s->own.resize(abl->mNumberBuffers);
                s->own[c].assign(frames, 0.f);
                abl->mBuffers[c].mData = s->own[c].data();
            }
            auto* p = static_cast<float*>(abl->mBuffers[c].mData);
            for (UInt32 k = 0; k < frames; ++k) {
                const auto& ch = s->signal[c % s->signal.size()];
                p[k] = ch[(s->position + k) % ch.size()];
            }
        }
        s->position += frames;
        return noErr;
    }
};

// Deterministic test signal: channel c is a sum of two sines, distinct per channel.
inline std::vector<std::vector<float>> testSignal(size_t channels, size_t frames, float seed) {
    std::vector<std::vector<float>> s(channels, std::vector<float>(frames));
    for (size_t c = 0; c < channels; ++c)
        for (size_t k = 0; k < frames; ++k)
            s[c][k] = 0.5f * std::sin(0.01f * float(k) * (seed + float(c))) + 0.25f * std::sin(0.173f * float(k) + seed);
    return s;
}

// One instance with its instrument, driven through the SDK's entries.
struct AUFixture {
    explicit AUFixture(bool withInstrument = true) {
        unit = new TestUnit();
        if (withInstrument) {
            instrument = new AUInstrument(unit);
            unit->setInstrument(instrument);
            ok = unit->init();
        }
        sources.resize(2);
        sources[0].signal = testSignal(2, 9973, 1.f);
        sources[1].signal = testSignal(2, 7919, 7.f);
    }
    ~AUFixture() {
        unit->PreDestructor();
        delete unit;
    }

    OSStatus setFormat(AudioUnitScope scope, UInt32 bus, double rate, UInt32 channels) {
        const CAStreamBasicDescription f(rate, channels, CAStreamBasicDescription::kPCMFormatFloat32, false);
        return unit->DispatchSetProperty(kAudioUnitProperty_StreamFormat, scope, bus, &f, sizeof(AudioStreamBasicDescription));
    }
    // Formats of every bus at the rate, main and sidechain inputs with inCh, output with outCh,
    // 4096 maximum frames, a callback on each input bus; then initialise.
    OSStatus start(double rate = 44100.0, UInt32 inCh = 2, UInt32 outCh = 2, UInt32 sidechainCh = 2) {
        setFormat(kAudioUnitScope_Input, 0, rate, inCh);
        setFormat(kAudioUnitScope_Input, 1, rate, sidechainCh);
        setFormat(kAudioUnitScope_Output, 0, rate, outCh);
        const UInt32 maxFrames = 4096;
        unit->DispatchSetProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &maxFrames, 4);
        for (UInt32 bus = 0; bus < 2; ++bus) connect(bus);
        return unit->DoInitialize();
    }
    void connect(UInt32 bus) {
        AURenderCallbackStruct cb{&InputSource::proc, &sources[bus]};
        unit->DispatchSetProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, &cb, sizeof cb);
    }
    void disconnect(UInt32 bus) {
        AURenderCallbackStruct cb{nullptr, nullptr};
        unit->DispatchSetProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, &cb, sizeof cb);
    }

    // One render into host buffers of `frames`, pre-filled with NaN.
    OSStatus render(UInt32 frames) {
        const UInt32 n = unit->GetOutput(0)->NumberChannels();
        out.assign(n, std::vector<float>(frames, std::numeric_limits<float>::quiet_NaN()));
        std::vector<unsigned char> storage(audioBufferListSize(n));
        auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
        abl->mNumberBuffers = n;
        for (UInt32 c = 0; c < n; ++c) abl->mBuffers[c] = {1, frames * 4, out[c].data()};
        AudioTimeStamp ts{};
        ts.mSampleTime = sampleTime;
        ts.mFlags = kAudioTimeStampSampleTimeValid;
        sampleTime += frames;
        AudioUnitRenderActionFlags flags = 0;
        return unit->DoRender(flags, ts, 0, frames, *abl);
    }

    TestUnit* unit = nullptr;
    AUInstrument* instrument = nullptr;
    bool ok = false;
    std::vector<InputSource> sources;
    std::vector<std::vector<float>> out;
    double sampleTime = 0;
};

}  // namespace ZT::AB::TEST
