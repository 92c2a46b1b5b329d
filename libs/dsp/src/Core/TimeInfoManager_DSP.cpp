#include "TimeInfoManager_DSP.h"

#include <algorithm>

namespace ZT::DSP {

void TimeInfoManager::registerListener(TimeInfoListener* listener) {
    if (!listener) return;
    const unsigned int aspects = listener->getTimeInfoAspects();
    auto link = [&](List& list) {
        std::lock_guard<std::mutex> guard(list.m_mutex);
        if (std::find(list.m_listeners.begin(), list.m_listeners.end(), listener) == list.m_listeners.end())
            list.m_listeners.push_back(listener);
    };
    if (aspects & TimeInfoListener::eTempo) {
        listener->onBPMChanged(m_dTempo);
        link(m_tempo);
    }
    if (aspects & TimeInfoListener::ePosition) {
        listener->onPositionChanged(m_dPosition, m_bPlaying);
        link(m_position);
    }
    if (aspects & TimeInfoListener::eTimeInfo) {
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

}  // namespace ZT::DSP
