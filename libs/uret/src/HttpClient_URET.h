#pragma once
// The HTTP layer of usage reporting: GET and POST over https only, with the peer's certificate
// and host name always verified, and the outcome of one transfer that a thread can wait for.
// The HTTP library (libcurl) stays inside HttpClient_URET.cpp, where one thread of the client's
// own runs all of it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zt::uret {

using HttpCompletion = std::function<void(bool, std::string)>;

// Written by one completion, read by one waiter, each under the mutex.
class AsyncHttpResult {
public:
    // Waits until the completion has stored the outcome or the time-out (ms, steady clock)
    // has passed; without an outcome, success is false and the message "Timeout expired".
    // A time-out of 0 gives that at once.
    void waitForResult(unsigned timeoutMs);

    bool success = false;
    std::string message;
    std::mutex mutex;
    std::condition_variable condition;
    bool completed = false;
};

// A completion that holds the result only weakly: an outcome whose waiter has gone is dropped.
HttpCompletion asyncCompletionCallback(const std::shared_ptr<AsyncHttpResult>& result);

class HttpClient {
public:
    static constexpr const char* kBadStatus = "HTTP status code not in 2xx range";
    static constexpr const char* kCancelled = "Request cancelled";

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Any thread. The completion runs once, on the client's thread or (for a URL that is not
    // https, or after cancel) on the caller's: true with the body for a 2xx answer, else false
    // with the error's text.
    void get(const std::string& url, HttpCompletion completion);
    void post(const std::string& url, const std::string& body, HttpCompletion completion);

    // Sleeps until the deadline, cancels what is still under way, waits at most `settleMs`
    // for it to end and starts a fresh cancellation source.
    void cancelAndReset(std::chrono::steady_clock::time_point deadline, unsigned settleMs = 1000);
    // Cancels the requests under way and every request made until reset.
    void cancel();
    void reset();
    // Waits until no request is under way; false when the time-out passed first.
    bool waitIdle(unsigned timeoutMs);
    bool waitIdleUntil(std::chrono::steady_clock::time_point deadline);
    // The end of this client's use: cancels what is under way and every later request, and waits
    // until the deadline at most for it and for the client's thread to end; the destructor then
    // waits no more. False when a completion is still to run or the thread still runs (the
    // destructor then leaves it to end on its own and keeps this module loaded).
    bool endBy(std::chrono::steady_clock::time_point deadline);

    // Time-out of each request, in milliseconds.
    void setRequestTimeout(unsigned ms);

    // Starts the HTTP library (and the TLS library under it) once per process; every client
    // calls it.
    static void prepareLibrary() noexcept;
    // For the end of the process: from here on no completion is called, and those already
    // running are waited for at most `waitMs`. Calls nothing of the HTTP library.
    static void closeForExit(unsigned waitMs) noexcept;

private:
    struct State;
    void request(bool post, const std::string& url, const std::string& body, HttpCompletion completion);
    std::shared_ptr<State> m_state;
};

}  // namespace zt::uret
