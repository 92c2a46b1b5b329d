#include "AUPropertyListeners_AUSDK.h"

#include <thread>

namespace {

// The listener calls this thread is inside, innermost first: a removal does not wait for them.
struct Calling {
    const void* slot;
    const Calling* outer;
};
thread_local const Calling* t_pCalling = nullptr;

// A slot stays in one tenure while a call of it runs, so this counts calls of that tenure only.
uint64_t callsOnThisThread(const void* slot) {
    uint64_t n = 0;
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
    for (const Block* b = &m_first; b; b = b->next.load())
        for (const Slot& s : b->slots) f(const_cast<Slot&>(s));
}

void AUPropertyListeners::add(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData) {
    const std::lock_guard<std::mutex> guard(m_addLock);
    // Only a free slot is taken: one whose listener was removed but is still being called is not.
    const auto claim = [](Slot& s) {
        uint64_t w = s.word.load();
        if (Word::state(w) != Word::eFree) return false;
        return s.word.compare_exchange_strong(w, (Word::generation(w) + 1) << Word::kGenerationShift | Word::eFilling);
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
        last->next.store(block);
    }
    // A filling slot's word is changed by its filler alone.
    slot->id.store(id);
    slot->proc.store(proc);
    slot->userData.store(userData);
    slot->word.store(Word::withState(slot->word.load(), Word::eLive));
}

void AUPropertyListeners::remove(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                 bool matchUserData) {
    forEachSlot([&](Slot& s) {
        for (;;) {
            const uint64_t w = s.word.load();
            const uint64_t state = Word::state(w);
            if (state != Word::eLive && state != Word::eRemoved) return;
            // The fields change only while a slot fills, which takes a new generation.
            const bool match = s.id.load() == id && s.proc.load() == proc &&
                               (!matchUserData || s.userData.load() == userData);
            if (Word::generation(s.word.load()) != Word::generation(w)) continue;
            if (match) removeFrom(s, w);
            return;
        }
    });
}

void AUPropertyListeners::removeFrom(Slot& slot, uint64_t seen) {
    const uint64_t generation = Word::generation(seen);
    const uint64_t own = callsOnThisThread(&slot);
    const auto ended = [generation](uint64_t w) {
        return Word::generation(w) != generation || Word::state(w) == Word::eFree;
    };
    // Listed no more (another removal may have done it), and this thread's calls, if any, exempt
    // from the waits of the other removals made from inside a call.
    uint64_t w = slot.word.load();
    for (;;) {
        if (ended(w)) return;  // every call of the tenure has ended
        uint64_t next = Word::withState(w, Word::eRemoved) + own * Word::kOneExempt;
        if (Word::calls(next) == 0) next = Word::withState(next, Word::eFree);
        if (slot.word.compare_exchange_weak(w, next)) {
            w = next;
            break;
        }
    }
    // Other removals waiting from inside their calls wait for fewer calls now.
    if (own) slot.word.notify_all();
    // No call of the tenure begins now. A removal from outside waits for every call; one from
    // inside a call of the listener only for the calls of threads that are not removing it from
    // inside theirs (which wait for nobody but such calls, and end once their removal returns).
    const auto waitedFor = [own](uint64_t word) { return Word::calls(word) - (own ? Word::exempt(word) : 0); };
    // A call usually ends within a few yields; past them, sleep until the word changes, so that a
    // remover at real-time priority does not starve the call it waits for on the same core.
    for (int spins = 0; !ended(w) && waitedFor(w) != 0; ++spins) {
        if (spins < kSpinsBeforeSleep) std::this_thread::yield();
        else slot.word.wait(w);
        w = slot.word.load();
    }
    // This thread's own calls keep the slot in its tenure until now.
    if (own) {
        slot.word.fetch_sub(own * Word::kOneExempt);
        slot.word.notify_all();
    }
}

void AUPropertyListeners::tell(Slot& slot, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                               AudioUnitElement element) {
    uint64_t w = slot.word.load();
    do {
        if (Word::state(w) != Word::eLive || Word::calls(w) == Word::kCountMask) return;
    } while (!slot.word.compare_exchange_weak(w, w + Word::kOneCall));
    // Counted in while live: the slot keeps its tenure, and its fields, until this call ends. The
    // last call of a removed listener frees its slot.
    struct CountedIn {
        Slot& slot;
        Calling calling;
        explicit CountedIn(Slot& s) : slot(s), calling{&s, t_pCalling} { t_pCalling = &calling; }
        ~CountedIn() {
            t_pCalling = calling.outer;
            uint64_t v = slot.word.load();
            for (;;) {
                uint64_t next = v - Word::kOneCall;
                if (Word::state(next) == Word::eRemoved && Word::calls(next) == 0) next = Word::withState(next, Word::eFree);
                if (slot.word.compare_exchange_weak(v, next)) break;
            }
            // Only a removed listener's removal may sleep on the word: a live one's call wakes nobody.
            if (Word::state(v) != Word::eLive) slot.word.notify_all();
        }
    } const counted(slot);
    if (slot.id.load() != id) return;
    slot.proc.load()(slot.userData.load(), unit, id, scope, element);
}

void AUPropertyListeners::notify(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element) {
    forEachSlot([&](Slot& s) {
        if (Word::state(s.word.load()) == Word::eLive && s.id.load() == id) tell(s, unit, id, scope, element);
    });
}

size_t AUPropertyListeners::count() const {
    size_t n = 0;
    forEachSlot([&](Slot& s) { n += Word::state(s.word.load()) == Word::eLive; });
    return n;
}

size_t AUPropertyListeners::capacity() const {
    size_t n = 0;
    for (const Block* b = &m_first; b; b = b->next.load()) n += kSlotsPerBlock;
    return n;
}
