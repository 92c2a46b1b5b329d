#pragma once
// The time-ordered events of one block. Audio thread only. Sorted by frame; events at equal
// frames stay in insertion order. Packets come from an event pool and go back to it: a block
// reserves them in batches (one count change and one swap for the batch, not per event), and
// clear() returns the block's events and what is left of its reservation in one swap.
#include <cstdint>

#include "AtomicStack_AB.h"
#include "BeatTickTime_AB.h"
#include "EventPool_AB.h"
#include "Event_AB.h"

namespace ZT::AB {

class InterfaceBase;

class EventBuffer {
public:
    explicit EventBuffer(EventPool* pool) : m_pPool(pool) {}
    ~EventBuffer() { clear(); }
    EventBuffer(const EventBuffer&) = delete;
    EventBuffer& operator=(const EventBuffer&) = delete;

    // Each returns the inserted event, or null when the pool is full (the event is dropped).
    BufferedEvent* insert(const Event& e);
    BufferedEvent* insertTempoEvent(uint32_t frame, float tempo, uint32_t numerator, uint32_t denominator);
    BufferedEvent* insertSongPosEvent(uint32_t frame, const BeatTickTime& pos);
    BufferedEvent* insertClockEvent(uint32_t frame, const BeatTickTime& pos);
    BufferedEvent* insertMidiEvent(uint32_t frame, const MidiEvent& e);
    // Takes the whole stack, oldest event first; with an interface that scales event frames,
    // each frame is multiplied by its ratio. No allocation.
    void insertEventsFrom(AtomicStack<BufferedEvent>& stack, const InterfaceBase* iface);
    // Walks the list: false when the next event is not at frame (then *nextFrame tells where
    // it is, -1 at the end) and the cursor stays; true with the event copied to out.
    bool getNextEvent(BufferedEvent*& cursor, int frame, Event* out, int* nextFrame) const;
    // Returns every event, and every packet still reserved, to the pool.
    void clear();

    BufferedEvent* getFirst() const { return m_pFirst; }
    uint32_t getCount() const { return m_iCount; }
    EventPool* getPool() const { return m_pPool; }
    // Packets reserved from the pool and not yet used in this block.
    uint32_t getReservedCount() const { return m_iReserved; }

    // The first reservation of a block is as large as the previous block's inserts, within
    // these bounds; a block that needs more reserves the upper bound again.
    static constexpr uint32_t kMinReservation = 4;
    static constexpr uint32_t kMaxReservation = 64;

private:
    // Inserts after every event with a frame <= e's, searching from `from` (null: the start).
    void link(BufferedEvent* e, BufferedEvent* from);
    // A packet from this block's reservation, reserving more when it is used up; null when the
    // pool is full.
    BufferedEvent* takeReserved();

    EventPool* m_pPool;
    BufferedEvent* m_pFirst = nullptr;
    BufferedEvent* m_pLast = nullptr;
    uint32_t m_iCount = 0;
    // The block's reservations form one chain, used packets first: while every listed event
    // comes from it, clear() returns the chain as it stands, without walking the list.
    BufferedEvent* m_pChainFirst = nullptr;    // first packet reserved in this block
    BufferedEvent* m_pReserved = nullptr;      // next unused reserved packet
    BufferedEvent* m_pReservedLast = nullptr;  // last of the reservation
    uint32_t m_iReserved = 0;                  // unused reserved packets
    uint32_t m_iInserted = 0;                  // packets taken from reservations in this block
    uint32_t m_iLastInserted = 0;              // the same for the previous block
    uint32_t m_iForeign = 0;                   // listed events from another thread's stack
};

}  // namespace ZT::AB
