// The equaliser's whole audio path (adapter, instrument, component, core) allocates nothing once
// the instance runs. Counts every global operator new of this test binary while blocks run.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "EqInstance.h"

namespace {
std::atomic<bool> s_bCounting{false};
std::atomic<uint64_t> s_iAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
    if (s_bCounting.load(std::memory_order_relaxed)) s_iAllocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    if (s_bCounting.load(std::memory_order_relaxed)) s_iAllocations.fetch_add(1);
    const std::size_t align = static_cast<std::size_t>(a);
    const std::size_t size = n ? (n + align - 1) / align * align : align;
    if (void* p = std::aligned_alloc(align, size)) return p;
    throw std::bad_alloc();
}
// Every form is replaced, so whatever the code under test uses is counted and freed alike.
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new[](std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using ZT::MIRELEQ::TEST::EqInstance;

TEST(EqAllocation, AudioPathAllocatesNothingAfterResumeWhateverTheBlocksAndHostChanges) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start(48000.f, 512);
    std::vector<float> inL(512), inR(512), outL(512), outR(512);
    for (size_t i = 0; i < inL.size(); ++i) inL[i] = inR[i] = 0.25f * std::sin(0.05f * float(i));
    // One block first: anything made lazily on the first block is made here.
    eq.process(inL.data(), inR.data(), outL.data(), outR.data(), 512);

    // The counter is live in this binary.
    s_iAllocations = 0;
    s_bCounting = true;
    int* volatile probe = new int(3);
    s_bCounting = false;
    delete probe;
    ASSERT_EQ(s_iAllocations.load(), 1u);

    uint64_t allocations = 0;
    const int blocks[] = {512, 300, 1, 128, 129, 64, 511, 0, 512};
    for (int k = 0; k < 4; ++k) {
        for (int frames : blocks) {
            // Host changes between blocks reach the audio thread through its queue.
            eq.setParameter((k * 3 + frames) % 16, float(frames % 7) / 7.f);
            s_iAllocations = 0;
            s_bCounting = true;
            eq.process(inL.data(), inR.data(), outL.data(), outR.data(), frames);
            s_bCounting = false;
            allocations += s_iAllocations.load();
        }
    }
    EXPECT_EQ(allocations, 0u);
    for (float s : outL) EXPECT_TRUE(std::isfinite(s));
}
