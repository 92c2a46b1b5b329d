#pragma once
// Failure report of the whole framework. A failed check calls Assertion::DoFail, which shows
// "Error <file>:<line>[\n\n<message>]" in a modal message box and then throws
// Assertion::exception. It never ends the process: the plug-in lives inside the user's host, so
// every exported entry point catches the exception and fails that one call instead.
#include <atomic>
#include <cstdint>
#include <exception>

namespace ZT::GP {

class Assertion {
public:
    using PreAssertionHandler = void (*)(const char* file, int line);
    using TerminationHandler = void (*)();

    class exception : public std::exception {
    public:
        exception(const char* file, int line, const char* message)
            : m_pFile(file), m_iLine(line), m_pMessage(message) {}
        // "Assertion in <file>:<line> <message>" (no message: "Assertion in <file>:<line>"),
        // cut to 1023 characters. The text lives in one buffer per thread and stays valid until
        // the next what() of any assertion exception on the same thread.
        const char* what() const noexcept override;

        const char* file() const { return m_pFile; }
        int line() const { return m_iLine; }
        const char* message() const { return m_pMessage; }

    private:
        const char* m_pFile;     // not owned
        int32_t m_iLine;
        const char* m_pMessage;  // not owned, may be null
    };

    // Any thread. Reports the failure and throws Assertion::exception; never returns.
    // file and message must outlive the exception (string literals, __FILE__).
    [[noreturn]] static void DoFail(const char* file, int line, const char* message = nullptr);

    static void setSilent(bool bSilent) { s_bSilent = bSilent; }
    static bool isSilent() { return s_bSilent; }

    // Per-thread mark set by the host adapter around audio processing. A failure on a marked
    // thread shows no modal box (it would stall the host's audio); it only throws.
    static void setThreadAsRealtimeThread();
    static void clearRealtimeThread();
    static bool isRealtimeThread();

    // Exception mode: DoFail throws at once, without any report.
    static inline bool s_bThrowException = false;
    // Called with the file and the line before the report.
    static inline PreAssertionHandler s_PreAssertionHandler = nullptr;
    // Called after the report, before the exception is thrown.
    static inline TerminationHandler s_TerminationHandler = nullptr;
    // Cleared by the library start-up, set by its shut-down; the report does not depend on it.
    static inline bool s_bSilent = true;
};

// Re-entry counter of DoFail: 1 while no report is in progress.
extern std::atomic<int32_t> s_iAssertReenter;

// The calling thread's real-time mark.
bool& getThreadIsRealtimeThreadImpl();

}  // namespace ZT::GP

// Checks that stay in every build: a failed check reports and throws.
#define ZT_ASSERT(cond)                                                   \
    do {                                                                  \
        if (!(cond)) ::ZT::GP::Assertion::DoFail(__FILE__, __LINE__, nullptr); \
    } while (0)
#define ZT_ASSERT_MSG(cond, msg)                                          \
    do {                                                                  \
        if (!(cond)) ::ZT::GP::Assertion::DoFail(__FILE__, __LINE__, (msg)); \
    } while (0)
#define ZT_FAIL(msg) ::ZT::GP::Assertion::DoFail(__FILE__, __LINE__, (msg))
