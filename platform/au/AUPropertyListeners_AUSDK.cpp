#include "AUPropertyListeners_AUSDK.h"

#include <thread>

namespace {

// The listener calls this thread is inside, innermost first: a removal does not wait for them.
struct Calling {
    const void* slot;
    const Calling* outer;
};
thread_local const Calling* t_pCalling = nullptr;

uint32_t callsOnThisThread(const void* slot) {
    uint32_t n = 0;
    for (const Calling* c = t_pCalling; c; c = c->outer)
        if (c->slot == slot) ++n;
    return n;
}

}  // namespace

AUPropertyListeners::~AUPropertyListeners() {
    for (Block* b = m_first.next.load(); b;) {
        Block* next = b->next.load();
        delete b;
        b = next;
    }
}

template <class F>
void AUPropertyListeners::forEachSlot(F&& f) const {
    for (const Block* b = &m_first; b; b = b->next.load(std::memory_order_acquire))
        for (const Slot& s : b->slots) f(const_cast<Slot&>(s));
}

void AUPropertyListeners::add(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData) {
    const std::lock_guard<std::mutex> guard(m_addLock);
    const auto claim = [](Slot& s) {
        uint64_t w = s.word.load();
        if ((w & eStateMask) != eFree) return false;
        return s.word.compare_exchange_strong(w, ((w >> 2) + 1) << 2 | eFilling);
    };
    Slot* slot = nullptr;
    Block* last = &m_first;
    for (Block* b = &m_first; b && !slot; b = b->next.load()) {
        last = b;
        for (Slot& s : b->slots)
            if (claim(s)) {
                slot = &s;
                break;
            }
    }
    if (!slot) {
        auto* block = new Block();
        slot = &block->slots[0];
        claim(*slot);
        last->next.store(block, std::memory_order_release);
    }
    slot->id.store(id, std::memory_order_relaxed);
    slot->proc.store(proc, std::memory_order_relaxed);
    slot->userData.store(userData, std::memory_order_relaxed);
    const uint64_t w = slot->word.load();
    slot->word.store((w & ~uint64_t(eStateMask)) | eLive, std::memory_order_release);
}

void AUPropertyListeners::remove(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                 bool matchUserData) {
    forEachSlot([&](Slot& s) {
        for (;;) {
            uint64_t w = s.word.load();
            const uint64_t state = w & eStateMask;
            if (state != eLive && state != eRemoving) return;
            // The fields change only while a slot fills, which takes a new generation.
            const bool match = s.id.load(std::memory_order_relaxed) == id &&
                               s.proc.load(std::memory_order_relaxed) == proc &&
                               (!matchUserData || s.userData.load(std::memory_order_relaxed) == userData);
            if (s.word.load() != w) continue;
            if (!match) return;
            if (state == eRemoving) {
                // Another thread removes the same listener: this removal too returns only once
                // it is gone.
                while (s.word.load() == w) std::this_thread::yield();
                return;
            }
            if (s.word.compare_exchange_strong(w, (w & ~uint64_t(eStateMask)) | eRemoving)) {
                retire(s);
                return;
            }
        }
    });
}

void AUPropertyListeners::retire(Slot& slot) {
    // Counting in comes before the state is read on a call, and the state changed before the
    // count is read here: a call that saw the listener live is counted by now.
    const uint32_t own = callsOnThisThread(&slot);
    while (slot.calls.load() > own) std::this_thread::yield();
    const uint64_t w = slot.word.load();
    slot.word.store((w & ~uint64_t(eStateMask)) | eFree, std::memory_order_release);
}

void AUPropertyListeners::tell(Slot& slot, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                               AudioUnitElement element) {
    struct CountedIn {
        Slot& slot;
        Calling calling;
        explicit CountedIn(Slot& s) : slot(s), calling{&s, t_pCalling} {
            slot.calls.fetch_add(1);
            t_pCalling = &calling;
        }
        ~CountedIn() {
            t_pCalling = calling.outer;
            slot.calls.fetch_sub(1);
        }
    } const counted(slot);
    if ((slot.word.load() & eStateMask) != eLive) return;
    // Live and counted in: the fields stay as they are until this call ends.
    if (slot.id.load(std::memory_order_relaxed) != id) return;
    const AudioUnitPropertyListenerProc proc = slot.proc.load(std::memory_order_relaxed);
    void* const userData = slot.userData.load(std::memory_order_relaxed);
    proc(userData, unit, id, scope, element);
}

void AUPropertyListeners::notify(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element) {
    forEachSlot([&](Slot& s) {
        if ((s.word.load(std::memory_order_acquire) & eStateMask) == eLive && s.id.load(std::memory_order_relaxed) == id)
            tell(s, unit, id, scope, element);
    });
}

size_t AUPropertyListeners::count() const {
    size_t n = 0;
    forEachSlot([&](Slot& s) { n += (s.word.load() & eStateMask) == eLive; });
    return n;
}

size_t AUPropertyListeners::capacity() const {
    size_t n = 0;
    for (const Block* b = &m_first; b; b = b->next.load(std::memory_order_acquire)) n += kSlotsPerBlock;
    return n;
}
