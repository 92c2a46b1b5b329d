/*
 * Resolves a host name on a separate thread while the owner waits for it in bounded steps. The
 * constructor fills a Request and gives the thread its own shared pointer to it; the thread stores
 * the outcome there and signals, and wait() copies it into the object. The destructor joins a
 * thread that has ended and detaches one that has not.
 */
#include "NameLookup_URET.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "ChildReaper_LINUX.h"

namespace zt::uret {

// Host and port are set before the thread starts and only read afterwards, so they need no lock;
// the mutex guards the other fields.
struct NameLookup::Request {
    std::string host, port;
    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;
    int result = 0;
    std::vector<std::string> addresses;
};

namespace {

void* lookUp(void* argument) {
    // Takes over the heap-allocated pointer made by the constructor, which keeps the Request alive
    // even when the NameLookup is destroyed first.
    const std::unique_ptr<std::shared_ptr<NameLookup::Request>> owner(
        static_cast<std::shared_ptr<NameLookup::Request>*>(argument));
    NameLookup::Request& r = **owner;
    pthread_setname_np(pthread_self(), "URET_Lookup");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type keeps an address from being listed once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(r.host.c_str(), r.port.c_str(), &hints, &found);
    std::vector<std::string> addresses;
    for (const addrinfo* a = result == 0 ? found : nullptr; a; a = a->ai_next) {
        const void* address = a->ai_family == AF_INET    ? &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr
                               : a->ai_family == AF_INET6 ? static_cast<const void*>(
                                                                &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr)
                                                          : nullptr;
        char text[INET6_ADDRSTRLEN] = {};
        if (address && inet_ntop(a->ai_family, address, text, sizeof text)) addresses.emplace_back(text);
    }
    if (found) freeaddrinfo(found);
    // Locked only after getaddrinfo has returned, so a slow name server cannot hold up wait() or
    // the destructor on the mutex.
    std::lock_guard<std::mutex> lock(r.mutex);
    r.result = result;
    r.addresses = std::move(addresses);
    r.ended = true;
    r.condition.notify_all();
    return nullptr;
}

}  // namespace

NameLookup::NameLookup(const std::string& host, unsigned port) : m_request(std::make_shared<Request>()) {
    m_request->host = host;
    m_request->port = std::to_string(port);
    auto* argument = new std::shared_ptr<Request>(m_request);
    pthread_t thread{};
    if (pthread_create(&thread, nullptr, &lookUp, argument) != 0) {
        // No thread exists to take the pointer over, so it is freed here; wait() then returns
        // failed at once.
        delete argument;
        m_state = State::failed;
        m_error = "Name lookup failed: no thread";
        return;
    }
    m_thread = static_cast<unsigned long>(thread);
    m_threadStarted = true;
}

NameLookup::~NameLookup() {
    if (!m_threadStarted) return;
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(m_request->mutex);
        ended = m_request->ended;
    }
    if (ended) {
        // The thread sets ended as nearly its last step, so this join is short.
        pthread_join(static_cast<pthread_t>(m_thread), nullptr);
        return;
    }
    // Its thread still waits for the name server, and runs this module's code when it wakes.
    ZT::MACOS::keepThisModuleLoaded();
    pthread_detach(static_cast<pthread_t>(m_thread));
}

NameLookup::State NameLookup::wait(std::chrono::milliseconds timeout) {
    if (m_state != State::running) return m_state;
    std::unique_lock<std::mutex> lock(m_request->mutex);
    // The predicate also covers a thread that ended before this call. On a timeout the state stays
    // running and wait() may be called again.
    if (!m_request->condition.wait_for(lock, timeout, [this] { return m_request->ended; })) return m_state;
    if (m_request->result != 0) {
        m_state = State::failed;
        // The lookup can succeed and still leave no address, as entries that are neither IPv4 nor
        // IPv6 are skipped.
        m_error = std::string("Name lookup failed: ") + gai_strerror(m_request->result);
    } else if (m_request->addresses.empty()) {
        m_state = State::failed;
        m_error = "Name lookup found no address";
    } else {
        m_state = State::found;
        m_addresses = m_request->addresses;
    }
    return m_state;
}

bool NameLookup::isAddress(std::string host) {
    // "[::1]" is tested as "::1"; "[]" is too short to be stripped and fails both tests.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    unsigned char bytes[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

}  // namespace zt::uret
