#pragma once
// Hands the host's transport of each block to the DSP objects that asked for it: tempo,
// position and the whole time information, each aspect with its own listener list and mutex.
//
// Threads: registerListener and unregisterListener on any thread (they wait for each list's
// mutex in turn, never holding two). setTimeInfo on the audio thread: it only try-locks, skips a
// list that is busy for that block and never allocates. Listeners are notified on the audio
// thread under the list's mutex and must not register or unregister from inside a notification.
#include <atomic>
#include <mutex>
#include <vector>

#include "TimeInfoListener_DSP.h"

namespace ZT::AB {
struct TimeInfo;
}

namespace ZT::DSP {

class TimeInfoManager {
public:
    // A change of tempo or position counts when it exceeds this (1e-15 in single precision,
    // widened); a NaN never counts.
    static constexpr double kChangeThreshold = static_cast<double>(1e-15f);

    TimeInfoManager() = default;
    TimeInfoManager(const TimeInfoManager&) = delete;
    TimeInfoManager& operator=(const TimeInfoManager&) = delete;

    // Any thread. Sends the listener the stored value of each aspect it wants (tempo, then
    // position and transport state, then a null record: a block's record lives only while the
    // audio thread distributes it), then appends it to that aspect's list. The manager does not
    // own its listeners; a listener registered twice is notified twice.
    void registerListener(TimeInfoListener* listener);
    // Any thread. Removes every registration of the listener, so that an owner can destroy a
    // listener before the manager.
    void unregisterListener(TimeInfoListener* listener);

    // Audio thread, once per host block; a null record changes nothing. Tempo (BPM) and position
    // (quarter notes) listeners hear a change beyond the threshold, with the transport state;
    // time-information listeners hear every call.
    void setTimeInfo(const ZT::AB::TimeInfo* info);

    double getTempo() const { return m_dTempo.load(std::memory_order_relaxed); }
    double getPosition() const { return m_dPosition.load(std::memory_order_relaxed); }
    bool isPlaying() const { return m_bPlaying.load(std::memory_order_relaxed); }
    bool isEnabled() const { return m_bEnabled.load(std::memory_order_relaxed); }
    // Disabled, setTimeInfo takes over nothing and notifies nobody.
    void setEnabled(bool on) { m_bEnabled.store(on, std::memory_order_relaxed); }

private:
    struct List {
        std::mutex m_mutex; // not recursive
        std::vector<TimeInfoListener*> m_listeners;
    };

    // Audio thread: a list whose mutex is held elsewhere is skipped for this block.
    template <class F>
    static void notify(List& list, F&& f) {
        std::unique_lock<std::mutex> lock(list.m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        for (TimeInfoListener* l : list.m_listeners) f(l);
    }

    List m_position;
    List m_tempo;
    List m_timeInfo;
    // Written only by setTimeInfo; atomics so that a registration on another thread reads whole
    // values.
    std::atomic<double> m_dTempo{120.0};  // BPM
    std::atomic<double> m_dPosition{0.0}; // quarter notes
    std::atomic<bool> m_bPlaying{false};
    std::atomic<bool> m_bEnabled{true};
};

}  // namespace ZT::DSP
