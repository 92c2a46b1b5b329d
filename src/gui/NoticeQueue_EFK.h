#pragma once
// The notices of one instance on their way to its editor's box: taken on whatever thread works
// for the instance (the editor's own work, a host's program call), shown one at a time by the
// open editor from its idle calls. Without an open editor nothing is taken, and the notice goes
// to the platform's box (standard error).
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "Message_GP.h"

namespace ZT::EFK::GUI {

class NoticeQueue : public ZT::GP::Message::Target {
public:
    struct Notice {
        std::string title;
        std::string text;
    };
    // At most this many wait; a flood of notices shows its first ones.
    static constexpr size_t kMaxWaiting = 8;

    // Main thread: whether an editor shows the notices. Those waiting when it stops are dropped
    // (standard error had them too).
    void setShown(bool shown);
    // Any thread.
    bool takeNotice(const std::string& title, const std::string& text) override;
    // Main thread: the oldest notice waiting, taken off the queue.
    std::optional<Notice> next();

private:
    std::mutex m_mutex;
    bool m_bShown = false;
    std::deque<Notice> m_waiting;
};

}  // namespace ZT::EFK::GUI
