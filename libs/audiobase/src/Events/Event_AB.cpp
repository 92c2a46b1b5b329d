/*
 * Converts musical time, builds events and moves their packets between a shared pool and the
 * sorted list of one block. The pool counts a slot before it takes a packet, which keeps callers
 * within the capacity that exists. A buffer draws packets from the pool in batches, links each new
 * event by frame, also accepts events that other threads pushed on a stack, and hands everything
 * back in clear. The reservation chain and the event list are separate links over the same
 * packets, and clear chooses which one to follow.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "BeatTickTime_AB.h"
#include "EventBuffer_AB.h"
#include "EventPool_AB.h"
#include "Event_AB.h"
#include "InterfaceBase_AB.h"

namespace ZT::AB {

// ---- musical time ----

BeatTickTime BeatTickTime::fromQuarterNotes(double q) {
    BeatTickTime t;
    // Keeps q as given, even where beats and ticks are clamped, or set to 0 for NaN.
    t.m_dPosition = q;
    if (!(q < double(kMaxBeats))) {  // NaN too
        t.m_iBeats = q >= double(kMaxBeats) ? kMaxBeats : 0;
        return t;
    }
    if (q <= -double(kMaxBeats)) {
        t.m_iBeats = -kMaxBeats;
        return t;
    }
    // Truncation leaves negative ticks for a negative q, and the second loop borrows a beat: -0.25
    // gives 0 beats and -60000 ticks, then -1 beat and 180000 ticks. The first loop carries when
    // rounding reaches 240000.
    int64_t beats = int64_t(q);  // toward zero
    int64_t ticks = std::llround((q - double(beats)) * kTicksPerBeat);
    while (ticks >= int64_t(kTicksPerBeat)) ticks -= kTicksPerBeat, ++beats;
    while (ticks < 0) ticks += kTicksPerBeat, --beats;
    t.m_iBeats = int32_t(std::min<int64_t>(beats, kMaxBeats));
    t.m_iTicks = uint32_t(ticks);
    return t;
}

BeatTickTime BeatTickTime::operator-(const BeatTickTime& o) const {
    BeatTickTime r;
    // Ticks on both sides have to be in 0..239999 for one borrow to be enough: 3 beats less 1 beat
    // and 60000 ticks is 1 beat and 180000 ticks.
    r.m_iBeats = m_iBeats - o.m_iBeats;
    if (m_iTicks < o.m_iTicks) {
        --r.m_iBeats;
        r.m_iTicks = m_iTicks + kTicksPerBeat - o.m_iTicks;
    } else {
        r.m_iTicks = m_iTicks - o.m_iTicks;
    }
    r.m_dPosition = r.toQuarterNotes();
    return r;
}

// ---- events ----

Event Event::parameter(uint32_t frame, uint32_t index, float value, uint32_t gesture) {
    Event e;
    e.m_iType = eParameter;
    e.m_iFrame = frame;
    e.m_param.m_iIndex = index;
    e.m_param.m_fValue = value;
    e.m_param.m_iGesture = gesture;
    return e;
}

Event Event::tempo(uint32_t frame, float bpm, uint32_t numerator, uint32_t denominator) {
    Event e;
    e.m_iType = eTempo;
    e.m_iFrame = frame;
    e.m_tempo.m_iNumerator = uint8_t(numerator);
    e.m_tempo.m_iDenominator = uint8_t(denominator);
    e.m_tempo.m_fTempo = bpm;
    return e;
}

MidiEvent::MidiEvent(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2, uint8_t origin) : MidiEvent() {
    m_iFrame = frame;
    // Status 0x90, data1 0x3C and data2 0x64 with origin 0 pack to 0x00903C64.
    m_midi.m_iMessage = uint32_t(data2) | uint32_t(data1) << 8 | uint32_t(status) << 16 | uint32_t(origin) << 24;
}

// ---- pool ----

EventPool::EventPool(uint32_t initialCount, uint32_t growCount)
    : m_allocator(sizeof(BufferedEvent), initialCount, growCount), m_iGrowCount(growCount) {
    m_iCapacity.store(m_allocator.getPacketCount() ? int64_t(initialCount) : 0);
}

BufferedEvent* EventPool::take() noexcept {
    void* p = m_allocator.allocate();  // a slot is reserved: never grows here
    return p ? new (p) BufferedEvent() : nullptr;
}

BufferedEvent* EventPool::allocateGrowing() {
    // Counted before the check, so that two threads cannot both claim the last slot; each failing
    // path takes the count back.
    const int64_t n = m_iInUse.fetch_add(1, std::memory_order_acq_rel) + 1;
    while (n > m_iCapacity.load(std::memory_order_acquire)) {
        if (!m_allocator.allocNewPacket(m_iGrowCount)) {
            m_iInUse.fetch_sub(1, std::memory_order_acq_rel);
            throw std::bad_alloc();
        }
        // Raised only once the packets exist, so a thread that passes the capacity check finds one
        // to take.
        m_iCapacity.fetch_add(m_iGrowCount, std::memory_order_acq_rel);
    }
    BufferedEvent* e = take();
    if (!e) {
        m_iInUse.fetch_sub(1, std::memory_order_acq_rel);
        throw std::bad_alloc();
    }
    return e;
}

BufferedEvent* EventPool::allocateNoGrow() noexcept {
    const int64_t n = m_iInUse.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (n > m_iCapacity.load(std::memory_order_acquire)) {
        m_iInUse.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    BufferedEvent* e = take();
    if (!e) m_iInUse.fetch_sub(1, std::memory_order_acq_rel);
    return e;
}

BufferedEvent* EventPool::reserveNoGrow(uint32_t want, uint32_t& got, BufferedEvent*& last) noexcept {
    got = 0;
    last = nullptr;
    if (want == 0) return nullptr;
    // Claims all of want first, then gives back what does not fit: with capacity 100, 90 in use
    // and want 16, the room is 10 and at least 6 are returned.
    const int64_t before = m_iInUse.fetch_add(want, std::memory_order_acq_rel);
    const int64_t room = m_iCapacity.load(std::memory_order_acquire) - before;
    const uint32_t allowed = room <= 0 ? 0u : room < int64_t(want) ? uint32_t(room) : want;
    size_t taken = 0;
    void* tail = nullptr;
    // The reservation keeps the packets counted in the free list; the swap takes them.
    void* first = allowed ? m_allocator.allocateChain(allowed, taken, tail) : nullptr;
    if (taken < want) m_iInUse.fetch_sub(int64_t(want - taken), std::memory_order_acq_rel);
    if (!first) return nullptr;
    got = uint32_t(taken);
    last = static_cast<BufferedEvent*>(tail);
    return static_cast<BufferedEvent*>(first);
}

void EventPool::releaseList(BufferedEvent* first, BufferedEvent* reservedFirst, BufferedEvent* reservedLast,
                            uint32_t reservedCount) noexcept {
    int64_t count = reservedFirst ? int64_t(reservedCount) : 0;
    m_allocator.deallocateChain(
        first,
        [&count](void* item) {
            ++count;
            return static_cast<void*>(static_cast<BufferedEvent*>(item)->m_pNext);
        },
        reservedFirst, reservedLast);
    // Lowered after the packets are back in the free list; in the other order an audio-thread call
    // could pass the capacity check before a packet is there.
    if (count) m_iInUse.fetch_sub(count, std::memory_order_acq_rel);
}

void EventPool::release(BufferedEvent* e) noexcept {
    if (!e) return;
    m_allocator.deallocate(e);
    m_iInUse.fetch_sub(1, std::memory_order_acq_rel);
}

// ---- buffer ----

void EventBuffer::link(BufferedEvent* e, BufferedEvent* from) {
    // Hosts send a block's events in time order: such an event goes after the last at once.
    if (m_pLast && m_pLast->m_event.m_iFrame <= e->m_event.m_iFrame) {
        e->m_pPrev = m_pLast;
        e->m_pNext = nullptr;
        m_pLast->m_pNext = e;
        m_pLast = e;
        ++m_iCount;
        return;
    }
    // Find the first event whose frame is greater, starting at `from`.
    BufferedEvent* after = nullptr;  // insert after this one
    // from only shortens the search and must already be linked in this list. The <= in the walk
    // puts an event behind those already at its frame.
    BufferedEvent* p = from ? from : m_pFirst;
    if (from) after = from->m_pPrev;
    if (from && from->m_event.m_iFrame > e->m_event.m_iFrame) {  // the search cannot resume here
        p = m_pFirst;
        after = nullptr;
    }
    while (p && p->m_event.m_iFrame <= e->m_event.m_iFrame) {
        after = p;
        p = p->m_pNext;
    }
    e->m_pPrev = after;
    e->m_pNext = p;
    if (after) after->m_pNext = e;
    else m_pFirst = e;
    if (p) p->m_pPrev = e;
    else m_pLast = e;
    ++m_iCount;
}

BufferedEvent* EventBuffer::takeReserved() {
    if (!m_iReserved) {
        if (!m_pPool) return nullptr;
        // After a block with 10 inserts the first reservation is 10 packets, after an empty one 4;
        // once this block has inserted something, each further one asks for 64.
        const uint32_t want = m_iInserted ? kMaxReservation
                                          : std::clamp(m_iLastInserted, kMinReservation, kMaxReservation);
        // reserveNoGrow overwrites the last pointer even when it fails, and clear still needs the
        // old one as the end of the chain.
        BufferedEvent* const previousLast = m_pReservedLast;
        m_pReserved = m_pPool->reserveNoGrow(want, m_iReserved, m_pReservedLast);
        if (!m_pReserved) {
            m_pReservedLast = previousLast;
            return nullptr;
        }
        if (m_pChainFirst) m_pPool->joinReserved(previousLast, m_pReserved);
        else m_pChainFirst = m_pReserved;
    }
    BufferedEvent* e = m_pReserved;
    // The last packet's chain link points into the pool's free list: it is not followed.
    m_pReserved = --m_iReserved ? m_pPool->nextReserved(e) : nullptr;
    ++m_iInserted;
    return e;
}

BufferedEvent* EventBuffer::insert(const Event& ev) {
    BufferedEvent* raw = takeReserved();
    if (!raw) return nullptr;
    // clear can return used packets through their chain links, so building the event here has to
    // leave those links intact.
    BufferedEvent* e = new (raw) BufferedEvent{ev, nullptr, nullptr, nullptr};
    link(e, nullptr);
    return e;
}

BufferedEvent* EventBuffer::insertTempoEvent(uint32_t frame, float tempo, uint32_t numerator, uint32_t denominator) {
    return insert(Event::tempo(frame, tempo, numerator, denominator));
}

namespace {
MidiEvent clockMessage(uint32_t frame, uint8_t status, const BeatTickTime& pos) {
    // A sixteenth is 60000 ticks. 33 beats and 70000 ticks make 133 sixteenths: data1 is 5, data2
    // is 1, and the remaining 10000 ticks go to m_iExtra. The 14 bits wrap after 4096 beats.
    const int64_t sixteenths = int64_t(pos.m_iBeats) * 4 + pos.m_iTicks / 60000;
    MidiEvent m(frame, status, uint8_t(sixteenths & 0x7F), uint8_t((sixteenths >> 7) & 0x7F), MidiEvent::kOriginClock);
    m.m_midi.m_iExtra = pos.m_iTicks % 60000;
    return m;
}
}  // namespace

BufferedEvent* EventBuffer::insertSongPosEvent(uint32_t frame, const BeatTickTime& pos) {
    return insert(clockMessage(frame, 0xF2, pos));
}

BufferedEvent* EventBuffer::insertClockEvent(uint32_t frame, const BeatTickTime& pos) {
    return insert(clockMessage(frame, 0xF8, pos));
}

BufferedEvent* EventBuffer::insertMidiEvent(uint32_t frame, const MidiEvent& m) {
    Event e = m;
    e.m_iFrame = frame;
    return insert(e);
}

// The stack's events must come from this buffer's pool, because clear returns them there.
void EventBuffer::insertEventsFrom(AtomicStack<BufferedEvent>& stack, const InterfaceBase* iface) {
    BufferedEvent* newest = stack.takeAll();
    // Reverse to oldest first.
    BufferedEvent* oldest = nullptr;
    while (newest) {
        BufferedEvent* next = newest->m_pStackLink;
        newest->m_pStackLink = oldest;
        oldest = newest;
        newest = next;
    }
    const bool scale = iface && iface->getEventFrameScaling();
    const double ratio = iface ? iface->getEventFrameRatio() : 1.0;
    BufferedEvent* resume = nullptr;
    while (oldest) {
        BufferedEvent* next = oldest->m_pStackLink;
        oldest->m_pStackLink = nullptr;
        // The product is truncated: frame 101 at ratio 0.5 becomes 50.
        if (scale) oldest->m_event.m_iFrame = uint32_t(double(oldest->m_event.m_iFrame) * ratio);
        link(oldest, resume);
        ++m_iForeign;
        resume = oldest;
        oldest = next;
    }
}

bool EventBuffer::getNextEvent(BufferedEvent*& cursor, int frame, Event* out, int* nextFrame) const {
    if (nextFrame) *nextFrame = -1;
    if (!m_pFirst) return false;
    // The cursor is the last event handed out, null before the first. Frames are compared for
    // equality, so an event at 12 is not returned for 13 and holds back those behind it; a caller
    // has to stop at each nextFrame.
    BufferedEvent* e = cursor ? cursor->m_pNext : m_pFirst;
    if (!e) return false;
    if (nextFrame) *nextFrame = int(e->m_event.m_iFrame);
    if (int(e->m_event.m_iFrame) != frame) return false;  // the cursor stays before e
    cursor = e;
    if (out) *out = e->m_event;
    return true;
}

void EventBuffer::clear() {
    // One swap for the whole block's events and the rest of its reservation, not one per event.
    if (m_pPool) {
        // Without foreign events the chain covers used and unused packets alike: 10 reserved and 7
        // inserted give a count of 7 + 3. Foreign events are not in the chain, so then the list is
        // walked and only the unused rest is passed as a chain; passing the whole chain would
        // return the used packets twice.
        if (!m_iForeign) m_pPool->releaseList(nullptr, m_pChainFirst, m_pReservedLast, m_iInserted + m_iReserved);
        else m_pPool->releaseList(m_pFirst, m_iReserved ? m_pReserved : nullptr, m_pReservedLast, m_iReserved);
    }
    m_pFirst = m_pLast = nullptr;
    m_iCount = 0;
    m_pChainFirst = m_pReserved = m_pReservedLast = nullptr;
    m_iReserved = 0;
    m_iLastInserted = m_iInserted;
    m_iInserted = 0;
    m_iForeign = 0;
}

}  // namespace ZT::AB
