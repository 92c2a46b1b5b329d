// The equaliser with parameter smoothing on: ramps, the smoothing-pass loops of all 32 chains,
// and how the pass meets the plain loops.
#include "G_EQ_DSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

using ZT::DSP::CSL::Biquad;
using ZT::DSP::CSL::G_EQ;

namespace {

constexpr unsigned int kBlock = 128;
constexpr float kRate = 44100.0f;
// 896 / 44100 is 20.3 ms; 20 ms alone would be 882 frames, which is no whole number of control
// blocks. The increments expected below are a distance divided by this count, so they hold only at
// kRate.
constexpr int kRampFrames = 896; // 7 control blocks of 128 frames at 44.1 kHz

// Knob positions away from flat, so that every stage filters.
constexpr float kKnobs[16] = {0.7f, 0.6f, 0.0f, 0.3f, 0.4f, 0.55f, 0.65f, 0.45f, 0.35f, 0.8f, 0.3f, 0.0f,
                              0.4f, 0.6f, 0.0f,  0.0f};

// Knobs with the switches of a mode below 32.
void modeKnobs(unsigned int mode, float k[16], float& bank) {
    // All four switches are written either way, so the chain follows from mode alone, whatever
    // kKnobs holds in those places. The bank is not one of the sixteen knobs and is handed back
    // separately, for makeCore to set through EQ_Mode.
    std::copy(kKnobs, kKnobs + 16, k);
    k[G_EQ::HPF_On] = (mode & G_EQ::eModeHPF) ? 1.0f : 0.0f;
    k[G_EQ::LPF_On] = (mode & G_EQ::eModeLPF) ? 1.0f : 0.0f;
    k[G_EQ::HF_Mode] = (mode & G_EQ::eModeHFPeak) ? 1.0f : 0.0f;
    k[G_EQ::LF_Mode] = (mode & G_EQ::eModeLFPeak) ? 1.0f : 0.0f;
    bank = (mode & G_EQ::eModeBankE) ? 1.0f : 0.0f;
}

std::unique_ptr<G_EQ> makeCore(bool smoothing, unsigned int channels, const float k[16] = kKnobs, float bank = 0.0f,
                               float gain = 0.5f) {
    // Channels and sample rate are set before the first value, and the reset comes after the last.
    // With smoothing on, a pass may still be due when the core is returned, so tests that need a
    // known start call settle first. A gain of 0.5 is unity and leaves the filters' output
    // unscaled.
    auto eq = std::make_unique<G_EQ>(smoothing);
    eq->onInit();
    eq->setNumInputChannels(channels);
    eq->setNumOutputChannels(channels);
    eq->onSetSampleRate(kRate, kBlock);
    eq->setParameter(G_EQ::EQ_Mode, bank);
    for (unsigned int s = 0; s < 16; ++s) eq->setParameter(s, k[s]);
    eq->setParameter(G_EQ::Output_Gain, gain);
    eq->onReset();
    eq->onResume();
    return eq;
}

using Channels = std::vector<std::vector<float>>;

Channels noise(unsigned int channels, unsigned int frames, unsigned int seed) {
    // One generator fills the channels in turn, so they differ from each other and swapped
    // channels would show. The same seed gives the same samples again, which lets two cores be fed
    // alike.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    Channels ch(channels, std::vector<float>(frames));
    for (auto& c : ch)
        for (float& s : c) s = d(rng);
    return ch;
}

void process(G_EQ& eq, const Channels& in, Channels& out, unsigned int offset, unsigned int frames) {
    // The core keeps its filter histories between calls, so consecutive offsets play as one
    // stream. Both sets need as many channels as the core was given, and at least offset + frames
    // samples in each.
    std::vector<const float*> pi;
    std::vector<float*> po;
    for (auto& c : in) pi.push_back(c.data() + offset);
    for (auto& c : out) po.push_back(c.data() + offset);
    eq.processAudio(pi.data(), po.data(), frames, nullptr, 0);
}

// Input and output are the same pointers, so the samples in ch are overwritten; a test that needs
// the input afterwards keeps a copy.
void processInPlace(G_EQ& eq, Channels& ch, unsigned int offset, unsigned int frames) {
    std::vector<float*> p;
    for (auto& c : ch) p.push_back(c.data() + offset);
    eq.processAudio(p.data(), p.data(), frames, nullptr, 0);
}

// Control blocks as the framework runs them (audio, then the per-block step) until no pass is
// due and nothing is pending.
int settle(G_EQ& eq) {
    Channels silence(eq.getNumInputChannels(), std::vector<float>(kBlock));
    int blocks = 0;
    // The body runs before the condition is tested because a changed value only becomes a ramp in
    // processControlRate. After a jump the first block still plays the old values, its control
    // step starts the ramp, and seven blocks of 128 frames finish it: 8 is returned. The limit of
    // 100 ends the loop if a core never comes to rest.
    do {
        processInPlace(eq, silence, 0, kBlock);
        eq.processControlRate();
        ++blocks;
    } while (((eq.currentMode() & G_EQ::eModeSmoothing) || eq.getSmoother().m_bStartRequest) && blocks < 100);
    return blocks;
}

// Stages outside a mode's chain keep whatever an earlier voicing left there; only a chain's stages
// must agree. nullptr compares every stage.
void expectSameCoefficients(const G_EQ& a, const G_EQ& b, unsigned int channel, const std::string& what,
                            const char* chain = nullptr) {
    std::vector<int> stages;
    if (chain) {
        std::istringstream is(chain);
        for (int s; is >> s;) stages.push_back(s);
    } else {
        for (int s = 0; s < G_EQ::kNumStages; ++s) stages.push_back(s);
    }
    // The comparison is exact, since both cores should reach the same design from the same values,
    // not a close one. Filter histories are left out: the cores compared have often played
    // different signals.
    for (int s : stages) {
        const Biquad& x = a.getBiquad(s, channel);
        const Biquad& y = b.getBiquad(s, channel);
        EXPECT_EQ(x.b0, y.b0) << what << " stage " << s;
        EXPECT_EQ(x.b1, y.b1) << what << " stage " << s;
        EXPECT_EQ(x.b2, y.b2) << what << " stage " << s;
        EXPECT_EQ(x.a1, y.a1) << what << " stage " << s;
        EXPECT_EQ(x.a2, y.a2) << what << " stage " << s;
    }
}

// Stage chain of each mode below 32, as the stage table lists it.
const char* const kChains[32] = {
    "1 2 3 4 6 7 8",        "9 10 1 2 3 4 6 7 8",        "11 12 1 2 3 4 6 7 8",  "9 10 11 12 1 2 3 4 6 7 8",
    "0 3 4 6 7 8",          "9 10 0 3 4 6 7 8",          "11 12 0 3 4 6 7 8",    "9 10 11 12 0 3 4 6 7 8",
    "1 2 3 4 5",            "9 10 1 2 3 4 5",            "11 12 1 2 3 4 5",      "9 10 11 12 1 2 3 4 5",
    "0 3 4 5",              "9 10 0 3 4 5",              "11 12 0 3 4 5",        "9 10 11 12 0 3 4 5",
    "1 3 4 6",              "9 10 1 3 4 6",              "11 12 1 3 4 6",        "9 10 11 12 1 3 4 6",
    "0 3 4 6",              "9 10 0 3 4 6",              "11 12 0 3 4 6",        "9 10 11 12 0 3 4 6",
    "1 3 4 5",              "9 10 1 3 4 5",              "11 12 1 3 4 5",        "9 10 11 12 1 3 4 5",
    "0 3 4 5",              "9 10 0 3 4 5",              "11 12 0 3 4 5",        "9 10 11 12 0 3 4 5",
};

// One channel through the listed stages from rest, frame by frame in double, rounded once, then
// scaled by the gain in single precision.
std::vector<float> referenceChain(const G_EQ& eq, unsigned int channel, const char* chain, const std::vector<float>& in,
                                  float gain) {
    std::vector<Biquad> stages;
    std::istringstream is(chain);
    for (int s; is >> s;) {
        // The stage is copied, so clearing its history and running it leaves the core untouched.
        // The result therefore matches the core's output only if the core itself starts from rest,
        // as after onReset, and if its coefficients stand still throughout.
        Biquad b = eq.getBiquad(s, channel);
        b.x1 = b.x2 = b.y1 = b.y2 = 0.0;
        stages.push_back(b);
    }
    std::vector<float> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        double x = in[i];
        for (Biquad& b : stages) {
            // The order of the additions matters: floating-point sums depend on grouping, and the
            // callers compare for equality. Regrouping the terms could change the last bit and
            // fail the test with nothing wrong in the core.
            const double y = ((b.b0 * x + b.b1 * b.x1) + b.b2 * b.x2) - b.a1 * b.y1 - b.a2 * b.y2;
            // The older sample is moved on before the newer one is replaced; the other way round
            // both places would hold the same value.
            b.x2 = b.x1, b.x1 = x, b.y2 = b.y1, b.y1 = y;
            x = y;
        }
        out[i] = static_cast<float>(x) * gain;
    }
    return out;
}

} // namespace

TEST(G_EQSmoothing, JumpRampsOverTwentyMillisecondsWithoutALargerStep) {
    auto eq = makeCore(true, 2);
    settle(*eq);
    auto ref = makeCore(false, 2); // designs each ramp value without smoothing
    const float g0 = eq->getOutputGain();
    const float g1 = G_EQ::outputGainFromNormalised(1.0f);
    eq->setParameter(G_EQ::HMF_Gain, 1.0f);
    eq->setParameter(G_EQ::Output_Gain, 1.0f);

    // Sixteen blocks are 2048 frames. Frames 0 to 127 hold the old values, the control step after
    // frame 127 starts the ramp, and it ends at 128 + 896 = 1024. The other half of the run shows
    // that the values then stay put.
    Channels ch = noise(2, 16 * kBlock, 3);
    double lastValue = eq->getParam(0, G_EQ::HMF_Gain).value;
    float lastGain = g0;
    int endFrame = -1;
    for (unsigned int f = 0; f < ch[0].size(); ++f) {
        processInPlace(*eq, ch, f, 1); // one frame at a time: every redesign is visible
        const double v = eq->getParam(0, G_EQ::HMF_Gain).value;
        const float g = eq->getOutputGain();
        if (f < kBlock) {
            // Until the per-block step starts the ramp, the audio keeps the old values.
            ASSERT_EQ(v, kKnobs[G_EQ::HMF_Gain]) << f;
            ASSERT_EQ(g, g0) << f;
        }
        // The limit is one increment with 0.1 % to spare for rounding. It is tested on every
        // frame, so a jump at the start of the ramp or a larger last step onto the target would
        // fail as well.
        ASSERT_LE(std::fabs(v - lastValue), (1.0 - kKnobs[G_EQ::HMF_Gain]) / kRampFrames * 1.001) << f;
        // The frame that starts the ramp redesigns the filters and leaves the gain, so the gain's
        // first move spans two increments.
        ASSERT_LE(std::fabs(g - lastGain), 2.0f * (g1 - g0) / kRampFrames * 1.001f) << f;
        // 97 has no factor in common with 128, so the checks fall at a different place in each
        // control block. The first, at frame 0, compares the filters before anything moves.
        if (f % 97 == 0) {
            // The filters in use are the unsmoothed design of the value reached.
            ref->setParameter(G_EQ::HMF_Gain, static_cast<float>(v));
            EXPECT_EQ(eq->getBiquad(3, 1).b0, ref->getBiquad(3, 1).b0) << f;
            EXPECT_EQ(eq->getBiquad(3, 1).a1, ref->getBiquad(3, 1).a1) << f;
        }
        lastValue = v;
        lastGain = g;
        if ((f + 1) % kBlock == 0) {
            eq->processControlRate();
            // Only the first control step that finds the ramp over is kept; the idle ones after it
            // must not move endFrame.
            if (endFrame < 0 && !(eq->currentMode() & G_EQ::eModeSmoothing) && eq->getSmoother().m_iState == 4)
                endFrame = static_cast<int>(f + 1);
        }
    }
    // The ramp starts at the first per-block step and lands after 7 more control blocks (20.3 ms)
    // exactly on the targets.
    EXPECT_EQ(endFrame, static_cast<int>(kBlock) + kRampFrames);
    // Equality is asked for on purpose: 896 additions of a rounded increment need not sum to the
    // target, so the ramp has to end by taking the target itself.
    EXPECT_EQ(eq->getParam(0, G_EQ::HMF_Gain).value, 1.0);
    EXPECT_EQ(eq->getOutputGain(), g1);
    ref->setParameter(G_EQ::HMF_Gain, 1.0f);
    ref->setParameter(G_EQ::Output_Gain, 1.0f);
    expectSameCoefficients(*eq, *ref, 1, "settled", "1 2 3 4 6 7 8");
}

TEST(G_EQSmoothing, AllThirtyTwoPassChainsMatchTheTableAndThePlainLoopOnceSettled) {
    for (unsigned int mode = 0; mode < 32; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        float k[16], bank;
        // Each mode goes through two stages: a ramp whose end must agree with a core that took the
        // values at once, then a single full redesign with nothing ramping, whose output is
        // checked against the listed chain and the plain loop.
        modeKnobs(mode, k, bank);
        auto smooth = makeCore(true, 3, k, bank);
        auto plain = makeCore(false, 1, k, bank);
        settle(*smooth);
        // A jump on several knobs at once, then the ramp runs out.
        const std::pair<unsigned int, float> jump[] = {{G_EQ::HF_Gain, 0.2f},  {G_EQ::HMF_Freq, 0.9f},
                                                       {G_EQ::LMF_Q, 0.1f},    {G_EQ::LF_Gain, 0.95f},
                                                       {G_EQ::HPF_Freq, 0.7f}, {G_EQ::LPF_Freq, 0.2f},
                                                       {G_EQ::Output_Gain, 0.6f}};
        // The pass filters' frequencies move in the modes without those filters too, and must not
        // keep the ramp from ending after its seven blocks. The plain core has smoothing off and
        // takes each value immediately.
        for (auto [slot, v] : jump) {
            smooth->setParameter(slot, v);
            plain->setParameter(slot, v);
        }
        const int blocks = settle(*smooth);
        EXPECT_EQ(blocks, 8); // the block before the start, then 7 of ramp
        ASSERT_EQ(smooth->currentMode(), mode);
        ASSERT_EQ(plain->currentMode(), mode);
        // The list is indexed by the whole mode. Mode 5 is 4 + 1: the 1 puts stages 9 10 in front
        // of mode 0's list and the 4 puts stage 0 in place of 1 2, giving 9 10 0 3 4 6 7 8.
        // Channels 0 and 2 are the first and last of three, so a design that reaches only some
        // channels is noticed.
        expectSameCoefficients(*smooth, *plain, 0, "settled", kChains[mode]);
        expectSameCoefficients(*smooth, *plain, 2, "settled", kChains[mode]);
        ASSERT_EQ(smooth->getOutputGain(), plain->getOutputGain());

        // A reset with smoothing on asks for one full redesign, which runs this mode's pass.
        smooth->onReset();
        // The plain core is reset as well, so that both outputs compared at the end start from
        // empty histories, as referenceChain does.
        plain->onReset();
        // The request made by the reset shows in the mode after this step. Without it the audio
        // call below would not be certain to go through the smoothing loop that this part is
        // about.
        smooth->processControlRate();
        ASSERT_EQ(smooth->currentMode(), mode + G_EQ::eModeSmoothing);

        const Channels in = noise(3, 300, 100 + mode);
        Channels out(3, std::vector<float>(300));
        process(*smooth, in, out, 0, 300);
        EXPECT_EQ(smooth->currentMode(), mode); // the request is consumed; nothing ramps
        const float gain = plain->getOutputGain();
        for (unsigned int c = 0; c < 3; ++c) {
            const std::vector<float> ref = referenceChain(*smooth, c, kChains[mode], in[c], gain);
            for (unsigned int i = 0; i < 300; ++i) ASSERT_EQ(out[c][i], ref[i]) << "channel " << c << " frame " << i;
        }
        // The plain loop's single channel computes the same chain in the same double precision.
        Channels mono{in[0]};
        processInPlace(*plain, mono, 0, 300);
        for (unsigned int i = 0; i < 300; ++i) ASSERT_EQ(out[0][i], mono[0][i]) << "frame " << i;
    }
}

TEST(G_EQSmoothing, ZeroFrameBlockAdvancesNothingAndTouchesNothing) {
    auto eq = makeCore(true, 2);
    settle(*eq);
    eq->setParameter(G_EQ::LF_Freq, 0.9f);
    eq->processControlRate();
    ASSERT_TRUE(eq->currentMode() & G_EQ::eModeSmoothing);
    // Both are declared by value and so are snapshots. Bound as references they could follow the
    // core, and the comparisons below would then compare it with itself.
    const auto before = eq->getSmoother();
    const Biquad stage = eq->getBiquad(6, 0);
    Channels ch = noise(2, 4, 9);
    const Channels copy = ch;
    processInPlace(*eq, ch, 0, 0);
    EXPECT_EQ(ch, copy);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(eq->getSmoother().m_fCurrent[i], before.m_fCurrent[i]) << i;
    EXPECT_TRUE(eq->isSmoothingPassDue()); // still pending for the next real block
    // A coefficient and a history value stand for the two ways an empty block could disturb a
    // stage: redesigning it, or running it.
    EXPECT_EQ(eq->getBiquad(6, 0).b0, stage.b0);
    EXPECT_EQ(eq->getBiquad(6, 0).y1, stage.y1);
}

TEST(G_EQSmoothing, InPlaceEqualsSeparateBuffersThroughARamp) {
    for (unsigned int channels : {1u, 2u, 3u}) {
        auto a = makeCore(true, channels);
        auto b = makeCore(true, channels);
        settle(*a);
        settle(*b);
        for (G_EQ* eq : {a.get(), b.get()}) {
            eq->setParameter(G_EQ::HF_Freq, 0.1f);
            eq->setParameter(G_EQ::Output_Gain, 0.3f);
        }
        // Ten blocks cover one at the old values, seven of ramp and two after landing, so the
        // buffers are compared in the smoothing loop and in the plain one. Both cores get their
        // control steps at the same frames; otherwise the ramps would be apart and the outputs
        // could not be equal.
        const Channels in = noise(channels, 10 * kBlock, 21);
        Channels inPlace = in;
        Channels out(channels, std::vector<float>(in[0].size()));
        for (unsigned int off = 0; off < in[0].size(); off += kBlock) {
            processInPlace(*a, inPlace, off, kBlock);
            process(*b, in, out, off, kBlock);
            a->processControlRate();
            b->processControlRate();
        }
        EXPECT_EQ(inPlace, out) << channels << " channels";
    }
}

TEST(G_EQSmoothing, GainOnlyRampRedesignsNoFilterAndScalesTheBlockByItsEndGain) {
    auto eq = makeCore(true, 1);
    auto plain = makeCore(false, 1); // same filters at unity gain
    settle(*eq);
    eq->setParameter(G_EQ::Output_Gain, 0.8f);
    eq->processControlRate();
    // The control step has started the ramp but no frame has run yet, so this is still the gain
    // the ramp leaves from.
    const float g0 = eq->getOutputGain();
    Channels in = noise(1, kBlock, 5);
    Channels out = in;
    // After this call the buffer holds the filtered signal at unity gain, no longer the noise. It
    // serves below as the filters' output before scaling.
    processInPlace(*plain, in, 0, kBlock);
    processInPlace(*eq, out, 0, kBlock);
    expectSameCoefficients(*eq, *plain, 0, "gain ramp", "1 2 3 4 6 7 8");
    const float g = eq->getOutputGain();
    EXPECT_NE(g, g0);
    // One block is 128 of 896 frames, so the gain has gone a seventh of the way to its target.
    EXPECT_NEAR(g, g0 + (G_EQ::outputGainFromNormalised(0.8f) - g0) * kBlock / kRampFrames, 1e-5f);
    // Every frame is multiplied by the same g, the value reached at the end of the block,
    // including the first ones. A gain applied frame by frame would fail here.
    for (unsigned int i = 0; i < kBlock; ++i) ASSERT_EQ(out[0][i], in[0][i] * g) << i;
}

TEST(G_EQSmoothing, FrameThatConsumesARedesignLeavesTheGainAlone) {
    auto eq = makeCore(true, 2);
    settle(*eq);
    eq->setParameter(G_EQ::Output_Gain, 0.9f);
    eq->processControlRate();
    Channels ch = noise(2, 8, 1);
    processInPlace(*eq, ch, 0, 2); // the ramp runs
    eq->setParameter(G_EQ::Output_Gain, 0.2f);
    eq->processControlRate(); // restart: redesign request with a ramp active
    ASSERT_TRUE(eq->isSmoothingPassDue());
    ASSERT_TRUE(eq->getSmoother().m_bActive);
    const float before = eq->getOutputGain();
    processInPlace(*eq, ch, 2, 1);
    EXPECT_FALSE(eq->isSmoothingPassDue());
    EXPECT_EQ(eq->getOutputGain(), before);
    processInPlace(*eq, ch, 3, 1);
    // Index 12 of the smoother's values is the output gain. It moved on during the frame that
    // redesigned, and the next frame takes it up, so the gain is one step late for a frame and
    // loses nothing.
    EXPECT_EQ(eq->getOutputGain(), eq->getSmoother().m_fCurrent[12]);
}

TEST(G_EQSmoothing, SwitchedOffNeverRunsAPassWhateverIsPending) {
    auto eq = makeCore(true, 2);
    settle(*eq);
    eq->setParameter(G_EQ::HMF_Gain, 0.0f);
    eq->processControlRate();
    ASSERT_TRUE(eq->currentMode() & G_EQ::eModeSmoothing);
    eq->setParameterSmoothing(false);
    // The mode is read straight after the switch, with no control step between, so the pending
    // pass has to be dropped by the switch itself.
    EXPECT_FALSE(eq->currentMode() & G_EQ::eModeSmoothing);
}

TEST(G_EQSmoothing, SwitchingOffDuringARampLandsOnTheUnsmoothedDesign) {
    auto smooth = makeCore(true, 2);
    settle(*smooth);
    smooth->setParameter(G_EQ::HMF_Gain, 1.0f);
    smooth->setParameter(G_EQ::Output_Gain, 0.75f);
    Channels ch = noise(2, 2 * kBlock, 3);
    // The control step comes first here, so the ramp starts before any audio and both blocks
    // belong to it. Smoothing is then switched off at 256 of 896 frames, with every moving value
    // still well short of its target.
    for (unsigned int off = 0; off < ch[0].size(); off += kBlock) {
        smooth->processControlRate();
        processInPlace(*smooth, ch, off, kBlock);
    }
    smooth->setParameterSmoothing(false);

    float k[16];
    std::copy(kKnobs, kKnobs + 16, k);
    // The comparison core is built with the targets, not with the values reached: switching off
    // has to finish the move at once, for the filters and the gain alike.
    k[G_EQ::HMF_Gain] = 1.0f;
    auto plain = makeCore(false, 2, k, 0.0f, 0.75f);
    ASSERT_EQ(smooth->currentMode(), plain->currentMode());
    expectSameCoefficients(*smooth, *plain, 0, "switched off mid-ramp", kChains[plain->currentMode() & 31]);
    EXPECT_EQ(smooth->getOutputGain(), plain->getOutputGain());
}

TEST(G_EQSmoothing, BankSwitchDuringARampKeepsTheTargetsAndLandsOnTheNewBank) {
    auto eq = makeCore(true, 2);
    settle(*eq);
    eq->setParameter(G_EQ::HMF_Gain, 1.0f);
    eq->setParameter(G_EQ::LF_Freq, 0.0f);
    Channels ch = noise(2, 3 * kBlock, 2);
    // Audio comes first here, so the first block plays the old values and only two belong to the
    // ramp. The bank changes with 256 of 896 frames done.
    for (unsigned int off = 0; off < ch[0].size(); off += kBlock) {
        processInPlace(*eq, ch, off, kBlock);
        eq->processControlRate();
    }
    eq->setParameter(G_EQ::EQ_Mode, 1.0f);
    EXPECT_TRUE(eq->isBankE());
    settle(*eq);
    float k[16];
    std::copy(kKnobs, kKnobs + 16, k);
    k[G_EQ::HMF_Gain] = 1.0f;
    k[G_EQ::LF_Freq] = 0.0f;
    auto ref = makeCore(false, 2, k, 1.0f);
    // The first argument picks the bank's own set of values, 1 for bank E where the tests in bank
    // G read 0. The targets were set while bank G was in use and have to be found in the new bank
    // too.
    EXPECT_EQ(eq->getParam(1, G_EQ::HMF_Gain).value, 1.0);
    EXPECT_EQ(eq->getParam(1, G_EQ::LF_Freq).value, 0.0);
    expectSameCoefficients(*eq, *ref, 0, "bank E", "1 3 4 6");
}

TEST(G_EQSmoothing, SwitchedOnLaterRampsFromWhereTheFiltersAre) {
    auto eq = makeCore(false, 2);
    eq->setParameterSmoothing(true);
    eq->setParameter(G_EQ::LMF_Gain, 1.0f);
    eq->processControlRate();
    // Smoother lanes are numbered apart from the parameter slots: the tests here use lane 0 for HF
    // gain, 5 for LMF gain and 12 for the output gain. A slot number must not be used as an index
    // into the smoother.
    const int lane = 5; // LMF gain
    EXPECT_EQ(eq->getSmoother().m_fCurrent[lane], kKnobs[G_EQ::LMF_Gain]);
    EXPECT_NEAR(eq->getSmoother().m_fIncrement[lane], (1.0f - kKnobs[G_EQ::LMF_Gain]) / kRampFrames, 1e-9f);
    // Lanes 0 to 12 are all checked. A lane that began from some older value instead of the knob's
    // present one would show an increment here, although only LMF gain was changed.
    for (int i = 0; i < 13; ++i)
        if (i != lane) {
            EXPECT_EQ(eq->getSmoother().m_fIncrement[i], 0.0f) << "lane " << i << " stands";
        }
}

TEST(G_EQSmoothing, FirstRampAfterInitStartsFromTheDefaultsNotFromZero) {
    auto eq = std::make_unique<G_EQ>(true);
    eq->onInit();
    eq->setNumInputChannels(2);
    eq->setNumOutputChannels(2);
    eq->onSetSampleRate(kRate, kBlock);
    // No value is set and no reset is made before this step. If the smoother still held zeros, it
    // would find a distance to every default above zero and would bring the output gain up from
    // silence.
    eq->processControlRate();
    // Defaults (gains flat, unity output) need no ramp and keep the output audible.
    EXPECT_FALSE(eq->getSmoother().m_bActive);
    EXPECT_EQ(eq->getOutputGain(), 1.0f);
    auto plain = std::make_unique<G_EQ>(false);
    plain->onInit();
    plain->onSetSampleRate(kRate, kBlock);
    expectSameCoefficients(*eq, *plain, 0, "defaults", "0 3 4 5");
}

TEST(G_EQSmoothing, CoreWithoutChannelsStillMovesItsValuesWithTheFrames) {
    auto eq = makeCore(true, 0);
    settle(*eq);
    eq->setParameter(G_EQ::HF_Gain, 1.0f);
    eq->processControlRate();
    const float start = eq->getSmoother().m_fCurrent[0];
    // With no channels there is nothing to read or write, so null buffers will do. The ramp is
    // counted in frames, not in samples filtered; otherwise it would never end in this core.
    eq->processAudio(nullptr, nullptr, kBlock, nullptr, 0);
    // The tolerance is for rounding: the core gets there in steps, while the expected value
    // multiplies the increment by 128 once.
    EXPECT_NEAR(eq->getSmoother().m_fCurrent[0], start + kBlock * eq->getSmoother().m_fIncrement[0], 1e-5f);
}

// The mid band's ramp designs two frames at a time where a block has a next frame; blocks of one
// frame never do. Output and coefficients agree bit for bit either way, for each of the band's
// lanes moving alone and all together.
TEST(G_EQSmoothing, MidBandRampIsTheSameInBlocksOfAnySize) {
    const std::vector<std::vector<unsigned int>> moves = {
        {G_EQ::HMF_Gain}, {G_EQ::HMF_Freq}, {G_EQ::HMF_Q}, {G_EQ::HMF_Gain, G_EQ::HMF_Freq, G_EQ::HMF_Q, G_EQ::LMF_Gain}};
    for (const auto& slots : moves) {
        auto a = makeCore(true, 2);
        auto b = makeCore(true, 2);
        settle(*a);
        settle(*b);
        for (G_EQ* eq : {a.get(), b.get()})
            for (unsigned int s : slots) eq->setParameter(s, 0.95f);
        const Channels in = noise(2, 9 * kBlock, 31);
        Channels outA(2, std::vector<float>(in[0].size())), outB = outA;
        // The pieces add up to 128, so both cores reach each control step at the same frame. Those
        // of 1 and 3 frames are odd, which leaves a frame without a partner and shifts where later
        // pairs begin.
        const unsigned int pieces[] = {1, 2, 3, 122};
        for (unsigned int off = 0; off < in[0].size(); off += kBlock) {
            process(*a, in, outA, off, kBlock);
            unsigned int at = off;
            for (unsigned int n : pieces) {
                process(*b, in, outB, at, n);
                at += n;
            }
            a->processControlRate();
            b->processControlRate();
            // No chain is named, so every stage is compared. Both cores have gone through the same
            // settings, and even what is left in stages out of use must agree.
            expectSameCoefficients(*a, *b, 0, "slot " + std::to_string(slots[0]));
        }
        EXPECT_EQ(outA, outB) << "slot " << slots[0];
    }
}
