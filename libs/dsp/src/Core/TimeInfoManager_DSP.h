#pragma once
// Hands the host's transport of each block to the DSP objects that asked for it: tempo,
// position and the whole time information, each aspect with its own listener list.
//
// Threads: registerListener on the main thread; setTimeInfo on the audio thread, which only
// try-locks each list and skips a busy list for that block.
#include <mutex>
#include <vector>

#include "TimeInfoListener_DSP.h"

namespace ZT::AB {
struct TimeInfo;
}

namespace ZT::DSP {

class TimeInfoManager {
public:
    TimeInfoManager() = default;
    TimeInfoManager(const TimeInfoManager&) = delete;
    TimeInfoManager& operator=(const TimeInfoManager&) = delete;

    // Sends the listener the current tempo and position when it wants them, then links it into
    // the list of each aspect it wants; time information reaches it with the next block.
    void registerListener(TimeInfoListener* listener);
    void unregisterListener(TimeInfoListener* listener);
    // Tempo and position listeners hear of a change above 1e-15; time-information listeners
    // hear every call. A template so that the DSP library needs no audio-base header: TInfo is
    // the audio base's TimeInfo (tempo in BPM, position in quarter notes).
    template <class TInfo>
    void setTimeInfo(const TInfo* info) {
        if (!info || !m_bEnabled) return;
        const double tempo = info->m_fTempo;
        const double position = info->m_position.m_dPosition;
        const bool playing = (info->m_iFlags & 2u) != 0;
        if (tempo - m_dTempo > 1e-15 || m_dTempo - tempo > 1e-15) {
            m_dTempo = tempo;
            notify(m_tempo, [&](TimeInfoListener* l) { l->onBPMChanged(tempo); });
        }
        if (position - m_dPosition > 1e-15 || m_dPosition - position > 1e-15 || playing != m_bPlaying) {
            m_dPosition = position;
            m_bPlaying = playing;
            notify(m_position, [&](TimeInfoListener* l) { l->onPositionChanged(position, playing); });
        }
        notify(m_timeInfo, [&](TimeInfoListener* l) { l->onTimeInfoChanged(info); });
    }

    double getTempo() const { return m_dTempo; }
    double getPosition() const { return m_dPosition; }
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool on) { m_bEnabled = on; }

private:
    struct List {
        std::mutex m_mutex;
        std::vector<TimeInfoListener*> m_listeners;
    };

    // Audio thread: a list another thread is changing is skipped for this block.
    template <class F>
    static void notify(List& list, F&& f) {
        std::unique_lock<std::mutex> lock(list.m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        for (TimeInfoListener* l : list.m_listeners) f(l);
    }

    List m_tempo;
    List m_position;
    List m_timeInfo;
    double m_dTempo = 120.0;        // BPM
    double m_dPosition = 0.0;       // quarter notes
    bool m_bPlaying = false;
    bool m_bEnabled = true;
};

}  // namespace ZT::DSP
