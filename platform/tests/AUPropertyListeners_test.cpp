// A unit's property listeners under threads that add, remove and notify at once: no listener is
// called once its removal has returned on another thread, a listener may remove itself or
// another while it is told, and freed slots are taken again.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "AUPropertyListeners_AUSDK.h"

namespace {

constexpr AudioUnitPropertyID kProp = 36;

// A listener's data as a host keeps it: marked retired at once after its removal returned.
struct Data {
    std::atomic<bool> retired{false};
    std::atomic<int> calls{0};
};
std::atomic<int> g_lateCalls{0};

void countingProc(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
    auto* d = static_cast<Data*>(refCon);
    if (d->retired.load()) ++g_lateCalls;
    ++d->calls;
}

}  // namespace

// Two threads notify without pause while two others add a listener, let it be told and remove
// it, over and over, each freeing the listener's data right after the removal. None is called
// after its removal, every one is told while it is registered, and the table stays as large as
// the most listeners held at once.
TEST(AUPropertyListeners, NoListenerIsCalledAfterItsRemovalReturnsWhileOthersNotify) {
    AUPropertyListeners listeners;
    std::atomic<bool> done{false};
    std::vector<std::thread> notifiers;
    for (int i = 0; i < 2; ++i)
        notifiers.emplace_back([&] {
            while (!done) listeners.notify(nullptr, kProp, 0, 0);
        });
    g_lateCalls = 0;
    std::atomic<int> toldWhileRegistered{0};
    std::vector<std::thread> hosts;
    for (int h = 0; h < 2; ++h)
        hosts.emplace_back([&] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (std::chrono::steady_clock::now() < end) {
                auto d = std::make_unique<Data>();
                listeners.add(kProp, &countingProc, d.get());
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (d->calls == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
                toldWhileRegistered += d->calls > 0;
                listeners.remove(kProp, &countingProc, d.get(), true);
                d->retired = true;
                d.reset();  // freed: a call now is a use after free
            }
        });
    for (std::thread& t : hosts) t.join();
    done = true;
    for (std::thread& t : notifiers) t.join();
    EXPECT_EQ(g_lateCalls, 0);
    EXPECT_GT(toldWhileRegistered, 0);
    EXPECT_EQ(listeners.count(), 0u);
    EXPECT_EQ(listeners.capacity(), AUPropertyListeners::kSlotsPerBlock);
}

// A listener removes, while it is told: itself, an earlier one, a later one, or every listener of
// the procedure. It is not waited for, the later one is not told, and the others are told once.
TEST(AUPropertyListeners, AListenerRemovingItselfOrAnotherWhileToldIsNotWaitedFor) {
    struct Slot;
    struct Case {
        const char* what;
        int remover, removed;  // removed -1: every listener of the procedure
        std::array<int, 4> told;
    };
    static AUPropertyListeners* s_pListeners;
    static const Case* s_pCase;
    struct Slot {
        int index;
        int calls = 0;
        Slot* all;
        static void proc(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
            auto* s = static_cast<Slot*>(refCon);
            ++s->calls;
            if (s->index != s_pCase->remover) return;
            if (s_pCase->removed < 0) s_pListeners->remove(id, &proc, nullptr, false);
            else s_pListeners->remove(id, &proc, &s->all[s_pCase->removed], true);
        }
    };
    const Case cases[] = {
        {"itself", 1, 1, {1, 1, 1, 1}},
        {"an earlier one", 2, 0, {1, 1, 1, 1}},
        {"a later one", 1, 3, {1, 1, 1, 0}},
        {"every one", 1, -1, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AUPropertyListeners listeners;
        s_pListeners = &listeners;
        s_pCase = &c;
        Slot slots[4];
        for (int i = 0; i < 4; ++i) {
            slots[i].index = i;
            slots[i].all = slots;
            listeners.add(kProp, &Slot::proc, &slots[i]);
        }
        // Told on a thread of its own, so that a wait for its own call would hang the test
        // only there.
        std::atomic<bool> told{false};
        std::thread notifier([&] {
            listeners.notify(nullptr, kProp, 0, 0);
            told = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!told && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        ASSERT_TRUE(told) << "the removal waited for the call it was made from";
        notifier.join();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(slots[i].calls, c.told[size_t(i)]) << i;
    }
}

// A removal on one thread waits while another thread is inside the listener's call, and returns
// once that call has ended.
TEST(AUPropertyListeners, RemovalWaitsForACallInProgressOnAnotherThread) {
    static std::atomic<bool> s_inside{false}, s_leave{false};
    struct Held {
        static void proc(void*, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
            s_inside = true;
            while (!s_leave) std::this_thread::yield();
        }
    };
    AUPropertyListeners listeners;
    listeners.add(kProp, &Held::proc, nullptr);
    std::thread notifier([&] { listeners.notify(nullptr, kProp, 0, 0); });
    while (!s_inside) std::this_thread::yield();
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        listeners.remove(kProp, &Held::proc, nullptr, false);
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed) << "the removal returned while the listener was still being called";
    s_leave = true;
    notifier.join();
    remover.join();
    EXPECT_TRUE(removed);
    EXPECT_EQ(listeners.count(), 0u);
}
