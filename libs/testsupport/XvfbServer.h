#pragma once
// A private X server for the X11 tests: Xvfb on a free display number that it picks itself
// (-displayfd), stopped with the object. When it cannot start, error says why; the tests then
// fail rather than skip.
#include <string>

#include "ServiceProcess.h"

namespace ZT::UIA::TEST {

class XvfbServer {
public:
    XvfbServer() {
        // The server writes its display number once it accepts connections.
        const std::string number = m_process.start(
            {"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        if (number.empty()) {
            error = "Xvfb did not start (is the xvfb package installed?)";
            return;
        }
        display = ":" + number;
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return !display.empty(); }

    std::string display;
    std::string error;

private:
    ZT::TEST::ServiceProcess m_process;
};

}  // namespace ZT::UIA::TEST
