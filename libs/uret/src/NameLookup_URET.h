#pragma once
// A host name looked up on a thread of its own, so that a name server that never answers keeps
// no stop and no end of the process waiting: a lookup given up on while it runs is left to end
// on its own, and this module then stays loaded for its thread's sake.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zt::uret {

class NameLookup {
public:
    enum class State { running, found, failed };

    // Starts looking up `host` (a name, never an address) for TCP port `port`.
    NameLookup(const std::string& host, unsigned port);
    ~NameLookup();
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // Waits at most `timeout` for the lookup to end.
    State wait(std::chrono::milliseconds timeout);
    // Once found: the numeric addresses in the order the C library gives them, without brackets.
    const std::vector<std::string>& addresses() const { return m_addresses; }
    // Once failed: why.
    const std::string& error() const { return m_error; }

    // Whether `host` (bare or in brackets) is a numeric address, which needs no lookup.
    static bool isAddress(std::string host);

    struct Request;  // shared with the thread

private:
    std::shared_ptr<Request> m_request;
    unsigned long m_thread = 0;
    bool m_threadStarted = false;
    State m_state = State::running;
    std::vector<std::string> m_addresses;
    std::string m_error;
};

}  // namespace zt::uret
