// A unit's property listeners under threads that add, remove and notify at once: no listener is
// called once its removal has returned on another thread, a listener may remove itself or
// another while it is told, removals of one listener never wait for each other, a removal waits
// for no call of a slot's earlier listener, and freed slots are taken again.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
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
    s_inside = false, s_leave = false;  // a repeated run starts afresh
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

namespace {
double threadCpuMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
}  // namespace

// A removal that waits 300 ms for a call on another thread sleeps through it instead of spinning
// (a remover at real-time priority would starve the call it waits for on the same core), and
// still returns once the call has ended: its thread's CPU time stays far below the wait.
TEST(AUPropertyListeners, ARemovalWaitingForALongCallSleepsAndWakesAtItsEnd) {
    static std::atomic<bool> s_inside{false}, s_leave{false};
    struct Held {
        static void proc(void*, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
            s_inside = true;
            while (!s_leave) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    s_inside = false, s_leave = false;
    AUPropertyListeners listeners;
    listeners.add(kProp, &Held::proc, nullptr);
    std::thread notifier([&] { listeners.notify(nullptr, kProp, 0, 0); });
    while (!s_inside) std::this_thread::yield();
    std::atomic<bool> removed{false};
    double cpu = 0;
    std::thread remover([&] {
        const double t0 = threadCpuMilliseconds();
        listeners.remove(kProp, &Held::proc, nullptr, false);
        cpu = threadCpuMilliseconds() - t0;
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(removed);
    s_leave = true;
    const auto left = std::chrono::steady_clock::now();
    notifier.join();
    while (!removed && std::chrono::steady_clock::now() - left < std::chrono::seconds(5)) std::this_thread::yield();
    EXPECT_TRUE(removed) << "the sleeping removal was not woken by the call's end";
    remover.join();
    EXPECT_LT(cpu, 30.0) << "the removal spun through the call: " << cpu << " ms of CPU in 300 ms";
}

namespace {

// Waits (yielding) until the condition holds, for at most 5 s; false when it never did.
template <class F>
bool eventually(F&& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
        if (std::chrono::steady_clock::now() >= until) return false;
        else std::this_thread::yield();
    return true;
}

// Runs `scenario` in a process of its own, as a death test: it passes when the scenario returns
// an empty fault within 20 s; a hang ends the process with a fault instead of hanging the test.
void runWithoutHanging(const std::function<std::string()>& scenario) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(20));
                std::fprintf(stderr, "FAULT a thread hung\n");
                std::_Exit(2);
            }).detach();
            const std::string fault = scenario();
            if (!fault.empty()) std::fprintf(stderr, "FAULT %s\n", fault.c_str());
            std::_Exit(fault.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace

// One listener removed at once by removals made inside its calls (a listener told on a worker
// removes itself) and from outside them (a view closing on the main thread), in either order,
// and told on one thread or two. No removal waits for another, so nothing hangs (two removals
// once waited for each other for ever); the removal from outside returns only after every call
// of the listener ended, so its host may free the data then; and the table is empty after.
TEST(AUPropertyListeners, ConcurrentRemovalsOfOneListenerFromInsideAndOutsideItsCallsNeverHang) {
    struct Case {
        const char* what;
        int notifiers;         // threads inside a call of the listener, each removing it
        bool outside;          // the main thread removes it too
        bool outsideFirst;     // else the outside removal begins once the calls removed it
    };
    const Case cases[] = {
        {"inside on a worker after the main thread began", 1, true, true},
        {"inside on a worker, then the main thread", 1, true, false},
        {"inside on two workers", 2, false, false},
        {"inside on two workers and the main thread", 2, true, false},
        {"inside on two workers after the main thread began", 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runWithoutHanging([&c]() -> std::string {
            static const Case* s_pCase;
            static AUPropertyListeners* s_pListeners;
            static std::atomic<int> s_inside{0}, s_removedItself{0}, s_ended{0};
            static std::atomic<bool> s_missed{false};
            struct Told {
                static void proc(void*, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
                    ++s_inside;
                    // Every notifier inside before any removes, and the outside removal under way
                    // (the listener no longer registered) when the case asks for it.
                    s_missed = s_missed || !eventually([] { return s_inside >= s_pCase->notifiers; });
                    if (s_pCase->outsideFirst)
                        s_missed = s_missed || !eventually([] { return s_pListeners->count() == 0; });
                    s_pListeners->remove(id, &proc, nullptr, false);
                    ++s_removedItself;
                    // Lingers a little after its own removal: an outside removal that did not
                    // wait for this call would return meanwhile.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ++s_ended;
                }
            };
            AUPropertyListeners listeners;
            s_pCase = &c;
            s_pListeners = &listeners;
            listeners.add(kProp, &Told::proc, nullptr);
            std::vector<std::thread> notifiers;
            for (int i = 0; i < c.notifiers; ++i) notifiers.emplace_back([&] { listeners.notify(nullptr, kProp, 0, 0); });
            std::string fault;
            if (c.outside) {
                const bool told = c.outsideFirst ? eventually([&] { return s_inside >= c.notifiers; })
                                                 : eventually([&] { return s_removedItself >= c.notifiers; });
                if (!told) fault = "the listener was not told";
                listeners.remove(kProp, &Told::proc, nullptr, false);
                if (s_ended != c.notifiers && fault.empty())
                    fault = "the outside removal returned while " + std::to_string(c.notifiers - s_ended) + " calls ran";
            }
            for (std::thread& t : notifiers) t.join();
            if (s_missed && fault.empty()) fault = "a call did not see the others in time";
            if (listeners.count() != 0 && fault.empty()) fault = "the listener is still registered";
            return fault;
        });
    }
}

// A listener told on a worker removes itself and, still inside its call, waits for the main
// thread, which adds another listener and removes it. That removal waits for nothing (it once
// waited for the earlier listener's call, which had given up the slot the new one took, for
// ever here); the earlier listener is told no more, and its slot is taken again once its call
// ended, so the table does not grow.
TEST(AUPropertyListeners, ARemovalWaitsOnlyForItsOwnListenersCallsWhateverASlotsEarlierListenerDoes) {
    runWithoutHanging([]() -> std::string {
        static AUPropertyListeners* s_pListeners;
        static std::atomic<bool> s_removedItself{false}, s_otherRemoved{false}, s_otherInTime{false};
        static std::atomic<int> s_calls{0};
        struct Earlier {
            static void proc(void*, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
                ++s_calls;
                s_pListeners->remove(id, &proc, nullptr, false);
                s_removedItself = true;
                s_otherInTime = eventually([] { return s_otherRemoved.load(); });
            }
        };
        AUPropertyListeners listeners;
        s_pListeners = &listeners;
        Data other;
        listeners.add(kProp, &Earlier::proc, nullptr);
        std::thread worker([&] { listeners.notify(nullptr, kProp, 0, 0); });
        std::string fault;
        if (!eventually([] { return s_removedItself.load(); })) fault = "the earlier listener was not told";
        listeners.add(kProp, &countingProc, &other);
        listeners.remove(kProp, &countingProc, &other, true);
        s_otherRemoved = true;
        worker.join();
        if (!s_otherInTime && fault.empty()) fault = "the other listener's removal waited for the earlier one's call";
        listeners.notify(nullptr, kProp, 0, 0);
        if (s_calls != 1 && fault.empty()) fault = "the earlier listener was told after its removal";
        for (size_t i = 0; i < 4 * AUPropertyListeners::kSlotsPerBlock; ++i) {
            listeners.add(kProp, &countingProc, &other);
            listeners.remove(kProp, &countingProc, &other, true);
        }
        if (listeners.capacity() != AUPropertyListeners::kSlotsPerBlock && fault.empty())
            fault = "the table grew to " + std::to_string(listeners.capacity()) + " slots";
        return fault;
    });
}
