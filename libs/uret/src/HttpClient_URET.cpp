#include "HttpClient_URET.h"

#include "ChildReaper_LINUX.h"
#include "NameLookup_URET.h"
#include "Thread_GP.h"

#include <fcntl.h>

#include <atomic>
#include <thread>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cpprest/http_client.h>
#include <pplx/pplxtasks.h>
#include <pplx/threadpool.h>

namespace zt::uret {

void AsyncHttpResult::waitForResult(unsigned timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    if (timeoutMs != 0 &&
        condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return completed; }))
        return;
    if (completed && timeoutMs != 0) return;
    success = false;
    message = "Timeout expired";
}

HttpCompletion asyncCompletionCallback(const std::shared_ptr<AsyncHttpResult>& result) {
    std::weak_ptr<AsyncHttpResult> weak = result;
    return [weak](bool delivered, std::string text) {
        if (std::shared_ptr<AsyncHttpResult> r = weak.lock()) {
            std::lock_guard<std::mutex> lock(r->mutex);
            r->success = delivered;
            r->message = std::move(text);
            r->completed = true;
            r->condition.notify_all();
        }
    };
}

namespace {

// OpenSSL checks the peer's name against its subject alternative names only: an address against
// the IP entries, a host name against the DNS entries, never the subject's common name. A
// mismatch fails the chain before the HTTP library's own check (which would fall back to the
// common name) is asked.
void requireAlternativeName(boost::asio::ssl::context& context, std::string host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(context.native_handle());
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1)
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
}

// Completions are counted while they run, so that the end of the process can wait for them
// before the module's static objects go; once closed, none is called.
std::atomic<bool> s_closed{false};
std::atomic<int> s_runningCompletions{0};

bool enterCompletion() {
    ++s_runningCompletions;
    if (!s_closed) return true;
    --s_runningCompletions;
    return false;
}

}  // namespace

struct HttpClient::State {
    std::mutex mutex;
    std::condition_variable idle;
    pplx::cancellation_token_source source;
    unsigned pending = 0;
    unsigned timeoutMs = 10000;
    bool ended = false;  // endBy has waited what the owner allows
    // The threads that wait for name lookups: each ends within one poll of a cancel.
    struct Waiter {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Waiter> waiters;

    // Joins the waiters that have ended, or all of them; the caller holds no lock.
    void joinWaiters(bool all) {
        std::vector<Waiter> done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto it = waiters.begin(); it != waiters.end();) {
                if (all || *it->ended) {
                    done.push_back(std::move(*it));
                    it = waiters.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (Waiter& w : done) {
            // A completion that ends the client runs on a waiter: that one ends on its own.
            if (w.thread.get_id() == std::this_thread::get_id()) w.thread.detach();
            else w.thread.join();
        }
    }
};

HttpClient::HttpClient() : m_state(std::make_shared<State>()) {
    // Started here rather than on the HTTP library's first thread, so that the TLS library's
    // clean-up at exit also frees the state of those threads.
    OPENSSL_init_ssl(0, nullptr);
}

HttpClient::~HttpClient() {
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ended = m_state->ended;
    }
    if (!ended) endBy(std::chrono::steady_clock::now() + std::chrono::milliseconds(1000));
    m_state->joinWaiters(true);
}

void HttpClient::setRequestTimeout(unsigned ms) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->timeoutMs = ms;
}

void HttpClient::get(const std::string& url, HttpCompletion completion) { request(false, url, {}, std::move(completion)); }

void HttpClient::post(const std::string& url, const std::string& body, HttpCompletion completion) {
    request(true, url, body, std::move(completion));
}

namespace {

// One request: a URL that names its host has the name looked up first (see NameLookup), then
// each address found is tried in turn until one is reached; the HTTP library is handed
// addresses only, so it never waits on a name server, and the name goes in the Host header,
// from which it also takes the name the peer's certificate must hold and the one it sends.
struct Transfer {
    bool post = false;
    std::string body;
    web::uri uri;
    pplx::cancellation_token token = pplx::cancellation_token::none();
    unsigned timeoutMs = 0;
    std::function<void(bool, std::string)> finish;
    std::unique_ptr<NameLookup> lookup;
    std::chrono::steady_clock::time_point lookupDeadline;
    std::vector<std::string> addresses;  // empty when the URL holds an address
    size_t nextAddress = 0;
};

constexpr auto kLookupPoll = std::chrono::milliseconds(10);

// Errors of a connection that never reached the peer: another address may.
bool unreached(const std::error_code& ec) {
    switch (ec.value()) {
        case ECONNREFUSED:
        case ENETUNREACH:
        case EHOSTUNREACH:
        case EHOSTDOWN:
        case ENETDOWN:
        case EADDRNOTAVAIL:
        case EAFNOSUPPORT:
            return true;
        default:
            return false;
    }
}

// The HTTP library opens the connection's socket inheritable, and its socket may be touched only
// by the library's own code: a socket our code opened and handed to it would run our copy of the
// library's reactor on its threads. The first moment our code meets the open socket is the start
// of the TLS handshake, right after the connect: from then on a program the host starts holds
// none of it. The socket is found from the handshake's SSL object, where the handle's hook left it.
int socketIndex() {
    static const int s_index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return s_index;
}

void closeOnExecAtHandshake(const SSL* ssl, int where, int) {
    if (!(where & SSL_CB_HANDSHAKE_START)) return;
    auto* socket = static_cast<boost::asio::ip::tcp::socket*>(SSL_get_ex_data(ssl, socketIndex()));
    if (!socket) return;
    const int fd = socket->native_handle();
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFD) : -1;
    if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

void closeOnExecOnceOpen(web::http::client::native_handle handle) {
    auto* stream = static_cast<boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>*>(handle);
    SSL* ssl = stream->native_handle();
    if (socketIndex() < 0 || SSL_set_ex_data(ssl, socketIndex(), &stream->next_layer()) != 1) return;
    SSL_set_info_callback(ssl, &closeOnExecAtHandshake);
}

void send(const std::shared_ptr<Transfer>& t) {
    const std::string host = t->uri.host();
    web::uri target = t->uri;
    if (!t->addresses.empty()) {
        // Set as a component, an IPv6 address goes to the library's resolver without the
        // brackets that a URL's text needs and that it cannot resolve.
        web::uri_builder b(t->uri);
        b.set_host(t->addresses[t->nextAddress++]);
        target = b.to_uri();
    }
    web::http::client::http_client_config config;
    // The handle is the TLS stream only for https (the service's only scheme).
    if (target.scheme() == "https") config.set_nativehandle_options(&closeOnExecOnceOpen);
    config.set_validate_certificates(true);
    config.set_ssl_context_callback([host](boost::asio::ssl::context& context) { requireAlternativeName(context, host); });
    config.set_timeout(std::chrono::milliseconds(t->timeoutMs));
    auto client = std::make_shared<web::http::client::http_client>(target, config);
    web::http::http_request req(t->post ? web::http::methods::POST : web::http::methods::GET);
    if (t->post) req.set_body(t->body, "text/plain; charset=utf-8");
    if (!t->addresses.empty()) req.headers().add("Host", host);
    // One request per connection: nothing stays open in the host's process between sends.
    req.headers().add("Connection", "close");
    client->request(req, t->token)
        .then([](web::http::http_response response) {
            const auto code = response.status_code();
            if (code < 200 || code > 299) throw web::http::http_exception(HttpClient::kBadStatus);
            return response.extract_vector();
        })
        .then([t, client](pplx::task<std::vector<unsigned char>> task) {
            try {
                const std::vector<unsigned char> bytes = task.get();
                t->finish(true, std::string(bytes.begin(), bytes.end()));
            } catch (const web::http::http_exception& e) {
                if (e.error_code() == std::errc::operation_canceled) {
                    t->finish(false, HttpClient::kCancelled);
                } else if (unreached(e.error_code()) && t->nextAddress < t->addresses.size() && !t->token.is_canceled()) {
                    try {
                        send(t);
                    } catch (const std::exception& next) {
                        t->finish(false, next.what());
                    }
                } else {
                    t->finish(false, e.what());
                }
            } catch (const pplx::task_canceled&) {
                t->finish(false, HttpClient::kCancelled);
            } catch (const std::exception& e) {
                t->finish(false, e.what());
            }
        });
}

// Waits for the lookup on a thread of this client's: a cancel, the end of the process and the
// request's time-out end the wait within one poll, and the lookup is left to the C library.
void awaitLookup(const std::shared_ptr<Transfer>& t) {
    try {
        zt::this_thread::set_name("URET_LookupWait");
    } catch (const std::exception&) {
    }
    try {
        for (;;) {
            if (t->token.is_canceled() || s_closed) {
                t->lookup.reset();
                t->finish(false, HttpClient::kCancelled);
                return;
            }
            switch (t->lookup->wait(kLookupPoll)) {
                case NameLookup::State::running:
                    if (std::chrono::steady_clock::now() >= t->lookupDeadline) {
                        t->lookup.reset();
                        t->finish(false, "Name lookup timed out");
                        return;
                    }
                    continue;
                case NameLookup::State::failed: {
                    const std::string error = t->lookup->error();
                    t->lookup.reset();
                    t->finish(false, error);
                    return;
                }
                case NameLookup::State::found:
                    t->addresses = t->lookup->addresses();
                    t->lookup.reset();
                    send(t);
                    return;
            }
        }
    } catch (const std::exception& e) {
        t->lookup.reset();
        t->finish(false, e.what());
    }
}

}  // namespace

void HttpClient::request(bool post, const std::string& url, const std::string& body, HttpCompletion completion) {
    // From the first request on, the HTTP library's threads may run this module's code at any
    // later time (continuations, the destructors of tasks and of the client's configuration),
    // also after the last completion has counted itself out: a host must not unmap it then.
    ZT::MACOS::keepThisModuleLoaded();
    std::shared_ptr<State> st = m_state;
    auto t = std::make_shared<Transfer>();
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        t->token = st->source.get_token();
        t->timeoutMs = st->timeoutMs;
        ++st->pending;
    }
    preparePool();
    // Runs once per request, whatever happens.
    t->finish = [st, completion = std::move(completion)](bool ok, std::string text) {
        if (completion && enterCompletion()) {
            struct Leave {
                ~Leave() { --s_runningCompletions; }
            } leave;
            completion(ok, std::move(text));
        }
        std::lock_guard<std::mutex> lock(st->mutex);
        --st->pending;
        st->idle.notify_all();
    };
    try {
        t->uri = web::uri(url);
        if (t->uri.scheme() != "https" || t->uri.host().empty()) {
            t->finish(false, "Only https URLs are used: " + url);
            return;
        }
        if (t->token.is_canceled()) {
            t->finish(false, kCancelled);
            return;
        }
        t->post = post;
        t->body = body;
        if (NameLookup::isAddress(t->uri.host())) {
            send(t);
            return;
        }
        t->lookup = std::make_unique<NameLookup>(t->uri.host(), unsigned(t->uri.port() > 0 ? t->uri.port() : 443));
        t->lookupDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(t->timeoutMs);
        st->joinWaiters(false);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread waiter([t, ended] {
            awaitLookup(t);
            *ended = true;
        });
        std::lock_guard<std::mutex> lock(st->mutex);
        st->waiters.push_back({std::move(waiter), ended});
    } catch (const std::exception& e) {
        t->finish(false, e.what());
    }
}

void HttpClient::cancel() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->source.cancel();
}

void HttpClient::reset() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->source = pplx::cancellation_token_source();
}

bool HttpClient::waitIdle(unsigned timeoutMs) {
    return waitIdleUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
}

bool HttpClient::waitIdleUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->idle.wait_until(lock, deadline, [this] { return m_state->pending == 0; });
}

bool HttpClient::endBy(std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->source.cancel();
        m_state->ended = true;
    }
    return waitIdleUntil(deadline);
}

void HttpClient::preparePool() noexcept {
    static std::once_flag once;
    try {
        std::call_once(once, [] {
            try {
                // Without this the library's first use starts 40 threads; requests are made one
                // at a time and everything they do is asynchronous.
                crossplat::threadpool::initialize_with_threads(kPoolThreads);
            } catch (const std::exception&) {
                // Another user of the shared library in this process made the pool first.
            }
        });
    } catch (...) {
    }
}

void HttpClient::closeForExit(unsigned waitMs) noexcept {
    s_closed = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (s_runningCompletions > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpClient::cancelAndReset(std::chrono::steady_clock::time_point deadline, unsigned settleMs) {
    while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel();
    waitIdle(settleMs);
    reset();
}

}  // namespace zt::uret
