/*
 * Checks the musical time behind the audio blocks: quarter notes turned into beats and ticks, the
 * clock that follows a host's transport, and the sorted event list with its packet pool. Clock
 * tests call syncTo() and then createEvents() for each block, and read change flags between the
 * two because createEvents() clears them. Event tests follow packets from the pool, directly or
 * through an AtomicStack, into an EventBuffer and back through clear(), comparing the pool's
 * counts along the way. One of them runs a second thread against the same pool.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "EventBuffer_AB.h"
#include "Transport_AB.h"

using namespace ZT::AB;

namespace {
BeatTickTime q(double v) { return BeatTickTime::fromQuarterNotes(v); }

// Only the playing flag and the position are set; tempo, signature and cycle keep the TimeInfo
// defaults.
TimeInfo playingAt(double pos) {
    TimeInfo t;
    t.m_iFlags = TimeInfo::ePlaying;
    t.m_position = q(pos);
    return t;
}
}  // namespace

// A beat has 240000 ticks, so 1.5 gives 1 beat and 120000 ticks. Ticks stay non-negative: -0.25 is
// beat -1 plus 180000. 2.9999999999 rounds up to a full 240000 ticks, which must carry into beat
// 3, and 3e9 is clamped to the largest int32.
TEST(BeatTickTime, ConvertsQuarterNotesRoundingToTheNearestTick) {
    struct Case {
        double q;
        int32_t beats;
        uint32_t ticks;
    } cases[] = {{0.0, 0, 0},          {1.5, 1, 120000},  {2.9999999999, 3, 0},
                 {-0.25, -1, 180000},  {3e9, 2147483647, 0}, {0.0232199546, 0, 5573}};
    for (const auto& c : cases) {
        const BeatTickTime t = q(c.q);
        EXPECT_EQ(t.m_iBeats, c.beats) << c.q;
        EXPECT_EQ(t.m_iTicks, c.ticks) << c.q;
    }
}

TEST(BeatTickTime, DifferenceBorrowsABeat) {
    // 60000 - 120000 ticks is negative, so one beat is borrowed: 3 - 1 - 1 = 1 beat and 60000 +
    // 240000 - 120000 = 180000 ticks.
    const BeatTickTime d = q(3.25) - q(1.5);
    EXPECT_EQ(d.m_iBeats, 1);
    EXPECT_EQ(d.m_iTicks, 180000u);
    EXPECT_TRUE(q(1.5) < q(1.75));
    EXPECT_FALSE(q(2.0) < q(2.0));
}

TEST(SyncedClock, AdvancesOneBlockAtTempo) {
    SyncedClock clock(nullptr, 120.f);
    clock.syncTo(playingAt(0.0), 512, true);
    // 512 x 120 / (44100 x 60) quarter notes.
    EXPECT_EQ(clock.getExpectedNext().m_iBeats, 0);
    // 61440 / 2646000 = 0.02322 quarter notes, times 240000 is 5572.8 ticks, rounded to 5573.
    EXPECT_EQ(clock.getExpectedNext().m_iTicks, 5573u);
}

// The cases -10099 and 10100 place the limit at about 10100 ticks, which is roughly 21 ms at 120
// BPM.
TEST(SyncedClock, TreatsSmallHostDeviationsAsContinuousAndLargeOnesAsJumps) {
    struct Case {
        int64_t offsetTicks;
        bool jump;
    } cases[] = {{5000, false}, {-10099, false}, {10100, true}, {-20000, true}};
    for (const auto& c : cases) {
        SyncedClock clock(nullptr, 120.f);
        clock.syncTo(playingAt(1.0), 512, true);
        // No features are requested from createEvents() here, so the buffer can do without a pool.
        EventBuffer dummy(nullptr);
        clock.createEvents(dummy, 0);  // clears the change flags
        // Taken before the second syncTo(), which moves the prediction on by another block.
        const BeatTickTime expected = clock.getExpectedNext();
        const double host = expected.toQuarterNotes() + double(c.offsetTicks) / 240000.0;
        clock.syncTo(playingAt(host), 512, true);
        if (c.jump) {
            EXPECT_TRUE(clock.getChangeFlags() & SyncedClock::ePositionJumped) << c.offsetTicks;
            // After a jump the clock takes over the host's position.
            EXPECT_TRUE(clock.getPosition().sameTime(q(host))) << c.offsetTicks;
        } else {
            EXPECT_FALSE(clock.getChangeFlags() & SyncedClock::ePositionJumped) << c.offsetTicks;
            // Within the limit the clock keeps its own prediction and drops the host's deviation,
            // so consecutive blocks join without gaps or overlaps.
            EXPECT_TRUE(clock.getPosition().sameTime(expected)) << c.offsetTicks;
        }
    }
}

TEST(SyncedClock, WrapsTheExpectedPositionAtTheCycleEnd) {
    SyncedClock clock(nullptr, 120.f);
    TimeInfo t = playingAt(7.9);
    t.m_iFlags |= TimeInfo::eCycleActive | TimeInfo::eCycleValid;
    t.m_cycleStart = q(4.0);
    t.m_cycleEnd = q(8.0);
    // 0.2 quarter notes at 120 BPM and 44100 Hz: 4410 frames.
    clock.syncTo(t, 4410, true);
    // 7.9 + 0.2 = 8.1 is 0.1 past the cycle end, so the position continues at 4.0 + 0.1. The
    // tolerance of 1e-5 is 2.4 ticks and covers the rounding to whole ticks.
    EXPECT_NEAR(clock.getExpectedNext().toQuarterNotes(), 4.1, 1e-5);
    EXPECT_TRUE(clock.getChangeFlags() & SyncedClock::eCycleChanged);
}

TEST(SyncedClock, TempoChangeWhileStoppedGivesOneTempoEventInTheFirstPlayingBlock) {
    EventPool pool(16, 16);
    EventBuffer events(&pool);
    SyncedClock clock(nullptr, 120.f);
    TimeInfo stopped;
    stopped.m_fTempo = 90.f;
    clock.syncTo(stopped, 256, true);
    // This call must leave the tempo change pending: the stopped block emits nothing, yet the
    // first playing block still has to report 90 BPM.
    clock.createEvents(events, SyncedClock::eFeatureTempo);
    EXPECT_EQ(events.getCount(), 0u);  // nothing while stopped
    TimeInfo play = playingAt(0.0);
    play.m_fTempo = 90.f;
    clock.syncTo(play, 256, true);
    clock.createEvents(events, SyncedClock::eFeatureTempo);
    ASSERT_EQ(events.getCount(), 1u);
    EXPECT_EQ(events.getFirst()->m_event.m_iType, uint32_t(Event::eTempo));
    EXPECT_EQ(events.getFirst()->m_event.m_tempo.m_fTempo, 90.f);
    EXPECT_EQ(events.getFirst()->m_event.m_tempo.m_iNumerator, 4);
    events.clear();
    // Feeding back the clock's own prediction makes this block continuous, so neither a jump nor a
    // tempo change can cause an event.
    play = playingAt(clock.getExpectedNext().toQuarterNotes());
    play.m_fTempo = 90.f;
    clock.syncTo(play, 256, true);
    clock.createEvents(events, SyncedClock::eFeatureTempo);
    EXPECT_EQ(events.getCount(), 0u);
}

TEST(SyncedClock, EmitsTwentyFourClocksPerQuarterNoteWhenAsked) {
    EventPool pool(64, 64);
    EventBuffer events(&pool);
    SyncedClock clock(nullptr, 120.f);
    clock.syncTo(playingAt(0.0), 22050, true);  // one quarter note at 120 BPM
    clock.createEvents(events, SyncedClock::eFeatureClock);
    uint32_t clocks = 0, songPos = 0, lastFrame = 0;
    for (BufferedEvent* e = events.getFirst(); e; e = e->m_pNext) {
        const auto& m = static_cast<const MidiEvent&>(e->m_event);
        // In MIDI, 0xF8 is the timing clock and 0xF2 the song position pointer.
        if (m.getStatus() == 0xF8) ++clocks;
        if (m.getStatus() == 0xF2) ++songPos;
        EXPECT_GE(e->m_event.m_iFrame, lastFrame);
        lastFrame = e->m_event.m_iFrame;
    }
    // Clocks lie 22050 / 24 = 918.75 frames apart. The 25th would fall on frame 22050, which
    // already belongs to the next block.
    EXPECT_EQ(clocks, 24u);
    EXPECT_EQ(songPos, 1u);
}

TEST(EventBuffer, KeepsInsertionOrderForEqualFrames) {
    EventPool pool(16, 16);
    EventBuffer events(&pool);
    events.insert(Event::parameter(5, 1, 0.1f));
    events.insert(Event::parameter(2, 2, 0.2f));
    events.insert(Event::parameter(5, 3, 0.3f));
    events.insert(Event::parameter(0, 4, 0.4f));
    events.insert(Event::parameter(5, 5, 0.5f));
    // Frame 0 moves to the front although it was inserted fourth; the three events at frame 5 keep
    // their order 1, 3, 5.
    const uint32_t want[] = {4, 2, 1, 3, 5};
    int i = 0;
    for (BufferedEvent* e = events.getFirst(); e; e = e->m_pNext) {
        EXPECT_EQ(e->m_event.m_param.m_iIndex, want[i++]);
        if (e->m_pNext) {
            EXPECT_EQ(e->m_pNext->m_pPrev, e) << "backward links follow the order";
        }
    }
    // Catches a list cut short, which the loop alone would accept.
    EXPECT_EQ(i, 5);
    events.clear();
    EXPECT_EQ(pool.getInUse(), 0);
}

TEST(EventBuffer, ClearReturnsTheWholeListToThePoolForTheAudioThread) {
    EventPool pool(16, 16);
    EventBuffer events(&pool);
    for (int round = 0; round < 3; ++round) {
        // Frames descend from 15 to 0, so each event goes in at the head. Later rounds succeed
        // only if clear() returned all 16 packets.
        for (uint32_t k = 0; k < 16; ++k) ASSERT_NE(events.insert(Event::parameter(15 - k, k, 0.f)), nullptr) << round;
        EXPECT_EQ(events.insert(Event::parameter(0, 99, 0.f)), nullptr);  // full: the audio thread never grows it
        EXPECT_EQ(pool.getInUse(), 16);
        events.clear();
        EXPECT_EQ(pool.getInUse(), 0);
        EXPECT_EQ(events.getCount(), 0u);
        EXPECT_EQ(events.getFirst(), nullptr);
    }
    EXPECT_EQ(pool.getCapacity(), 16);
}

namespace {
// Takes every packet the pool can give without growing: each must be a distinct packet, and
// there must be exactly `capacity` of them (nothing lost, nothing handed out twice).
void expectPoolWhole(EventPool& pool, const char* what) {
    // Call this only while nothing is in use or reserved, otherwise the count falls short of the
    // capacity.
    std::set<BufferedEvent*> taken;
    while (BufferedEvent* e = pool.allocateNoGrow()) EXPECT_TRUE(taken.insert(e).second) << what;
    EXPECT_EQ(int64_t(taken.size()), pool.getCapacity()) << what;
    // Puts everything back, so the pool can be used again after the check.
    for (BufferedEvent* e : taken) pool.release(e);
    EXPECT_EQ(pool.getInUse(), 0) << what;
}
}  // namespace

// Blocks reserve packets in batches; whatever a block takes, clear() gives all of it back.
TEST(EventBuffer, PoolIsWholeAfterBlocksOfAnyEventCount) {
    constexpr uint32_t kCapacity = 300;
    // No events; one reservation's worth; more than one reservation; the whole pool.
    const uint32_t counts[] = {0, 16, EventBuffer::kMaxReservation * 2 + 5, kCapacity, 16, 0, 1};
    EventPool pool(kCapacity, kCapacity);
    EventBuffer events(&pool);
    for (uint32_t count : counts) {
        for (uint32_t k = 0; k < count; ++k)
            ASSERT_NE(events.insert(Event::parameter(count - k, k, float(k))), nullptr) << count << " " << k;
        ASSERT_EQ(events.getCount(), count);
        // Packets reserved by the buffer but not yet filled count as in use too, so the pool's
        // figure can exceed the number of events.
        EXPECT_EQ(pool.getInUse(), int64_t(count + events.getReservedCount())) << count;
        // Sorted by frame, every event intact.
        uint32_t seen = 0, lastFrame = 0;
        for (BufferedEvent* e = events.getFirst(); e; e = e->m_pNext, ++seen) {
            EXPECT_GE(e->m_event.m_iFrame, lastFrame);
            lastFrame = e->m_event.m_iFrame;
            // Event k was inserted at frame count - k, so the index can be recomputed from the
            // frame. A mismatch means a packet was overwritten or used twice.
            EXPECT_EQ(e->m_event.m_param.m_iIndex, count - e->m_event.m_iFrame);
        }
        EXPECT_EQ(seen, count);
        if (count == kCapacity) {
            EXPECT_EQ(events.insert(Event::parameter(0, 0, 0.f)), nullptr);
        }
        events.clear();
        EXPECT_EQ(pool.getInUse(), 0) << count;
        // clear() must hand back the unused rest of the reservation along with the events.
        EXPECT_EQ(events.getReservedCount(), 0u);
        expectPoolWhole(pool, "after a block");
    }
    EXPECT_EQ(pool.getCapacity(), int64_t(kCapacity));
}

// Another thread's packets are counted: a reservation takes only what is left, and gives it back.
TEST(EventBuffer, ReservationTakesOnlyWhatOtherThreadsLeft) {
    EventPool pool(12, 12);
    std::vector<BufferedEvent*> held;
    // Stands in for another thread: 9 of the 12 packets are gone before the buffer makes its first
    // reservation.
    for (int k = 0; k < 9; ++k) held.push_back(pool.allocateGrowing());
    EventBuffer events(&pool);
    int inserted = 0;
    for (int k = 0; k < 8; ++k) inserted += events.insert(Event::parameter(uint32_t(k), 0, 0.f)) != nullptr;
    // Only 12 - 9 = 3 packets are left, so the other five inserts return null.
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(pool.getInUse(), 12);
    events.clear();
    EXPECT_EQ(pool.getInUse(), 9);
    // The held packets must go back first, or the check below would find only 3 of 12.
    for (BufferedEvent* e : held) pool.release(e);
    expectPoolWhole(pool, "after the other thread's packets came back");
}

// A parameter thread takes and queues packets while the audio thread reserves, inserts, takes
// the queue and clears, block after block.
TEST(EventBuffer, ReservationsAndAnotherThreadsPacketsShareThePool) {
    EventPool pool(256, 256);
    AtomicStack<BufferedEvent> stack;
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> queued{0};
    std::thread producer([&] {
        for (uint32_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
            // The non-growing call keeps the capacity at 256, so both threads really compete. Null
            // means the pool is empty just now; the producer yields and tries again.
            BufferedEvent* e = pool.allocateNoGrow();
            if (!e) {
                std::this_thread::yield();
                continue;
            }
            e->m_event = Event::parameter(n % 512, 7, 0.5f);
            stack.push(e);
            // Relaxed order is enough, because the total is read only after join().
            queued.fetch_add(1, std::memory_order_relaxed);
        }
    });
    EventBuffer events(&pool);
    uint32_t taken = 0;
    // However late the other thread starts, the blocks go on until a good share of its packets
    // went through them (bounded, so that a producer that never runs fails instead of hanging).
    constexpr uint32_t kMinTaken = 500;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int block = 0; block < 3000 || (taken < kMinTaken && std::chrono::steady_clock::now() < deadline); ++block) {
        // Cycles through an empty block, 16 events and 90 events.
        const uint32_t mine = uint32_t(block % 3 == 0 ? 0 : block % 3 == 1 ? 16 : 90);
        // The results are ignored on purpose: the producer may have emptied the pool, and a
        // refused insert is a valid outcome here.
        for (uint32_t k = 0; k < mine; ++k) events.insert(Event::parameter(k * 5, 1, 0.f));
        // Counted after this thread's own inserts, so that `taken` grows only by packets from the
        // stack.
        const uint32_t before = events.getCount();
        events.insertEventsFrom(stack, nullptr);
        taken += events.getCount() - before;
        uint32_t lastFrame = 0;
        for (BufferedEvent* e = events.getFirst(); e; e = e->m_pNext) {
            ASSERT_GE(e->m_event.m_iFrame, lastFrame);
            lastFrame = e->m_event.m_iFrame;
        }
        events.clear();
    }
    stop.store(true);
    // Join before the last drain: the producer may still push one packet after stop is set, and it
    // would be missing from the totals.
    producer.join();
    events.insertEventsFrom(stack, nullptr);
    taken += events.getCount();
    events.clear();
    // Each queued packet arrived exactly once, whether in a block or in the final drain.
    EXPECT_EQ(taken, queued.load());
    EXPECT_GE(taken, kMinTaken);
    EXPECT_EQ(pool.getInUse(), 0);
    expectPoolWhole(pool, "after the two threads stopped");
}

TEST(EventBuffer, StackEventsArriveOldestFirstAndSorted) {
    EventPool pool(16, 16);
    EventBuffer events(&pool);
    AtomicStack<BufferedEvent> stack;
    const uint32_t frames[] = {7, 3, 7, 3};
    for (uint32_t k = 0; k < 4; ++k) {
        BufferedEvent* e = pool.allocateGrowing();
        e->m_event = Event::parameter(frames[k], k, 0.f);
        stack.push(e);
    }
    events.insertEventsFrom(stack, nullptr);
    // The stack yields the newest packet first, so insertEventsFrom() has to restore the push
    // order: 1 before 3 at frame 3, 0 before 2 at frame 7.
    const uint32_t want[] = {1, 3, 0, 2};
    int i = 0;
    for (BufferedEvent* e = events.getFirst(); e; e = e->m_pNext) EXPECT_EQ(e->m_event.m_param.m_iIndex, want[i++]);
    EXPECT_EQ(i, 4);
    EXPECT_TRUE(stack.empty());
}

TEST(EventBuffer, GetNextEventWaitsForTheEventsFrame) {
    EventPool pool(4, 4);
    EventBuffer events(&pool);
    events.insert(Event::parameter(20, 9, 1.f));
    // A null cursor starts at the head of the list; getNextEvent() moves it on as events are
    // delivered.
    BufferedEvent* cursor = nullptr;
    Event out;
    int next = 0;
    // At frame 10 the event is not yet due: it stays undelivered, and `next` tells how far the
    // caller may process before asking again.
    EXPECT_FALSE(events.getNextEvent(cursor, 10, &out, &next));
    EXPECT_EQ(next, 20);
    EXPECT_TRUE(events.getNextEvent(cursor, 20, &out, &next));
    EXPECT_EQ(out.m_param.m_iIndex, 9u);
    EXPECT_FALSE(events.getNextEvent(cursor, 20, &out, &next));
    // -1 means that no further event is waiting.
    EXPECT_EQ(next, -1);
}

TEST(EventPool, TheAudioThreadSideNeverGrowsThePool) {
    EventPool pool(2, 2);
    BufferedEvent* a = pool.allocateNoGrow();
    BufferedEvent* b = pool.allocateNoGrow();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(pool.allocateNoGrow(), nullptr);
    BufferedEvent* c = pool.allocateGrowing();  // another thread may grow it
    EXPECT_NE(c, nullptr);
    // Growth took the capacity from 2 to 4. With three packets out, one is left, which the audio
    // thread's call below can take without growing.
    EXPECT_EQ(pool.getCapacity(), 4);
    EXPECT_NE(pool.allocateNoGrow(), nullptr);
}
