/*
 * Tests the effect adapter by wrapping it around a core that logs its calls, then checking that
 * log together with the adapter's public state. The usual path is init, then setSampleRate, then
 * resume or suspend, and a helper plays the part of the audio component to run a gain ramp to its
 * end. An in-binary aligned_alloc lets two tests make one chosen buffer request fail, so they can
 * check what the adapter keeps after a refused set-up. The last test uses the recording core
 * alone, with no adapter around it.
 */
#include "IDSPCoreToEffectBaseAdapter_DSP.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ZT::DSP;
using ZT::FXPLUGIN::IDSPCore4Haldren;

// This test binary's aligned_alloc: the next request of exactly g_failAlignedSize bytes fails,
// as it would when memory runs out; every other request goes to the C library's (or the
// sanitizer's) own.
namespace {
std::atomic<std::size_t> g_failAlignedSize{0};
}
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    using Fn = void* (*)(std::size_t, std::size_t);
    // RTLD_NEXT finds the next definition after this binary in the search order; calling
    // aligned_alloc by name here would recurse for ever. The static keeps the lookup to the first
    // call.
    static const Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "aligned_alloc"));
    std::size_t failing = size;
    // The exchange compares and disarms in one atomic step, so an armed size fails a single
    // request and the next one of that size succeeds. Zero means disarmed, hence the size test:
    // without it, a zero-byte request would match the idle value and fail.
    if (size != 0 && g_failAlignedSize.compare_exchange_strong(failing, 0)) return nullptr;
    return next(alignment, size);
}

namespace {

// A core that records its calls.
struct ProbeCore : IDSPCore4Haldren {
    std::vector<std::string> calls;
    bool initResult = true;
    bool onInit() override { calls.push_back("init"); return initResult; }
    void onDeInit() override { calls.push_back("deinit"); }
    bool onSetSampleRate(float, int) override { calls.push_back("rate"); return true; }
    // Records first, then forwards to the base, because hasOutputSignal follows the base's resume
    // and suspend; without forwarding, the tests could not see the core go silent.
    void onResume() override { calls.push_back("resume"); IDSPCore4Haldren::onResume(); }
    void onSuspend() override { calls.push_back("suspend"); IDSPCore4Haldren::onSuspend(); }
    void onReset() override { calls.push_back("reset"); }
    void processAudio(const float* const*, float* const*, unsigned int, const MidiEvent*, unsigned int) override {}
    void processControlRate() override {}
    bool wantsMIDI() const override { return false; }
    void setParameter(unsigned int, float) override {}
    float getParameter(unsigned int) const override { return 0; }
    bool wantsBPMChangeNotification() const override { return false; }
    void onBPMChanged(double) override {}
    bool wantsPositionChangeNotification() const override { return false; }
    void onPositionChanged(double, bool) override {}
    void clone(const IDSPCore4Haldren*) override {}
};

using Effect = IDSPCoreToEffectBaseAdapter<ProbeCore>;

// Returns an effect that is initialised, has its rate set and is still suspended. The log is
// cleared last, so a test sees just the calls it causes itself.
std::unique_ptr<Effect> ready(float rate = 44100, int block = 128) {
    auto e = std::make_unique<Effect>();
    e->init();
    e->setSampleRate(rate, block, 1);
    e->getCore().calls.clear();
    return e;
}

// Runs control blocks as the component does and returns the frames until the ramp settles.
int framesUntilSettled(Effect& e, std::vector<float>* gains = nullptr) {
    int frames = 0;
    while (e.m_bRamping && frames < 1000000) {
        for (int i = 0; i < e.getBlockSize(); i += 4) {
            if (gains)
                for (int k = 0; k < 4; ++k) gains->push_back(e.m_fRampGain[k]);
            for (int k = 0; k < 4; ++k) e.m_fRampGain[k] += e.m_fRampInc[k];
        }
        frames += e.getBlockSize();
        e.advanceRamp();
    }
    return frames;
}

} // namespace

// The heap is the case to check: an over-aligned type depends on C++17's aligned operator new
// there.
TEST(EffectBase, IsSixtyFourByteAlignedOnTheHeap) {
    auto e = std::make_unique<Effect>();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e.get()) % 64, 0u);
}

TEST(EffectBase, InitRunsOnceAndSuspendsHard) {
    Effect e;
    EXPECT_TRUE(e.init());
    EXPECT_EQ(e.getCore().calls, (std::vector<std::string>{"init", "suspend"}));
    EXPECT_EQ(e.getInitState(), EffectBase::eInitialised);
    // A second init reports false and must not reach the core, so the log stays at two entries.
    EXPECT_FALSE(e.init());
    EXPECT_EQ(e.getCore().calls.size(), 2u);
    e.deInit();
    e.deInit();
    EXPECT_EQ(e.getCore().calls.back(), "deinit");
    EXPECT_EQ(e.m_pDryBuffer, nullptr);
    EXPECT_EQ(e.getInitState(), EffectBase::eNotInitialised);
}

TEST(EffectBase, SampleRateChangeOnlyWhenRateOrBlockDiffers) {
    auto e = ready();
    // Only the setting differs from what the helper passed, so the core is reset but gets no new
    // rate.
    EXPECT_TRUE(e->setSampleRate(44100, 128, 3));
    EXPECT_EQ(e->getCore().calls, (std::vector<std::string>{"reset"}));
    EXPECT_EQ(e->getInitState(), EffectBase::eSampleRateSet);
    EXPECT_EQ(e->getSetting(), 3);
    e->setSampleRate(48000, 128, 1);
    EXPECT_EQ(e->getCore().calls, (std::vector<std::string>{"reset", "rate", "reset"}));
    ASSERT_NE(e->m_pDryBuffer, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e->m_pDryBuffer) % 64, 0u);
}

TEST(EffectBase, RejectsUnusableRatesAndBlockSizes) {
    auto e = ready();
    // NAN compares false with everything, so a plain "not above zero" test would let it through;
    // INFINITY passes a test for positive values.
    for (float bad : {0.0f, -44100.0f, NAN, INFINITY}) EXPECT_FALSE(e->setSampleRate(bad, 128, 1));
    EXPECT_FALSE(e->setSampleRate(44100, 0, 1));
    EXPECT_TRUE(e->getCore().calls.empty());
    EXPECT_EQ(e->getSampleRate(), 44100.0f);
}

TEST(EffectBase, RunStateTransitions) {
    auto e = ready();
    e->suspend(true); // already suspended: nothing
    EXPECT_TRUE(e->getCore().calls.empty());
    // The argument selects a soft change: false switches at once, true goes through a ramp.
    e->resume(false);
    EXPECT_EQ(e->getRunState(), EffectBase::eRunning);
    EXPECT_TRUE(e->getCore().hasOutputSignal());
    e->resume(true); // running: nothing
    EXPECT_EQ(e->getCore().calls.size(), 1u);
    e->suspend(true);
    EXPECT_EQ(e->getRunState(), EffectBase::eSuspending);
    EXPECT_TRUE(e->getCore().hasOutputSignal()) << "the core runs through the fade-out";
    e->suspend(true);
    EXPECT_EQ(e->getRunState(), EffectBase::eSuspending);
    // A hard suspend cuts the running fade short and silences the core immediately.
    e->suspend(false);
    EXPECT_EQ(e->getRunState(), EffectBase::eSuspended);
    EXPECT_FALSE(e->getCore().hasOutputSignal());
}

// Seven blocks of 128 frames give 896 frames, and the gain moves by 1/896 per frame.
TEST(EffectBase, SoftRampTakes896FramesAt44kWith128FrameBlocks) {
    auto e = ready(44100, 128);
    EXPECT_EQ(e->m_iRampBlocks, 7);
    EXPECT_FLOAT_EQ(e->m_fRampStep, 1.0f / 896);
    e->resume(true); // from the hard suspend of init: 0 -> 1
    std::vector<float> up;
    EXPECT_EQ(framesUntilSettled(*e, &up), 896);
    EXPECT_EQ(up.front(), 0.0f);
    // The last frame of the ramp is still one step short, at 895/896, because 1 is reached only
    // after it.
    EXPECT_NEAR(up.back(), 1.0f - 1.0f / 896, 1e-5);
    for (std::size_t i = 1; i < up.size(); ++i) EXPECT_NEAR(up[i] - up[i - 1], 1.0f / 896, 1e-6);
    // Compared exactly, although 224 float additions per gain may leave a rounding error, so the
    // settled gain has to be the end value itself.
    EXPECT_EQ(e->m_fRampGain[3], 1.0f);

    e->suspend(true); // 1 -> 0, then the effect is suspended and the core silent
    EXPECT_EQ(framesUntilSettled(*e), 896);
    EXPECT_EQ(e->getRunState(), EffectBase::eSuspended);
    EXPECT_FALSE(e->getCore().hasOutputSignal());
    EXPECT_EQ(e->m_fRampGain[0], 0.0f);
}

TEST(EffectBase, ReversedRampStartsFromTheGainReached) {
    auto e = ready();
    e->resume(true);
    // Each increment covers four frames, so 100 of them move the gains by 400/896. The fourth gain
    // started at 3/896 and ends near 403/896, about 0.45; the reversed ramp must begin there, or
    // the level would jump.
    for (int k = 0; k < 4; ++k) e->m_fRampGain[k] += 100 * e->m_fRampInc[k]; // part-way up
    const float reached = e->m_fRampGain[3];
    e->suspend(true);
    EXPECT_EQ(e->m_fRampGain[0], reached);
    EXPECT_LT(e->m_fRampInc[0], 0.0f);
}

// The step is one over ramp blocks times block size, so the block count must not drop to zero when
// a single block already outlasts the fade.
TEST(EffectBase, VeryLowRatesStillRampOverAtLeastOneBlock) {
    auto e = ready(1000, 128);
    EXPECT_EQ(e->m_iRampBlocks, 1);
    EXPECT_FLOAT_EQ(e->m_fRampStep, 1.0f / 128);
    e->resume(true);
    EXPECT_EQ(framesUntilSettled(*e), 128);
}

TEST(EffectBase, FailedBufferAllocationFailsTheFirstSetUpAndLeavesNoRampToRun) {
    Effect e;
    ASSERT_TRUE(e.init());
    e.getCore().calls.clear();
    // Two floats per frame for 128 frames, 1024 bytes with four-byte floats. The size must match
    // the adapter's request exactly, or nothing fails.
    g_failAlignedSize = 2 * sizeof(float) * 128;
    EXPECT_FALSE(e.setSampleRate(44100, 128, 1));
    EXPECT_EQ(g_failAlignedSize.load(), 0u) << "the dry buffer was asked for";
    EXPECT_EQ(e.m_pDryBuffer, nullptr);
    EXPECT_EQ(e.getInitState(), EffectBase::eInitialised);
    // Rate and block size keep the values they had before any set-up succeeded.
    EXPECT_EQ(e.getSampleRate(), 1.0f);
    EXPECT_EQ(e.getBlockSize(), 1);
    EXPECT_TRUE(e.getCore().calls.empty()) << "the core is not set up for a rate the effect refused";
    // Resumed anyway, nothing ramps: the component's cross-fade would copy into the buffer.
    e.resume(true);
    EXPECT_EQ(e.getRunState(), EffectBase::eRunning);
    EXPECT_EQ(e.m_bRamping, 0);
    EXPECT_EQ(e.m_fRampGain[0], 1.0f);
    e.suspend(true);
    EXPECT_EQ(e.m_bRamping, 0);
    EXPECT_EQ(e.getRunState(), EffectBase::eSuspended);
    EXPECT_FALSE(e.getCore().hasOutputSignal());
    // Once memory is there again, the same set-up succeeds.
    EXPECT_TRUE(e.setSampleRate(44100, 128, 1));
    ASSERT_NE(e.m_pDryBuffer, nullptr);
    EXPECT_EQ(e.getInitState(), EffectBase::eSampleRateSet);
    e.resume(true);
    EXPECT_EQ(e.m_bRamping, 1);
}

TEST(EffectBase, FailedBufferAllocationKeepsThePreviousRateBlockSizeAndBuffer) {
    auto e = ready(44100, 128);
    // Kept to show that the old buffer survives: a new one has to be obtained before the old is
    // given up.
    float* const before = e->m_pDryBuffer;
    const int rampBlocks = e->m_iRampBlocks;
    g_failAlignedSize = 2 * sizeof(float) * 512;
    // Rate, block size and setting all differ from the current ones, so a partial update would
    // show in the checks below.
    EXPECT_FALSE(e->setSampleRate(96000, 512, 2));
    EXPECT_EQ(g_failAlignedSize.load(), 0u);
    EXPECT_EQ(e->getSampleRate(), 44100.0f);
    EXPECT_EQ(e->getBlockSize(), 128);
    EXPECT_EQ(e->getSetting(), 1);
    EXPECT_EQ(e->getInitState(), EffectBase::eSampleRateSet);
    EXPECT_EQ(e->m_pDryBuffer, before) << "still sized for 128 frames";
    EXPECT_EQ(e->m_iRampBlocks, rampBlocks);
    EXPECT_TRUE(e->getCore().calls.empty());
    e->resume(true);
    EXPECT_EQ(framesUntilSettled(*e), 896) << "ramps as before at 44.1 kHz";
}

TEST(CoreDefaults, ExtendedInterfaceDefaults) {
    ProbeCore c;
    EXPECT_FALSE(c.hasOutputSignal());
    // The qualified call skips the recording override and runs the base version directly, so
    // nothing is logged.
    c.IDSPCore4Haldren::onResume();
    EXPECT_TRUE(c.hasOutputSignal());
    c.switchToAudioTailProcessingMode();
    EXPECT_EQ(c.calls.back(), "suspend") << "through the virtual slot";
    EXPECT_FALSE(c.hasOutputSignal());
    EXPECT_TRUE(c.setNumInputChannels(2));
    EXPECT_TRUE(c.setNumOutputChannels(1));
    EXPECT_EQ(c.getNumInputChannels(), 2u);
    EXPECT_EQ(c.getNumOutputChannels(), 1u);
    EXPECT_EQ(c.getLatency(), 0);
}
