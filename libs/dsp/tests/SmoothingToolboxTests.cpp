#include "SmoothingToolbox_DSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using Box = ZT::AB::SmoothingToolbox<13>;

namespace {

// A box timed for 44.1 kHz and 128-frame control blocks (7 blocks, 896 frames).
Box timedBox() {
    Box b;
    b.setTiming(44100.0f, 128);
    return b;
}

// One control block as the owner runs it: the block's frames (only while a ramp or a redesign
// is due), then the per-block step.
Box::eStep block(Box& b, int frames = 128) {
    if (b.m_bActive)
        for (int i = 0; i < frames; ++i) b.advance();
    return b.controlStep();
}

} // namespace

TEST(SmoothingToolbox, LanesAreSixteenAlignedFloatsSoTheyGoAsFourVectors) {
    Box b;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.m_fCurrent) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.m_fIncrement) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.m_fTarget) % 16, 0u);
    EXPECT_EQ(sizeof(b.m_fCurrent), 16 * sizeof(float));
}

TEST(SmoothingToolbox, RampLengthIsTwentyMillisecondsInWholeControlBlocks) {
    struct Case {
        float rate;
        int frames;
        int blocks;
    } cases[] = {
        {44100.0f, 128, 7},   // 6.89 rounds up: 896 frames, 20.3 ms
        {48000.0f, 128, 8},   // 7.5 rounds up
        {96000.0f, 128, 15},  // 15.0
        {44100.0f, 4096, 1},  // 0.22 rounds to 0: at least one block
        {8000.0f, 1024, 1},
        {192000.0f, 64, 60},
    };
    for (const Case& c : cases) {
        Box b;
        b.setTiming(c.rate, c.frames);
        EXPECT_EQ(b.m_iRampLength, c.blocks) << c.rate << " / " << c.frames;
        EXPECT_EQ(b.m_fFactor, 1.0f / static_cast<float>(c.frames * c.blocks)) << c.rate << " / " << c.frames;
    }
}

TEST(SmoothingToolbox, FullRampWalksThroughStartedRunningFinishedAndIdle) {
    Box b = timedBox();
    b.requestTarget(3, 1.0f);
    EXPECT_EQ(b.m_iState, Box::eRequested);
    EXPECT_TRUE(b.m_bStartRequest);

    EXPECT_EQ(block(b), Box::eStepRecalc); // the ramp starts: the owner redesigns everything
    EXPECT_EQ(b.m_iState, Box::eStarted);
    EXPECT_TRUE(b.m_bActive);
    EXPECT_FALSE(b.m_bStartRequest);
    EXPECT_EQ(b.m_iCountdown, 7);
    EXPECT_EQ(b.m_fIncrement[3], 1.0f / 896.0f);
    for (int i = 0; i < 16; ++i)
        if (i != 3) {
            EXPECT_EQ(b.m_fIncrement[i], 0.0f) << i;
        }

    EXPECT_EQ(block(b), Box::eStepNone);
    EXPECT_EQ(b.m_iState, Box::eRunning);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(block(b), Box::eStepNone);
        EXPECT_EQ(b.m_iState, Box::eRunning);
        EXPECT_TRUE(b.m_bActive);
    }
    // Seventh block after the start: the count runs out and every lane lands on its target.
    EXPECT_EQ(block(b), Box::eStepEnded);
    EXPECT_EQ(b.m_iState, Box::eFinished);
    EXPECT_FALSE(b.m_bActive);
    EXPECT_EQ(b.m_fCurrent[3], 1.0f);
    EXPECT_EQ(b.m_fIncrement[3], 0.0f);

    EXPECT_EQ(block(b), Box::eStepNone);
    EXPECT_EQ(b.m_iState, Box::eIdle);
    EXPECT_EQ(block(b), Box::eStepNone);
    EXPECT_EQ(b.m_iState, Box::eIdle);
    EXPECT_EQ(b.m_iCountdown, 0); // an idle count does not run below zero
}

TEST(SmoothingToolbox, RampReachesTheTargetByTheFinalJumpAfter896Frames) {
    Box b = timedBox();
    b.requestTarget(0, 1.0f);
    int frames = 0;
    block(b);
    float last = b.m_fCurrent[0];
    while (b.m_bActive) {
        for (int i = 0; i < 128; ++i) {
            b.advance();
            ++frames;
            EXPECT_LE(std::fabs(b.m_fCurrent[0] - last), 1.0f / 896.0f * 1.0001f);
            last = b.m_fCurrent[0];
        }
        b.controlStep();
    }
    EXPECT_EQ(frames, 896);
    EXPECT_NEAR(last, 1.0f, 1e-4f);    // float increments land close...
    EXPECT_EQ(b.m_fCurrent[0], 1.0f);  // ...and the end jump lands exactly
}

TEST(SmoothingToolbox, SettleThresholdIsOnTheSquaredPerFrameStep) {
    // With 896 frames a step squared below 1e-15 means a change below about 2.83e-5.
    struct Case {
        float change;
        bool ramps;
    } cases[] = {{0.0f, false}, {2.0e-5f, false}, {2.8e-5f, false}, {2.9e-5f, true}, {1e-3f, true}, {-1e-3f, true}};
    for (const Case& c : cases) {
        Box b = timedBox();
        b.m_fCurrent[5] = b.m_fTarget[5] = 0.5f;
        b.requestTarget(5, 0.5f + c.change);
        const Box::eStep step = b.controlStep();
        // Either way the owner redesigns once: a ramp starts, or a requested change settled.
        EXPECT_EQ(step, Box::eStepRecalc) << c.change;
        EXPECT_EQ(b.m_bActive != 0, c.ramps) << c.change;
        EXPECT_EQ(b.m_iState, c.ramps ? Box::eStarted : Box::eFinished) << c.change;
        if (!c.ramps) {
            EXPECT_EQ(b.m_fCurrent[5], 0.5f + c.change) << "settles at once on its target";
            EXPECT_EQ(b.m_fIncrement[5], 0.0f);
        }
    }
}

TEST(SmoothingToolbox, SettledLanesStandStillWhileOthersRamp) {
    Box b = timedBox();
    b.m_fCurrent[1] = 0.25f;
    b.m_fTarget[1] = 0.25f + 1e-6f; // below the threshold
    b.requestTarget(2, 0.75f);
    b.controlStep();
    EXPECT_TRUE(b.m_bActive);
    EXPECT_EQ(b.m_fIncrement[1], 0.0f);
    EXPECT_EQ(b.m_fCurrent[1], 0.25f + 1e-6f);
    EXPECT_GT(b.m_fIncrement[2], 0.0f);
}

TEST(SmoothingToolbox, NewTargetDuringARampRestartsWithTheFullLengthFromTheValuesReached) {
    Box b = timedBox();
    b.requestTarget(0, 1.0f);
    block(b);
    block(b);
    block(b); // 256 frames advanced
    const float reached = b.m_fCurrent[0];
    EXPECT_NEAR(reached, 256.0f / 896.0f, 1e-5f);
    b.requestTarget(0, 0.0f);
    EXPECT_EQ(b.m_iState, Box::eRequested);
    EXPECT_EQ(block(b), Box::eStepRecalc); // no frames run before the restart's step: the ramp
    EXPECT_EQ(b.m_iState, Box::eStarted);  // was active, so 128 more frames went by
    EXPECT_EQ(b.m_iCountdown, 7);
    const float from = reached + 128.0f / 896.0f;
    EXPECT_NEAR(b.m_fIncrement[0], (0.0f - from) / 896.0f, 1e-7f);
    int blocks = 0;
    while (block(b) != Box::eStepEnded) ++blocks;
    EXPECT_EQ(blocks, 6);
    EXPECT_EQ(b.m_fCurrent[0], 0.0f);
}

TEST(SmoothingToolbox, RampOfOneBlockStillRamps) {
    Box b;
    b.setTiming(44100.0f, 4096);
    ASSERT_EQ(b.m_iRampLength, 1);
    b.requestTarget(12, 2.0f);
    EXPECT_EQ(b.controlStep(), Box::eStepRecalc);
    EXPECT_TRUE(b.m_bActive);
    EXPECT_EQ(b.m_fIncrement[12], 2.0f / 4096.0f);
    for (int i = 0; i < 4096; ++i) b.advance();
    EXPECT_EQ(b.controlStep(), Box::eStepEnded);
    EXPECT_EQ(b.m_fCurrent[12], 2.0f);
}

TEST(SmoothingToolbox, JumpSettlesWithOneRedesignAndNoRamp) {
    Box b = timedBox();
    b.m_fTarget[4] = 0.9f;
    b.jumpToTargets();
    EXPECT_EQ(b.m_fCurrent[4], 0.9f);
    EXPECT_EQ(b.controlStep(), Box::eStepRecalc);
    EXPECT_FALSE(b.m_bActive);
    EXPECT_EQ(b.m_iState, Box::eFinished);
    // An unrequested step after a finish asks for nothing more.
    EXPECT_EQ(b.controlStep(), Box::eStepNone);
    EXPECT_EQ(b.m_iState, Box::eIdle);
}

TEST(SmoothingToolbox, RequestForALaneOutsideTheBoxIsIgnored) {
    Box b = timedBox();
    b.requestTarget(13, 1.0f);
    b.requestTarget(-1, 1.0f);
    EXPECT_FALSE(b.m_bStartRequest);
    EXPECT_EQ(b.m_fTarget[13], 0.0f);
}
