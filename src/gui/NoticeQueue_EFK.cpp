/*
 * Hands notices from whatever thread raises them to the open editor, with one mutex guarding both
 * the waiting queue and the flag that says an editor is showing.
 */
#include "NoticeQueue_EFK.h"

namespace ZT::EFK::GUI {

void NoticeQueue::setShown(bool shown)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bShown = shown;
    if (!shown)
        m_waiting.clear();
}

bool NoticeQueue::takeNotice(const std::string& title, const std::string& text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bShown)
        return false;
    if (m_waiting.size() < kMaxWaiting)
        m_waiting.push_back({title, text});
    // Even a notice dropped at the limit counts as taken.
    return true;
}

std::optional<NoticeQueue::Notice> NoticeQueue::next()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_waiting.empty())
        return std::nullopt;
    Notice notice = std::move(m_waiting.front());
    m_waiting.pop_front();
    return notice;
}

}  // namespace ZT::EFK::GUI
