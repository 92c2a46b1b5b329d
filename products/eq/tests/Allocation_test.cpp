// The equaliser's whole audio path (adapter, instrument, component, core) allocates nothing once
// the instance runs. Counts every heap allocation of this test binary (operator new and the C
// allocation functions) while blocks run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "EqInstance.h"
#include "support/AllocationCounting.h"

using zt_alloc_test::Counting;

using ZT::MIRELEQ::TEST::EqInstance;

TEST(EqAllocation, AudioPathAllocatesNothingAfterResumeWhateverTheBlocksAndHostChanges) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start(48000.f, 512);
    std::vector<float> inL(512), inR(512), outL(512), outR(512);
    for (size_t i = 0; i < inL.size(); ++i) inL[i] = inR[i] = 0.25f * std::sin(0.05f * float(i));
    // One block first: anything made lazily on the first block is made here.
    eq.process(inL.data(), inR.data(), outL.data(), outR.data(), 512);

    // The counter is live in this binary, for operator new and for the C functions.
    {
        Counting counting;
        int* volatile probe = new int(3);
        delete probe;
        void* volatile raw = std::malloc(16);
        std::free(raw);
        ASSERT_EQ(counting.count(), 2u);
    }

    uint64_t allocations = 0;
    const int blocks[] = {512, 300, 1, 128, 129, 64, 511, 0, 512};
    for (int k = 0; k < 4; ++k) {
        for (int frames : blocks) {
            // Host changes between blocks reach the audio thread through its queue.
            eq.setParameter((k * 3 + frames) % 16, float(frames % 7) / 7.f);
            Counting counting;
            eq.process(inL.data(), inR.data(), outL.data(), outR.data(), frames);
            allocations += counting.count();
        }
    }
    EXPECT_EQ(allocations, 0u);
    for (float s : outL) EXPECT_TRUE(std::isfinite(s));
}
