#include "Assertion_GP.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "DebugTrace_GP.h"
#include "FileStreams_LINUX.h"
#include "Message_GP.h"

namespace ZT::GP {

std::atomic<int32_t> s_iAssertReenter{1};

namespace {

constexpr size_t kMaxText = 1024;

thread_local bool s_isRealtimeThread = false;

// A text is shown only when it is plain 7-bit ASCII shorter than 1024 bytes: anything else may be
// a corrupted pointer's garbage and is dropped rather than printed.
const char* sanitise(const char* text) {
    if (!text) return nullptr;
    for (size_t i = 0; i < kMaxText; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0) return text;
        if (c > 127) return nullptr;
    }
    return nullptr;
}

bool debuggerAttached() {
    MACOS::InputFileStream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

}  // namespace

bool& getThreadIsRealtimeThreadImpl() {
    return s_isRealtimeThread;
}

void Assertion::setThreadAsRealtimeThread() {
    getThreadIsRealtimeThreadImpl() = true;
}

void Assertion::clearRealtimeThread() {
    getThreadIsRealtimeThreadImpl() = false;
}

bool Assertion::isRealtimeThread() {
    return getThreadIsRealtimeThreadImpl();
}

const char* Assertion::exception::what() const noexcept {
    thread_local char szWhat[kMaxText];
    if (m_pMessage)
        std::snprintf(szWhat, sizeof szWhat, "Assertion in %s:%d %s", m_pFile ? m_pFile : "(null)", m_iLine,
                      m_pMessage);
    else
        std::snprintf(szWhat, sizeof szWhat, "Assertion in %s:%d", m_pFile ? m_pFile : "(null)", m_iLine);
    return szWhat;
}

void Assertion::DoFail(const char* file, int line, const char* message) {
    file = sanitise(file);
    message = sanitise(message);
    if (s_bThrowException) throw exception(file, line, message);

    // A second report while one is in progress (another thread, or a check failing inside the
    // message box) breaks into an attached debugger and then goes on with its own report.
    if (s_iAssertReenter.fetch_sub(1) <= 0) {
        s_iAssertReenter.fetch_add(1);
        if (debuggerAttached()) std::raise(SIGTRAP);
    }

    if (s_PreAssertionHandler) s_PreAssertionHandler(file, line);

    if (!isRealtimeThread()) {
        char text[kMaxText];
        const char* shownFile = file ? file : "(null)";
        if (message)
            std::snprintf(text, sizeof text, "Error %s:%d\n\n%s", shownFile, line, message);
        else
            std::snprintf(text, sizeof text, "Error %s:%d", shownFile, line);
        Message::show(CharSequence<char>(text), Message::eOk, Message::eButtonNone, Message::eIconInformation,
                      nullptr);
    }

    if (s_TerminationHandler) s_TerminationHandler();
    flushTraceFile();
    // The process goes on, so the report is over: the next failure is not nested.
    s_iAssertReenter.fetch_add(1);
    throw exception(file, line, message);
}

}  // namespace ZT::GP
