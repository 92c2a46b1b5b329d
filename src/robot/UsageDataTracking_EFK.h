#pragma once
// Usage reporting of the framework: started by the application when it initialises, stopped at
// shut-down. Events are reported only after the user has opted in.
#include <cstdint>
#include <string>

namespace ZT::UIA {
class Application;
}

namespace ZT::EFK::usage_data_tracking {

struct Config {
    std::string productName;
    std::string version;            // "1.4.1.81"
    int service = 0;                // 0: the default service
    bool automaticStartEvent = false;
    bool forcedOptIn = false;
    int defaultViewSizePercent = 100;
};

// Main thread.
void init(ZT::UIA::Application& app, const Config& config);
void deInit();
// Recorded as properties of later events; callable from the audio thread (never blocks).
void setSampleRate(uint64_t rate);
void setBufferSize(uint64_t frames);

}  // namespace ZT::EFK::usage_data_tracking
