#pragma once
// The property listeners of one unit. Host threads add and remove them at any time; any thread
// tells them (the audio thread among them), without a lock, a wait or an allocation.
//
// The slots sit in blocks that never move and go only with the table; a removed listener's slot
// is taken by the next one added, so a host that adds and removes listeners for ever keeps the
// table as large as the most listeners it held at once. Each slot carries a state word (a
// generation and free, filling, live or removing) and a count of the calls in progress.
//
// A removal returns once no other thread is inside a call of a listener it removed: hosts free a
// listener's data right after. A call this thread is making is not waited for (a listener that
// removes itself, or another, while it is told). Nothing here takes the unit's lock, so a
// listener on another thread that calls into the unit while a removal waits for it ends.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "AUComponent_COREAUDIO.h"

class AUPropertyListeners {
public:
    static constexpr size_t kSlotsPerBlock = 16;

    AUPropertyListeners() = default;
    ~AUPropertyListeners();
    AUPropertyListeners(const AUPropertyListeners&) = delete;
    AUPropertyListeners& operator=(const AUPropertyListeners&) = delete;

    // Any host thread but the audio thread (a full table grows by a block). A listener added
    // twice is told twice.
    void add(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
    // Any host thread: every listener of the property with the procedure (and the data, when
    // matched); returns once no other thread is inside a call of any of them.
    void remove(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData, bool matchUserData);
    // Any thread: the listeners of the property, in the order of their slots. A listener added
    // meanwhile may or may not be told; one removed before its turn is not.
    void notify(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // The listeners registered now (for tests and traces).
    size_t count() const;
    // The slots the table holds, free or not.
    size_t capacity() const;

private:
    // The state word: generation << 2 | state. The generation grows at each fill, so a word read
    // twice unchanged means the slot's fields were not written in between.
    enum : uint64_t { eFree = 0, eFilling = 1, eLive = 2, eRemoving = 3, eStateMask = 3 };
    struct Slot {
        std::atomic<uint64_t> word{eFree};
        std::atomic<uint32_t> calls{0};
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
    // The slot was set removing by this thread: waits for the other threads' calls, frees it.
    static void retire(Slot& slot);
    template <class F>
    void forEachSlot(F&& f) const;

    Block m_first;
    std::mutex m_addLock;  // adders take turns; removal and notification never take it
};
