#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "AtomicRegularAllocator_GP.h"
#include "RegularAllocator_GP.h"

namespace {

using Base = ZT::GP::DETAIL::RegularAllocatorBase;

// The region library's node heap configuration.
constexpr uint64_t kItem = 32, kSlot = 40, kFirst = 8192, kLimit = 0x666666, kHeader = 56, kOffset = 8;

struct RegionHeap : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(heap.init(kItem, kSlot, kFirst, kLimit, kHeader, kOffset, 0)); }
    void TearDown() override { heap.deInit(); }
    std::vector<void*> take(size_t n)
    {
        std::vector<void*> v;
        for (size_t i = 0; i < n; ++i)
            v.push_back(heap.allocate(kItem));
        return v;
    }
    ZT::GP::DA::RegularAllocator heap;
};

}  // namespace

TEST_F(RegionHeap, PacketsDoubleFromTheFirstCount)
{
    EXPECT_EQ(heap.getPacketCount(), 1u);
    auto first = take(kFirst);
    EXPECT_EQ(heap.getPacketCount(), 1u);
    EXPECT_EQ(heap.getTotalBytes(), kFirst * kSlot + kHeader);
    auto second = take(1);
    EXPECT_EQ(heap.getPacketCount(), 2u);
    EXPECT_EQ(heap.getLargestPacketCount(), 16384u);
    EXPECT_EQ(heap.getNextPacketCount(), 32768u);
    auto rest = take(16383 + 1);
    EXPECT_EQ(heap.getPacketCount(), 3u);
    EXPECT_EQ(heap.getLargestPacketCount(), 32768u);
    EXPECT_EQ(heap.getTotalBytes(), (8192 + 16384 + 32768) * kSlot + 3 * kHeader);

    // Every item is distinct, inside its slot, and writable over its whole size.
    std::set<void*> seen(first.begin(), first.end());
    seen.insert(second.begin(), second.end());
    seen.insert(rest.begin(), rest.end());
    EXPECT_EQ(seen.size(), kFirst + 1 + 16384);
    for (void* p : seen)
        std::memset(p, 0xA5, kItem);
    for (void* p : seen)
        heap.deallocate(p);
    EXPECT_EQ(heap.getPacketCount(), 1u);  // the oldest packet stays
}

TEST_F(RegionHeap, EmptiedPacketIsReleasedAndOldestIsKept)
{
    auto first = take(kFirst);
    auto second = take(16384);  // exactly fills the second packet
    EXPECT_EQ(heap.getPacketCount(), 2u);
    EXPECT_EQ(heap.getNextPacketCount(), 32768u);
    for (void* p : second)
        heap.deallocate(p);
    EXPECT_EQ(heap.getPacketCount(), 1u);
    EXPECT_EQ(heap.getNextPacketCount(), 16384u);  // reset to the largest count
    EXPECT_EQ(heap.getTotalBytes(), kFirst * kSlot + kHeader);

    for (void* p : first)
        heap.deallocate(p);
    EXPECT_EQ(heap.getPacketCount(), 1u);
    heap.deallocate(nullptr);
    // Slots are reused after release.
    void* again = heap.allocate(0);
    EXPECT_TRUE(std::find(first.begin(), first.end(), again) != first.end());
    heap.deallocate(again);
}

TEST(RegularAllocator, OnePacketOnlyThrowsWhenFull)
{
    ZT::GP::DA::RegularAllocator a;
    ASSERT_TRUE(a.init(16, 24, 4, 64, 56, 8, Base::eOnePacketOnly));
    std::vector<void*> items;
    for (int i = 0; i < 4; ++i)
        items.push_back(a.allocate(16));
    EXPECT_THROW(a.allocate(16), std::bad_alloc);
    a.deallocate(items.back());
    EXPECT_NO_THROW(items.back() = a.allocate(16));
    for (void* p : items)
        a.deallocate(p);
    a.deInit();
    EXPECT_FALSE(a.isInitialised());
}

TEST(RegularAllocator, AlignedSlotsAndBadConfigurations)
{
    ZT::GP::DA::RegularAllocator a;
    ASSERT_TRUE(a.init(24, 64, 8, 64, 56, 32, Base::eAlign32));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.allocate(24)) % 32, 0u);
    a.deInit();

    ZT::GP::DA::RegularAllocator bad;
    EXPECT_FALSE(bad.init(32, 40, 0, 64, 56, 8, 0));    // no slots
    EXPECT_FALSE(bad.init(32, 40, 8, 64, 16, 8, 0));    // header too small for the packet record
    EXPECT_FALSE(bad.init(32, 36, 8, 64, 56, 8, 0));    // slot smaller than header + item
    EXPECT_FALSE(bad.init(32, 40, 8, 64, 56, 0, 0));    // no room for the packet back pointer
    EXPECT_FALSE(bad.isInitialised());
}

TEST(AtomicRegularAllocator, SlotSizesFollowTheHeaderAndAlignment)
{
    struct Case {
        size_t item;
        uint32_t flags;
        size_t slot;
    };
    const Case cases[] = {{64, 0, 72}, {64, 4, 96}, {1, 0, 16}, {0, 0, 8}, {33, 0, 48}, {1, 4, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ZT::GP::Atomic::RegularAllocator a(c.item, 4, 4, c.flags);
        EXPECT_EQ(a.getSlotSize(), c.slot);
        EXPECT_EQ(a.getItemOffset(), c.flags != 0 ? 32u : 8u);
    }

    ZT::GP::Atomic::RegularAllocator aligned(64, 10, 10, 4);
    std::vector<void*> items;
    for (int i = 0; i < 35; ++i) {
        items.push_back(aligned.allocate());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(items.back()) % 32, 0u);
    }
    for (void* p : items)
        aligned.deallocate(p);
}

TEST(AtomicRegularAllocator, GrowsByTheInitialCountWhenGrowCountIsZero)
{
    ZT::GP::Atomic::RegularAllocator a(16, 5, 0);
    EXPECT_EQ(a.getGrowCount(), 5u);
    std::vector<void*> items;
    for (int i = 0; i < 11; ++i)
        items.push_back(a.allocate());
    EXPECT_EQ(a.getPacketCount(), 3u);
    EXPECT_EQ(std::set<void*>(items.begin(), items.end()).size(), items.size());
    for (void* p : items)
        a.deallocate(p);
    a.deallocate(nullptr);
    EXPECT_FALSE(a.allocNewPacket(0));
}

// Several threads take and return items at once; each writes its own mark into every item it
// holds and checks it before returning it. A slot handed to two threads at once (the ABA fault
// of an untagged free list) shows as a foreign mark or a duplicate.
TEST(AtomicRegularAllocator, ChainReturnsEveryItemInOneCallAndLeavesItemsIntact)
{
    ZT::GP::Atomic::RegularAllocator pool(32, 8, 8);
    void* items[8];
    for (void*& p : items)
        p = pool.allocate();
    // The chain runs through the items' own memory, as an event list does.
    for (int i = 0; i < 8; ++i)
        *static_cast<void**>(items[i]) = i + 1 < 8 ? items[i + 1] : nullptr;
    int visited = 0;
    pool.deallocateChain(items[0], [&](void* item) {
        ++visited;
        return *static_cast<void**>(item);
    });
    EXPECT_EQ(visited, 8);
    pool.deallocateChain(nullptr, [](void*) -> void* { return nullptr; });  // nothing to return
    std::set<void*> again;
    for (int i = 0; i < 8; ++i)
        again.insert(pool.allocate());
    EXPECT_EQ(again, std::set<void*>(std::begin(items), std::end(items)));
    EXPECT_EQ(pool.getPacketCount(), 1u);  // all eight came back: no growth
}

TEST(AtomicRegularAllocator, ConcurrentAllocateAndFreeStaysConsistent)
{
    // More threads than cores and a small pool keep the free-list head hot, so threads are
    // preempted between reading the head and swapping it.
    constexpr int kThreads = 12;
    constexpr int kRounds = 60000;
    constexpr int kHeld = 3;
    ZT::GP::Atomic::RegularAllocator pool(64, 4, 4);
    std::atomic<int> clashes{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const uint64_t mark = 0x1000 + static_cast<uint64_t>(t);
            void* held[kHeld] = {};
            for (int r = 0; r < kRounds; ++r) {
                const int i = r % kHeld;
                if (held[i] != nullptr) {
                    auto* words = static_cast<volatile uint64_t*>(held[i]);
                    for (int w = 0; w < 8; ++w)
                        if (words[w] != mark + static_cast<uint64_t>(w))
                            clashes.fetch_add(1);
                    pool.deallocate(held[i]);
                    held[i] = nullptr;
                }
                if ((r / kHeld) % 5 != 4) {  // vary how many items each thread holds
                    void* p = pool.allocate();
                    if (p == nullptr) {
                        failures.fetch_add(1);
                        continue;
                    }
                    auto* words = static_cast<volatile uint64_t*>(p);
                    for (int w = 0; w < 8; ++w)
                        words[w] = mark + static_cast<uint64_t>(w);
                    held[i] = p;
                }
            }
            for (void* p : held)
                pool.deallocate(p);
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(failures.load(), 0);

    // Every slot ever made is free again exactly once.
    const size_t slots = pool.getPacketCount() * 4;
    std::set<void*> all;
    for (size_t i = 0; i < slots; ++i)
        all.insert(pool.allocate());
    EXPECT_EQ(all.size(), slots);
    EXPECT_EQ(pool.getPacketCount() * 4, slots);  // no packet was needed for them
    for (void* p : all)
        pool.deallocate(p);
}

// Chains taken in one swap while other threads take and return single items: every item of a
// chain is held by its taker alone (its marks survive), a chain is cut where its taker asked,
// and returning part of it as a list with the untouched rest appended loses nothing.
TEST(AtomicRegularAllocator, ChainsTakenBesideSingleItemsStayConsistent)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 30000;
    constexpr size_t kMaxChain = 6;
    ZT::GP::Atomic::RegularAllocator pool(64, 64, 64);
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const uint64_t mark = 0x2000 + static_cast<uint64_t>(t);
            for (int r = 0; r < kRounds; ++r) {
                if (t % 2 == 0) {  // single items
                    void* p = pool.allocate();
                    if (p == nullptr)
                        continue;
                    auto* words = static_cast<volatile uint64_t*>(p);
                    words[1] = mark;
                    if (words[1] != mark)
                        clashes.fetch_add(1);
                    pool.deallocate(p);
                    continue;
                }
                const size_t want = 1 + static_cast<size_t>(r) % kMaxChain;
                size_t taken = 0;
                void* last = nullptr;
                void* first = pool.allocateChain(want, taken, last);
                if (first == nullptr)
                    continue;
                if (taken == 0 || taken > want)
                    clashes.fetch_add(1);
                void* items[kMaxChain] = {};
                for (size_t i = 0; i < taken; ++i) {
                    items[i] = i == 0 ? first : pool.chainNext(items[i - 1]);
                    static_cast<volatile uint64_t*>(items[i])[1] = mark;
                }
                if (items[taken - 1] != last)
                    clashes.fetch_add(1);
                for (size_t i = 0; i < taken; ++i)
                    if (static_cast<volatile uint64_t*>(items[i])[1] != mark)
                        clashes.fetch_add(1);
                // The first `used` go back as a list through their own memory, the rest as the
                // chain they still form.
                const size_t used = static_cast<size_t>(r) % (taken + 1);
                for (size_t i = 0; i < used; ++i)
                    *static_cast<void**>(items[i]) = i + 1 < used ? items[i + 1] : nullptr;
                pool.deallocateChain(
                    used ? items[0] : nullptr, [](void* item) { return *static_cast<void**>(item); },
                    used < taken ? items[used] : nullptr, used < taken ? last : nullptr);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(clashes.load(), 0);
    const size_t slots = pool.getPacketCount() * 64;
    size_t taken = 0;
    void* last = nullptr;
    std::set<void*> all;
    void* p = pool.allocateChain(slots, taken, last);
    for (size_t i = 0; i < taken; ++i, p = i < taken ? pool.chainNext(p) : nullptr)
        all.insert(p);
    EXPECT_EQ(taken, slots);
    EXPECT_EQ(all.size(), slots);
    EXPECT_EQ(pool.allocateChain(1, taken, last), nullptr);  // empty: a chain never grows the pool
    EXPECT_EQ(taken, 0u);
}
