// The framework instrument driving the equaliser: sub-blocks, queued parameter events, host
// parameters and their texts, the host chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "EqInstance.h"
#include "Event_AB.h"
#include "G_EQ_DSP.h"
#include "ParameterTable_MIRELEQ.h"

using namespace ZT::MIRELEQ::TEST;
using ZT::DSP::CSL::G_EQ;

namespace {

struct Buffers {
    explicit Buffers(int n) : inL(size_t(n), 0.1f), inR(size_t(n), -0.1f), outL(size_t(n)), outR(size_t(n)) {}
    std::vector<float> inL, inR, outL, outR;
};

void run(EqInstance& eq, int frames) {
    Buffers b(frames);
    eq.process(b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), frames);
}

std::vector<std::pair<char, int>> kinds(const std::vector<Step>& steps) {
    std::vector<std::pair<char, int>> v;
    for (const Step& s : steps) v.emplace_back(s.kind, s.frames);
    return v;
}

}  // namespace

TEST(Instrument, CutsHostBlocksAtTheControlGrid) {
    EqInstance eq(true);
    ASSERT_TRUE(eq.ok);
    eq.start();
    auto& steps = eq.recorder->m_pRecorder->m_steps;
    run(eq, 300);
    using V = std::vector<std::pair<char, int>>;
    EXPECT_EQ(kinds(steps), (V{{'B', 128}, {'C', 0}, {'B', 128}, {'C', 0}, {'B', 44}}));
    steps.clear();
    run(eq, 300);  // 84 frames complete the control block, then 128 and 88
    EXPECT_EQ(kinds(steps), (V{{'B', 84}, {'C', 0}, {'B', 128}, {'C', 0}, {'B', 88}}));
}

TEST(Instrument, QueuedParameterEventSplitsTheBlockAtItsFrame) {
    EqInstance eq(true);
    ASSERT_TRUE(eq.ok);
    eq.start();
    auto& steps = eq.recorder->m_pRecorder->m_steps;
    // Queued for this block by the audio thread's event buffer: LF Gain (host index 1) to +12 dB
    // at frame 50.
    eq.fx->getInputEventBuffer().insert(ZT::AB::Event::parameter(50, 1, 0.8f));
    run(eq, 128);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].frames, 50);
    EXPECT_FLOAT_EQ(steps[0].lfGain, 0.0f);  // dB, before the change
    EXPECT_EQ(steps[1].frames, 78);
    EXPECT_NEAR(steps[1].lfGain, 12.0f, 1e-4f);
    EXPECT_EQ(steps[2].kind, 'C');
    EXPECT_NEAR(eq.getParameter(1), 0.8f, 1e-7f);
}

TEST(Instrument, HostChangesAfterResumeWaitForTheAudioThread) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start();
    run(eq, 64);
    eq.setParameter(12, 1.0f);  // HF Gain: queued, the core untouched until the next block
    EXPECT_FLOAT_EQ(eq.core().getParameter(G_EQ::HF_Gain), 0.0f);
    run(eq, 64);
    EXPECT_NEAR(eq.core().getParameter(G_EQ::HF_Gain), 20.0f, 1e-4f);
    // Not echoed back to the host as automation.
    EXPECT_TRUE(eq.host.m_automated.empty());
}

TEST(Instrument, ChangesBeforeResumeApplyAtOnce) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.f);
    eq.setParameter(4, 0.0f);  // LMF Gain -20 dB
    EXPECT_NEAR(eq.core().getParameter(G_EQ::LMF_Gain), -20.0f, 1e-4f);
    EXPECT_TRUE(eq.host.m_automated.empty());
}

TEST(Instrument, MonoInputFeedsBothChannelsAndMonoOutputTakesTheLeft) {
    EqInstance eq(true, 1, 1);
    ASSERT_TRUE(eq.ok);
    eq.start();
    eq.setParameter(1, 0.9f);  // LF Gain, so the output differs from the input
    std::vector<float> in(256), out(256, 9.f);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(std::sin(0.01 * double(i)));
    float* ins[1] = {in.data()};
    float* outs[1] = {out.data()};
    eq.effect()->processReplacing(eq.effect(), ins, outs, 256);
    EXPECT_FALSE(eq.recorder->m_pRecorder->m_bChannelsDiffered);
    EXPECT_EQ(eq.recorder->m_pRecorder->m_steps.size(), 4u);  // two sub-blocks, two ticks
    EXPECT_NE(out, in);
    EXPECT_NE(out[10], 9.f);
}

TEST(Instrument, AudioResetClearsTheFilterHistoryBeforeTheNextBlock) {
    auto ring = [](bool reset) {
        EqInstance eq;
        eq.start();
        eq.setParameter(1, 1.0f);  // LF Gain +20 dB: a long low-frequency tail
        std::vector<float> loud(512), silent(512, 0.f), outL(512), outR(512);
        for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 64) % 2 ? 0.5f : -0.5f;
        eq.process(loud.data(), loud.data(), outL.data(), outR.data(), 512);
        if (reset) {
            eq.dispatch(effMainsChanged, 0, 0);  // the host suspends: audio reset
            eq.dispatch(effMainsChanged, 0, 1);
        }
        eq.process(silent.data(), silent.data(), outL.data(), outR.data(), 512);
        float peak = 0;
        for (float v : outL) peak = std::max(peak, std::fabs(v));
        return peak;
    };
    EXPECT_GT(ring(false), 1e-3f);
    EXPECT_EQ(ring(true), 0.0f);
}

// ---- parameters ----

TEST(Instrument, ExposesTheSixteenParametersOfTheTable) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    struct Expect {
        const char* name;
        const char* id;
        float def;
        const char* text;  // at the default
    };
    const Expect expect[16] = {
        {"HPF Freq", "H14", 0.0f, "Off"},      {"LF Gain", "L3", 0.5f, "0.0 dB"},   {"LF Freq", "L2", 0.5f, "375 Hz"},
        {"LF Mode", "L4", 0.0f, "Off"},        {"LMF Gain", "L6", 0.5f, "0.0 dB"},  {"LMF Freq", "L5", 0.5f, " 750 Hz"},
        {"LMF Q", "L7", 0.5f, "0.23"},         {"EQ Mode", "M1", 0.0f, "G"},        {"HMF Gain", "H9", 0.5f, "0.0 dB"},
        {"HMF Freq", "H8", 0.5f, "2482 Hz"},   {"HMF Q", "H10", 0.5f, "0.28"},      {"-", "D16", 0.0f, "-"},
        {"HF Gain", "H12", 0.5f, "0.0 dB"},    {"HF Freq", "H11", 0.5f, "2.1 kHz"}, {"HF Mode", "H13", 0.0f, "Off"},
        {"LPF Freq", "L15", 0.0f, "Off"},
    };
    const auto& params = eq.instrument->getComponent()->getAudio()->getParameters();
    ASSERT_EQ(params.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        std::string name;
        eq.instrument->getParameterName(uint32_t(i), 64, name);
        EXPECT_EQ(name, expect[i].name);
        EXPECT_EQ(params[size_t(i)]->getID(), expect[i].id);
        ZT::AB::ParameterInfo info;
        eq.instrument->getParameterInfo(uint32_t(i), info);
        EXPECT_EQ(info.m_sName, expect[i].name);
        EXPECT_EQ(info.m_bAutomatable, i != 11);  // the placeholder takes no value
        EXPECT_EQ(info.m_fMin, 0.0f);
        EXPECT_EQ(info.m_fMax, 1.0f);
        EXPECT_FLOAT_EQ(info.m_fDefault, expect[i].def);
        EXPECT_FLOAT_EQ(eq.getParameter(i), expect[i].def);
        EXPECT_EQ(eq.display(i), expect[i].text);
        // Stored in presets and chunks: all but the placeholder.
        EXPECT_EQ((params[size_t(i)]->getFlags() & 4) != 0, i != 11);
    }
    // Defaults reach the core: filters off, shelving modes, bank G, 0 dB everywhere.
    EXPECT_FALSE(eq.core().isHPFOn());
    EXPECT_FALSE(eq.core().isLPFOn());
    EXPECT_FALSE(eq.core().isHFPeak());
    EXPECT_FALSE(eq.core().isLFPeak());
    EXPECT_FALSE(eq.core().isBankE());
    EXPECT_EQ(eq.core().getOutputGain(), 1.0f);
}

// The texts read the core's present design: they follow the band's other knobs, the band mode,
// the bank and the sample rate, not only their own knob.
TEST(Instrument, ValueTextsFollowTheCore) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.f);
    struct Step {
        int index;  // host index moved, or -1 for a sample-rate change to value
        float value;
        int shown;
        const char* text;
    };
    const Step steps[] = {
        {10, 0.5f, 10, "0.28"},      // HMF Q: the pre-warped peak below 60 kHz
        {-1, 96000, 10, "0.23"},     // from 60 kHz the plain peak with the slot's own curve
        {-1, 44100, 10, "0.28"},
        {8, 1.0f, 10, "0.42"},       // HMF Gain at full boost widens the HMF band
        {8, 1.0f, 9, "2619 Hz"},     // and moves its frequency
        {12, 1.0f, 12, "20.0 dB"},   // HF Gain: the shelf
        {12, 1.0f, 13, "3.6 kHz"},
        {14, 1.0f, 12, "23.6 dB"},   // HF Mode on: the peak
        {14, 1.0f, 13, "6.9 kHz"},
        {7, 1.0f, 6, "0.43"},        // EQ Mode E: the LMF q factor of bank E
        {7, 1.0f, 12, "23.6 dB"},
        {14, 0.0f, 13, "1.9 kHz"},   // the shelf of bank E
        {3, 1.0f, 2, "170 Hz"},      // LF Mode on: the peak
        {1, 0.0f, 1, "-18.7 dB"},
        {1, 0.0f, 2, "184 Hz"},      // its frequency follows the gain
        {0, 1.0f, 0, "460 Hz"},
        {0, 0.0f, 0, "Off"},
        {15, 1.0f, 15, "3.3 kHz"},
        {15, 0.0f, 15, "Off"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "after " << st.index << " = " << st.value << ", text of " << st.shown);
        if (st.index < 0)
            eq.dispatch(effSetSampleRate, 0, 0, nullptr, st.value);
        else
            eq.setParameter(st.index, st.value);
        EXPECT_EQ(eq.display(st.shown), st.text);
    }
}

TEST(Instrument, PassFilterFrequencyZeroSwitchesTheFilterOff) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.setParameter(0, 0.3f);
    EXPECT_TRUE(eq.core().isHPFOn());
    eq.setParameter(0, 0.0f);
    EXPECT_FALSE(eq.core().isHPFOn());
    eq.setParameter(15, 0.01f);
    EXPECT_TRUE(eq.core().isLPFOn());
    eq.setParameter(15, 0.0f);
    EXPECT_FALSE(eq.core().isLPFOn());
}

TEST(Instrument, SwitchesAndTheirTextsFlipJustAboveOneHalf) {
    const struct {
        int index;
        const char* below;
        const char* above;
        bool (ZT::DSP::CSL::G_EQ::*state)() const;
    } cases[] = {{7, "G", "E", &ZT::DSP::CSL::G_EQ::isBankE},
                 {14, "Off", "On", &ZT::DSP::CSL::G_EQ::isHFPeak},
                 {3, "Off", "On", &ZT::DSP::CSL::G_EQ::isLFPeak}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EqInstance eq;
        ASSERT_TRUE(eq.ok);
        for (float v : {0.5f, std::nextafter(0.5f, 1.0f), 0.5f, 1.0f, 0.0f}) {
            eq.setParameter(c.index, v);
            const bool on = (eq.core().*c.state)();
            EXPECT_EQ(on, v > 0.5f) << v;
            EXPECT_EQ(eq.display(c.index), on ? c.above : c.below) << v;
        }
    }
}

TEST(Instrument, UnknownHostIndicesReadAsZeroAndIgnoreWrites) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.setParameter(16, 1.0f);
    EXPECT_EQ(eq.getParameter(16), 0.0f);
    std::string text = "unchanged";
    EXPECT_FALSE(eq.instrument->getParameterAsString(16, 0.5f, text));
    EXPECT_EQ(text, "unchanged");
}

// ---- host chunk ----

TEST(Instrument, ChunkStartsWithMagicAndVersionAndRoundTrips) {
    EqInstance a;
    ASSERT_TRUE(a.ok);
    a.setParameter(1, 0.8f);
    a.setParameter(7, 1.0f);
    a.setParameter(15, 0.25f);
    const std::vector<uint8_t> bytes = a.chunk();
    ASSERT_GE(bytes.size(), 8u);
    const uint8_t head[8] = {0x38, 0x24, 0x74, 0x5A, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes.data(), head, 8), 0);

    EqInstance b;
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.setChunkThroughHost(bytes), VstIntPtr(bytes.size()));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.getParameter(i), a.getParameter(i)) << i;
    EqInstance c;
    ASSERT_TRUE(c.ok);
    EXPECT_TRUE(c.setChunk(bytes));
    EXPECT_EQ(c.chunk(), bytes);
    EXPECT_TRUE(b.core().isBankE());
    EXPECT_TRUE(b.core().isLPFOn());
    EXPECT_NEAR(b.core().getParameter(G_EQ::LF_Gain), 12.0f, 1e-4f);
}

TEST(Instrument, RefusedChunksLeaveTheInstanceUnchanged) {
    EqInstance a;
    ASSERT_TRUE(a.ok);
    a.setParameter(1, 0.8f);
    a.setParameter(12, 0.1f);
    const std::vector<uint8_t> good = a.chunk();

    // The component chunk travels packed inside the preset manager's container, so an unknown id
    // cannot be planted by patching bytes here; the component's and the preset managers' tests
    // refuse unknown ids. This covers what the instrument itself checks before handing on.
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[0] ^= 1;
    std::vector<uint8_t> version2 = good;
    version2[4] = 2;
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    const std::vector<std::vector<uint8_t>> refused = {
        wrongMagic, version2, truncated, {0x38, 0x24, 0x74},
    };
    for (size_t k = 0; k < refused.size(); ++k) {
        SCOPED_TRACE(k);
        EqInstance b;
        ASSERT_TRUE(b.ok);
        b.setParameter(2, 0.9f);
        std::vector<float> before;
        for (int i = 0; i < 16; ++i) before.push_back(b.getParameter(i));
        const float lfGainBefore = b.core().getParameter(G_EQ::LF_Gain);
        EXPECT_FALSE(b.setChunk(refused[k]));
        for (int i = 0; i < 16; ++i) EXPECT_EQ(b.getParameter(i), before[size_t(i)]) << i;
        EXPECT_EQ(b.core().getParameter(G_EQ::LF_Gain), lfGainBefore);
    }
}

// Hosts may process in place (each output is its own input) or hand over buffers that alias in
// other ways; every layout gives the output of separate buffers, bit for bit.
TEST(Instrument, AliasedHostBuffersGiveTheOutputOfSeparateOnes) {
    constexpr int kFrames = 300;
    std::vector<float> srcL(kFrames), srcR(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        srcL[size_t(i)] = std::sin(float(i) * 0.05f) * 0.5f;
        srcR[size_t(i)] = std::cos(float(i) * 0.13f) * 0.4f;
    }
    enum Layout { eSeparate, eInPlace, eCrossed, eShiftedBack, eRightOverLeftInput };
    auto render = [&](Layout layout) {
        EqInstance eq;
        eq.start();
        std::vector<float> outL, outR;
        for (int block = 0; block < 3; ++block) {
            auto& events = eq.fx->getInputEventBuffer();
            events.insert(ZT::AB::Event::parameter(10, 1, 0.8f - 0.1f * float(block)));    // LF Gain
            events.insert(ZT::AB::Event::parameter(140, 12, 0.2f + 0.1f * float(block)));  // HF Gain
            std::vector<float> a = srcL, b = srcR, c(kFrames), d(kFrames);
            if (layout == eSeparate) {
                eq.process(a.data(), b.data(), c.data(), d.data(), kFrames);
            } else if (layout == eInPlace) {
                eq.process(a.data(), b.data(), a.data(), b.data(), kFrames);
                c = a, d = b;
            } else if (layout == eCrossed) {  // each output is the other channel's input
                eq.process(a.data(), b.data(), b.data(), a.data(), kFrames);
                c = b, d = a;
            } else if (layout == eRightOverLeftInput) {  // the right output is the left input
                eq.process(a.data(), b.data(), c.data(), a.data(), kFrames);
                d = a;
            } else {  // each output starts three frames before its input, in the same memory
                std::vector<float> l(kFrames + 3), r(kFrames + 3);
                std::copy(a.begin(), a.end(), l.begin() + 3);
                std::copy(b.begin(), b.end(), r.begin() + 3);
                eq.process(l.data() + 3, r.data() + 3, l.data(), r.data(), kFrames);
                c.assign(l.begin(), l.begin() + kFrames), d.assign(r.begin(), r.begin() + kFrames);
            }
            outL.insert(outL.end(), c.begin(), c.end());
            outR.insert(outR.end(), d.begin(), d.end());
        }
        return std::make_pair(outL, outR);
    };
    const auto separate = render(eSeparate);
    EXPECT_NE(separate.first, std::vector<float>(srcL.begin(), srcL.end()));  // the equaliser acts
    for (Layout layout : {eInPlace, eCrossed, eShiftedBack, eRightOverLeftInput}) {
        const auto other = render(layout);
        EXPECT_EQ(std::memcmp(other.first.data(), separate.first.data(), separate.first.size() * sizeof(float)), 0)
            << layout;
        EXPECT_EQ(std::memcmp(other.second.data(), separate.second.data(), separate.second.size() * sizeof(float)), 0)
            << layout;
    }
}
