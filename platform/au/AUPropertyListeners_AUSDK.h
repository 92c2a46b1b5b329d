#pragma once
// The property listeners of one unit. Host threads add and remove them at any time; any thread
// tells them (the audio thread among them), without a lock, a wait or an allocation.
//
// The slots sit in blocks that never move and go only with the table. A slot's tenure is one
// listener's: from its addition until its removal and the end of every call of it that began
// before. Only then is the slot free again, so a call of a removed listener still running never
// counts as a call of the next one; an addition meanwhile takes another free slot (or a new
// block) instead of waiting. A host that adds and removes listeners for ever keeps the table as
// large as the most listeners it held, or still called, at once.
//
// A removal returns once no other thread is inside a call of a listener it removed: hosts free a
// listener's data right after. It waits for nothing else, whichever removal of the listener began
// first: a call this thread is making is not waited for (a listener that removes itself, or
// another, while it is told), and a removal made from inside a call of the listener it removes
// does not wait for the calls of other threads that remove it from inside their own call (a
// self-removing listener told on two threads at once). Nothing here takes the unit's lock, so a
// listener on another thread that calls into the unit while a removal waits for it ends. A
// listener whose call waits for the very thread that removes it cannot be served: that removal
// waits for the call, the price of "no call after the removal returned".
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "AUComponent_COREAUDIO.h"

class AUPropertyListeners {
public:
    static constexpr size_t kSlotsPerBlock = 16;
    // Yields a removal makes while it waits for a call, before it sleeps until the call ends.
    static constexpr int kSpinsBeforeSleep = 64;

    AUPropertyListeners() = default;
    ~AUPropertyListeners();
    AUPropertyListeners(const AUPropertyListeners&) = delete;
    AUPropertyListeners& operator=(const AUPropertyListeners&) = delete;

    // Any host thread but the audio thread (a full table grows by a block). A listener added
    // twice is told twice. Never waits for a call.
    void add(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
    // Any host thread: every listener of the property with the procedure (and the data, when
    // matched); returns once no other thread is inside a call of any of them (but the calls the
    // class note exempts).
    void remove(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData, bool matchUserData);
    // Any thread: the listeners of the property, in the order of their slots. A listener added
    // meanwhile may or may not be told; one removed before its turn is not.
    void notify(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // The listeners registered now (for tests and traces).
    size_t count() const;
    // The slots the table holds, free or not.
    size_t capacity() const;

private:
    // A slot's word, changed only as a whole: its state, the calls of its listener in progress,
    // how many of those are made by threads removing it from inside that call, and a generation
    // that grows at each fill, so that a word read twice with one generation means the slot's
    // fields were not written in between.
    struct Word {
        static constexpr uint64_t kStateBits = 2, kCountBits = 16;
        static constexpr uint64_t kCallsShift = kStateBits, kExemptShift = kCallsShift + kCountBits,
                                  kGenerationShift = kExemptShift + kCountBits;
        static constexpr uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
        enum : uint64_t { eFree = 0, eFilling = 1, eLive = 2, eRemoved = 3, eStateMask = 3 };
        static uint64_t state(uint64_t w) { return w & eStateMask; }
        static uint64_t calls(uint64_t w) { return (w >> kCallsShift) & kCountMask; }
        static uint64_t exempt(uint64_t w) { return (w >> kExemptShift) & kCountMask; }
        static uint64_t generation(uint64_t w) { return w >> kGenerationShift; }
        static uint64_t withState(uint64_t w, uint64_t s) { return (w & ~uint64_t(eStateMask)) | s; }
        static constexpr uint64_t kOneCall = uint64_t(1) << kCallsShift, kOneExempt = uint64_t(1) << kExemptShift;
    };
    struct Slot {
        std::atomic<uint64_t> word{Word::eFree};
        std::atomic<AudioUnitPropertyID> id{0};
        std::atomic<AudioUnitPropertyListenerProc> proc{nullptr};
        std::atomic<void*> userData{nullptr};
    };
    struct Block {
        Slot slots[kSlotsPerBlock];
        std::atomic<Block*> next{nullptr};
    };
    // Calls the slot's listener when it is live for the property; counted in for the call.
    static void tell(Slot& slot, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // The slot's listener matches: ends its tenure's listing (when no other removal did) and
    // waits for the calls this removal must outlast.
    static void removeFrom(Slot& slot, uint64_t word);
    template <class F>
    void forEachSlot(F&& f) const;

    Block m_first;
    std::mutex m_addLock;  // adders take turns; removal and notification never take it
};
