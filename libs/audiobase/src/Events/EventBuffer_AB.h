#pragma once
// The time-ordered events of one block. Audio thread only. Sorted by frame; events at equal
// frames stay in insertion order. Packets come from an event pool and go back to it.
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
    // Returns every event to the pool.
    void clear();

    BufferedEvent* getFirst() const { return m_pFirst; }
    uint32_t getCount() const { return m_iCount; }
    EventPool* getPool() const { return m_pPool; }

private:
    // Inserts after every event with a frame <= e's, searching from `from` (null: the start).
    void link(BufferedEvent* e, BufferedEvent* from);

    EventPool* m_pPool;
    BufferedEvent* m_pFirst = nullptr;
    BufferedEvent* m_pLast = nullptr;
    uint32_t m_iCount = 0;
};

}  // namespace ZT::AB
