#include "TimeInfoManager_DSP.h"
#include "TimeInfo_AB.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <semaphore>
#include <thread>
#include <vector>

using ZT::AB::TimeInfo;
using ZT::DSP::TimeInfoListener;
using ZT::DSP::TimeInfoManager;

namespace {

// Records every notification in order as "kind:value".
struct Recorder : TimeInfoListener {
    explicit Recorder(unsigned int aspects) : m_aspects(aspects) {}
    unsigned int getTimeInfoAspects() const override {
        ++m_asked;
        return m_aspects;
    }
    void onBPMChanged(double bpm) override { m_tempi.push_back(bpm); }
    void onPositionChanged(double pos, bool playing) override { m_positions.push_back({pos, playing}); }
    void onTimeInfoChanged(const TimeInfo* info) override { m_infos.push_back(info); }

    unsigned int m_aspects;
    mutable int m_asked = 0;
    std::vector<double> m_tempi;
    std::vector<std::pair<double, bool>> m_positions;
    std::vector<const TimeInfo*> m_infos;
};

TimeInfo block(float tempo, double position, bool playing = false) {
    TimeInfo t;
    t.m_fTempo = tempo;
    t.m_position.m_dPosition = position;
    t.m_iFlags = playing ? TimeInfo::ePlaying : 0u;
    return t;
}

// A listener whose notification blocks until released: it keeps its list's mutex held on the
// thread that delivers.
struct Blocker : TimeInfoListener {
    explicit Blocker(unsigned int aspects) : m_aspects(aspects) {}
    unsigned int getTimeInfoAspects() const override { return m_aspects; }
    void onBPMChanged(double) override { hold(); }
    void onTimeInfoChanged(const TimeInfo* info) override {
        if (info) hold();
    }
    void hold() {
        if (!m_armed) return;
        m_armed = false;
        m_entered.release();
        m_release.acquire();
    }
    unsigned int m_aspects;
    std::atomic<bool> m_armed{false};
    std::binary_semaphore m_entered{0};
    std::binary_semaphore m_release{0};
};

} // namespace

TEST(TimeInfoManager, ListenerGetsTheStoredValuesOfItsAspectsAtRegistration) {
    TimeInfoManager m;
    Recorder all(7), tempo(1), position(2), info(4), none(0);
    for (Recorder* r : {&all, &tempo, &position, &info, &none}) m.registerListener(r);
    EXPECT_EQ(all.m_tempi, std::vector<double>{120.0});
    EXPECT_EQ(all.m_positions, (std::vector<std::pair<double, bool>>{{0.0, false}}));
    EXPECT_EQ(all.m_infos, std::vector<const TimeInfo*>{nullptr});
    EXPECT_EQ(tempo.m_tempi.size(), 1u);
    EXPECT_TRUE(tempo.m_positions.empty() && tempo.m_infos.empty());
    EXPECT_TRUE(position.m_tempi.empty() && position.m_infos.empty());
    EXPECT_EQ(position.m_positions.size(), 1u);
    EXPECT_TRUE(info.m_tempi.empty() && info.m_positions.empty());
    EXPECT_EQ(info.m_infos.size(), 1u);

    // A later listener starts from what the blocks left.
    TimeInfo t = block(98.5f, 12.25, true);
    m.setTimeInfo(&t);
    Recorder late(3);
    m.registerListener(&late);
    EXPECT_EQ(late.m_tempi, std::vector<double>{98.5});
    EXPECT_EQ(late.m_positions, (std::vector<std::pair<double, bool>>{{12.25, true}}));
}

TEST(TimeInfoManager, ListenerWithoutAspectsIsNeverCalledNorStored) {
    TimeInfoManager m;
    Recorder none(0);
    m.registerListener(&none);
    for (float bpm : {100.0f, 110.0f}) {
        TimeInfo t = block(bpm, bpm, true);
        m.setTimeInfo(&t);
    }
    EXPECT_EQ(none.m_asked, 1);
    EXPECT_TRUE(none.m_tempi.empty() && none.m_positions.empty() && none.m_infos.empty());
}

TEST(TimeInfoManager, TempoAndPositionAreNotifiedOnlyOnAChangeBeyondTheThreshold) {
    TimeInfoManager m;
    Recorder r(7);
    m.registerListener(&r);
    const TimeInfo blocks[] = {
        block(120.0f, 0.0),             // same as stored: nothing but the record
        block(120.0f, 0.0),             //
        block(90.0f, 4.0),              // both change
        block(90.0f, 4.0),              // unchanged
        block(90.0f, 4.0 + 5e-16),      // below the threshold: neither stored nor told
        block(90.0f, 4.0 + 1.5e-15),    // beyond it, measured from the old stored 4.0
        block(NAN, NAN),                // NaN never counts as a change
        block(140.0f, 8.0),
    };
    for (const TimeInfo& t : blocks) m.setTimeInfo(&t);
    EXPECT_EQ(r.m_tempi, (std::vector<double>{120.0, 90.0, 140.0}));
    ASSERT_EQ(r.m_positions.size(), 4u);
    EXPECT_EQ(r.m_positions[1].first, 4.0);
    EXPECT_EQ(r.m_positions[2].first, 4.0 + 1.5e-15);
    EXPECT_EQ(r.m_positions[3].first, 8.0);
    EXPECT_EQ(m.getTempo(), 140.0);
    // Time information reaches its listeners with every block, changed or not.
    ASSERT_EQ(r.m_infos.size(), 1u + std::size(blocks));
    for (std::size_t i = 0; i < std::size(blocks); ++i) EXPECT_EQ(r.m_infos[i + 1], &blocks[i]);
}

TEST(TimeInfoManager, TransportStartAndStopReachPositionListeners) {
    TimeInfoManager m;
    Recorder r(2);
    m.registerListener(&r);
    TimeInfo t = block(120.0f, 0.0, true); // play from the start: the position stands
    m.setTimeInfo(&t);
    t = block(120.0f, 1.0, true);
    m.setTimeInfo(&t);
    t = block(120.0f, 1.0, false); // stop where it is
    m.setTimeInfo(&t);
    m.setTimeInfo(&t);
    EXPECT_EQ(r.m_positions,
              (std::vector<std::pair<double, bool>>{{0.0, false}, {0.0, true}, {1.0, true}, {1.0, false}}));
    EXPECT_FALSE(m.isPlaying());
}

TEST(TimeInfoManager, NullRecordOrDisabledManagerChangesNothing) {
    TimeInfoManager m;
    Recorder r(7);
    m.registerListener(&r);
    m.setTimeInfo(nullptr);
    m.setEnabled(false);
    TimeInfo t = block(60.0f, 3.0, true);
    m.setTimeInfo(&t);
    EXPECT_EQ(r.m_tempi.size(), 1u);
    EXPECT_EQ(r.m_positions.size(), 1u);
    EXPECT_EQ(r.m_infos.size(), 1u);
    EXPECT_EQ(m.getTempo(), 120.0);
    EXPECT_EQ(m.getPosition(), 0.0);
}

TEST(TimeInfoManager, ListenersHearInRegistrationOrderAndTwiceWhenRegisteredTwice) {
    TimeInfoManager m;
    std::vector<int> order;
    struct Tagged : TimeInfoListener {
        Tagged(int tag, std::vector<int>& out) : m_tag(tag), m_out(out) {}
        unsigned int getTimeInfoAspects() const override { return 1; }
        void onBPMChanged(double) override { m_out.push_back(m_tag); }
        int m_tag;
        std::vector<int>& m_out;
    } a(1, order), b(2, order);
    m.registerListener(&a);
    m.registerListener(&b);
    m.registerListener(&a);
    order.clear();
    TimeInfo t = block(100.0f, 0.0);
    m.setTimeInfo(&t);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
    m.unregisterListener(&a);
    order.clear();
    t.m_fTempo = 101.0f;
    m.setTimeInfo(&t);
    EXPECT_EQ(order, std::vector<int>{2});
}

// The audio thread never waits: with a list's mutex held elsewhere, a block skips that list (its
// listeners miss the change) and still serves the others.
TEST(TimeInfoManager, BusyListIsSkippedNotWaitedFor) {
    TimeInfoManager m;
    Blocker holder(1);
    Recorder r(7);
    m.registerListener(&holder);
    m.registerListener(&r);
    holder.m_armed = true;
    // Another thread delivers a tempo change and is held inside the tempo list.
    auto held = std::async(std::launch::async, [&] {
        TimeInfo t = block(100.0f, 0.0);
        m.setTimeInfo(&t);
    });
    holder.m_entered.acquire();
    const std::size_t tempiBefore = r.m_tempi.size(); // r may or may not have heard 100 yet

    TimeInfo t = block(80.0f, 2.0);
    auto skipped = std::async(std::launch::async, [&] { m.setTimeInfo(&t); });
    const bool returned = skipped.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (returned) {
        // The held thread is still parked in the tempo list, so r can be read here.
        EXPECT_EQ(m.getTempo(), 80.0);                    // stored all the same
        EXPECT_EQ(r.m_tempi.size(), tempiBefore);         // 80 never reached the tempo list
        EXPECT_EQ(r.m_positions.back().first, 2.0);       // the other lists were served
        EXPECT_EQ(r.m_infos.back(), &t);
    }
    holder.m_release.release();
    held.get();
    skipped.get();
    ASSERT_TRUE(returned) << "setTimeInfo waited for a busy list";
    EXPECT_EQ(r.m_tempi.back(), 100.0); // the held block finished its own delivery
    t.m_position.m_dPosition = 3.0;
    m.setTimeInfo(&t); // same tempo again: the missed change is not made up for
    EXPECT_EQ(r.m_tempi.back(), 100.0);
}

TEST(TimeInfoManager, RegistrationOnAnotherThreadWaitsForTheListAndThenJoinsIt) {
    TimeInfoManager m;
    Blocker holder(4);
    m.registerListener(&holder);
    holder.m_armed = true;
    TimeInfo t = block(120.0f, 0.0);
    auto audio = std::async(std::launch::async, [&] { m.setTimeInfo(&t); });
    holder.m_entered.acquire(); // the time-info list is now held by the "audio thread"
    Recorder late(4);
    auto reg = std::async(std::launch::async, [&] { m.registerListener(&late); });
    EXPECT_EQ(reg.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    holder.m_release.release();
    audio.get();
    reg.get();
    m.setTimeInfo(&t);
    ASSERT_EQ(late.m_infos.size(), 2u); // the null first value, then the block
    EXPECT_EQ(late.m_infos[1], &t);
}

TEST(TimeInfoManager, ConcurrentRegistrationWhileBlocksRunLosesNoListener) {
    TimeInfoManager m;
    constexpr int kListeners = 200;
    std::vector<std::unique_ptr<Recorder>> listeners;
    for (int i = 0; i < kListeners; ++i) listeners.push_back(std::make_unique<Recorder>(7));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        TimeInfo t = block(120.0f, 0.0, true);
        for (int i = 0; !done.load(); ++i) {
            t.m_fTempo = 100.0f + static_cast<float>(i % 50);
            t.m_position.m_dPosition = i;
            m.setTimeInfo(&t);
        }
    });
    for (auto& l : listeners) m.registerListener(l.get());
    done = true;
    audio.join();
    TimeInfo last = block(33.0f, -1.0, false);
    m.setTimeInfo(&last);
    for (auto& l : listeners) {
        EXPECT_EQ(l->m_tempi.back(), 33.0);
        EXPECT_EQ(l->m_positions.back(), (std::pair<double, bool>{-1.0, false}));
        EXPECT_EQ(l->m_infos.back(), &last);
    }
}
