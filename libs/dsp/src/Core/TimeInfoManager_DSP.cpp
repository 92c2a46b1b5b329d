#include "TimeInfoManager_DSP.h"

#include "TimeInfo_AB.h"

#include <algorithm>
#include <cmath>

namespace ZT::DSP {

namespace {

bool changed(double now, double stored) { return std::fabs(now - stored) > TimeInfoManager::kChangeThreshold; }

} // namespace

void TimeInfoManager::registerListener(TimeInfoListener* listener) {
    if (!listener) return;
    const unsigned int aspects = listener->getTimeInfoAspects();
    // The first value goes out before the mutex is taken, so the listener starts from the
    // stored state; a block running meanwhile may make it the value from just before.
    auto link = [&](List& list) {
        std::lock_guard<std::mutex> guard(list.m_mutex);
        list.m_listeners.push_back(listener);
    };
    if (aspects & TimeInfoListener::eTempo) {
        listener->onBPMChanged(getTempo());
        link(m_tempo);
    }
    if (aspects & TimeInfoListener::ePosition) {
        listener->onPositionChanged(getPosition(), isPlaying());
        link(m_position);
    }
    if (aspects & TimeInfoListener::eTimeInfo) {
        listener->onTimeInfoChanged(nullptr);
        link(m_timeInfo);
    }
}

void TimeInfoManager::unregisterListener(TimeInfoListener* listener) {
    for (List* list : {&m_tempo, &m_position, &m_timeInfo}) {
        std::lock_guard<std::mutex> guard(list->m_mutex);
        list->m_listeners.erase(std::remove(list->m_listeners.begin(), list->m_listeners.end(), listener),
                                list->m_listeners.end());
    }
}

void TimeInfoManager::setTimeInfo(const ZT::AB::TimeInfo* info) {
    if (!info || !isEnabled()) return;
    const bool playing = (info->m_iFlags & ZT::AB::TimeInfo::ePlaying) != 0;
    const bool playingChanged = playing != isPlaying();
    m_bPlaying.store(playing, std::memory_order_relaxed);

    const double tempo = static_cast<double>(info->m_fTempo);
    if (changed(tempo, getTempo())) {
        m_dTempo.store(tempo, std::memory_order_relaxed);
        notify(m_tempo, [tempo](TimeInfoListener* l) { l->onBPMChanged(tempo); });
    }

    // A start or stop of the transport is news even where the position stands still (a stop
    // usually does): position listeners hear it with the position.
    const double position = info->m_position.m_dPosition;
    const bool positionChanged = changed(position, getPosition());
    if (positionChanged) m_dPosition.store(position, std::memory_order_relaxed);
    if (positionChanged || playingChanged) {
        const double stored = getPosition();
        notify(m_position, [stored, playing](TimeInfoListener* l) { l->onPositionChanged(stored, playing); });
    }

    notify(m_timeInfo, [info](TimeInfoListener* l) { l->onTimeInfoChanged(info); });
}

}  // namespace ZT::DSP
