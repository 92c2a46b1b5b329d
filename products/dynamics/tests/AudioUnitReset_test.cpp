// The Audio Unit's Reset, as a host calls it when it stops and restarts its transport or renders
// an export after playback: after a loud passage, the unit starts the next pass as a fresh
// instance of the same factory preset does, not ducked or gated by what it heard before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "AudioUnitBundle.h"
#include "CFArray_LINUX.h"

using ZT::MACOS::CFArrayRef;
using ZT::MIRELDYNAMICS::TEST::setFormat;
using ZT::MIRELDYNAMICS::TEST::Unit;

namespace {

constexpr double kRate = 44100.0;
constexpr UInt32 kBlock = 512;

// A 1 kHz sine of a settable peak on both input buses (main and sidechain pair), each bus at its
// own position, so that both hear the same signal.
struct Tone {
    double peak = 0.0;
    std::size_t position[2] = {0, 0};

    static OSStatus proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32 bus, UInt32 frames,
                         AudioBufferList* abl) {
        auto& t = *static_cast<Tone*>(refCon);
        std::size_t& at = t.position[bus & 1];
        for (UInt32 i = 0; i < frames; ++i) {
            const float v = float(t.peak * std::sin(2.0 * M_PI * 1000.0 * double(at + i) / kRate));
            for (UInt32 c = 0; c < abl->mNumberBuffers; ++c)
                if (auto* p = static_cast<float*>(abl->mBuffers[c].mData)) p[i] = v;
        }
        at += frames;
        return noErr;
    }
};

// One unit fed by its tone, initialised, with a factory preset selected; renders stereo.
struct Session {
    Unit unit;
    Tone tone;
    Float64 sampleTime = 0;
    std::vector<unsigned char> storage = std::vector<unsigned char>(audioBufferListSize(2));

    bool open(SInt32 preset) {
        if (unit.openStatus != noErr) return false;
        const AURenderCallbackStruct cb{&Tone::proc, &tone};
        auto setProp = unit.method<AudioUnitSetPropertyProc>(kAudioUnitSetPropertySelect);
        for (UInt32 bus : {0u, 1u})
            if (setFormat(unit, kAudioUnitScope_Input, bus, kRate) != noErr ||
                setProp(unit.pi, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, &cb, sizeof cb) != noErr)
                return false;
        if (setFormat(unit, kAudioUnitScope_Output, 0, kRate) != noErr) return false;
        if (unit.method<AudioUnitInitializeProc>(kAudioUnitInitializeSelect)(unit.pi) != noErr) return false;
        return unit.set(kAudioUnitProperty_PresentPreset, AUPreset{preset, nullptr}) == noErr;
    }
    // Seconds of the tone at a peak in dBFS; the left output.
    std::vector<float> play(double seconds, double peakDb) {
        tone.peak = std::pow(10.0, peakDb / 20.0);
        std::vector<float> out, l(kBlock), r(kBlock);
        for (std::size_t n = std::size_t(seconds * kRate); out.size() < n;) {
            auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
            abl->mNumberBuffers = 2;
            abl->mBuffers[0] = {1, kBlock * UInt32(sizeof(float)), l.data()};
            abl->mBuffers[1] = {1, kBlock * UInt32(sizeof(float)), r.data()};
            AudioTimeStamp ts{};
            ts.mFlags = kAudioTimeStampSampleTimeValid;
            ts.mSampleTime = sampleTime;
            AudioUnitRenderActionFlags flags = 0;
            if (unit.method<AudioUnitRenderProc>(kAudioUnitRenderSelect)(unit.pi, &flags, &ts, 0, kBlock, abl) != noErr) {
                ADD_FAILURE() << "render failed";
                return out;
            }
            sampleTime += kBlock;
            out.insert(out.end(), l.begin(), l.end());
        }
        out.resize(std::size_t(seconds * kRate));
        return out;
    }
};

// The largest difference in dB between the RMS levels of two signals over 5 ms windows (levels
// below -120 dBFS read as -120 dBFS), and the first window where it is more than 0.1 dB.
struct Difference {
    double worstDb = 0.0;
    double firstOverMs = -1.0;
};
Difference levelDifference(const std::vector<float>& a, const std::vector<float>& b) {
    const std::size_t window = std::size_t(0.005 * kRate);
    auto level = [&](const std::vector<float>& v, std::size_t from) {
        double s = 0;
        for (std::size_t i = from; i < from + window; ++i) s += double(v[i]) * v[i];
        return 10.0 * std::log10(std::max(s / double(window), 1e-12));
    };
    Difference d;
    for (std::size_t from = 0; from + window <= std::min(a.size(), b.size()); from += window) {
        const double diff = std::fabs(level(a, from) - level(b, from));
        if (diff > 0.1 && d.firstOverMs < 0) d.firstOverMs = 1000.0 * double(from) / kRate;
        d.worstDb = std::max(d.worstDb, diff);
    }
    return d;
}

}  // namespace

// After 2 s of a loud tone, a Reset, then 500 ms of a quiet tone: within 0.1 dB of what a fresh
// unit with the same factory preset gives for the quiet tone, on every factory preset. Before
// the reset cleared the compressor, the first 10 ms of one preset came out 19 dB low.
TEST(AudioUnitReset, AfterAResetEveryFactoryPresetStartsAsAFreshUnit) {
    SInt32 presets = 0;
    {
        Unit u;
        ASSERT_EQ(u.openStatus, noErr);
        CFArrayRef list = nullptr;
        ASSERT_EQ(u.get(kAudioUnitProperty_FactoryPresets, list), noErr);
        ASSERT_NE(list, nullptr);
        presets = SInt32(list->count());
        list->release();
    }
    ASSERT_GE(presets, 10);
    for (SInt32 p = 0; p < presets; ++p) {
        SCOPED_TRACE(testing::Message() << "factory preset " << p);
        Session used, fresh;
        ASSERT_TRUE(used.open(p));
        ASSERT_TRUE(fresh.open(p));
        used.play(2.0, -1.0);
        ASSERT_EQ(used.unit.method<AudioUnitResetProc>(kAudioUnitResetSelect)(used.unit.pi, kAudioUnitScope_Global, 0),
                  noErr);
        const std::vector<float> got = used.play(0.5, -30.0), want = fresh.play(0.5, -30.0);
        const Difference d = levelDifference(got, want);
        EXPECT_LE(d.worstDb, 0.1) << "first over 0.1 dB at " << d.firstOverMs << " ms";
    }
}
