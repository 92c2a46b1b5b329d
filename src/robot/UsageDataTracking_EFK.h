#pragma once
// The framework's entry into usage reporting: the application starts it with its product name
// and version and ends it at shut-down; instances report host, sample rate and buffer size; the
// plug-in menu shows and changes the user's opt-in. Nothing is reported before the user has
// opted in.
#include <cstdint>
#include <string>

#include "VersionNumber_GP.h"

namespace ZT::UIA {
class Application;
}

namespace ZT::EFK::usage_data_tracking {

struct Config {
    std::string name;                // product name: preference domain and cache folder
    ZT::GP::VersionNumber version;
    int tokenMode = 0;               // 1: the internal project token
    bool sendStartEvent = false;     // the library queues the start event at init
    bool betaBuild = false;          // reported as "Beta"; does not opt the user in
    uint32_t defaultViewSize = 0;
};

// Main thread.
void init(ZT::UIA::Application& app, const Config& config);
// Main thread. Waits at most 2 s for the end event, then ends reporting (about 3 s at most).
void deInit();
// Opting in queues the session's start event (once, as enqueueStartEvent).
void setEnabled(bool enabled);
bool isEnabled();
bool startEventWasEnqueued();
// Any instance may call it; the start event is queued once, and only for a user who opted in.
void enqueueStartEvent();

void setHostProperties(const std::string& hostName, const std::string& hostVersion);
// Audio thread (buffer size) and wherever the rate changes: stores the value only; it is read
// when an event is queued. Never blocks, never allocates.
void setSampleRate(uint64_t rate);
void setBufferSize(uint64_t frames);
void setDefaultViewSizeProperty(uint32_t size);
void setInstanceCountProperties();
void setInstanceViewSizeProperties();

// The process-wide count of open editors, reported as "Editors open count".
void onEditorOpened();
void onEditorClosed();

}  // namespace ZT::EFK::usage_data_tracking
