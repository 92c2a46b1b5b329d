#include "HttpClient_URET.h"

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
};

HttpClient::HttpClient() : m_state(std::make_shared<State>()) {
    // Started here rather than on the HTTP library's first thread, so that the TLS library's
    // clean-up at exit also frees the state of those threads.
    OPENSSL_init_ssl(0, nullptr);
}

HttpClient::~HttpClient() {
    cancel();
    waitIdle(1000);
}

void HttpClient::setRequestTimeout(unsigned ms) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->timeoutMs = ms;
}

void HttpClient::get(const std::string& url, HttpCompletion completion) { request(false, url, {}, std::move(completion)); }

void HttpClient::post(const std::string& url, const std::string& body, HttpCompletion completion) {
    request(true, url, body, std::move(completion));
}

void HttpClient::request(bool post, const std::string& url, const std::string& body, HttpCompletion completion) {
    std::shared_ptr<State> st = m_state;
    pplx::cancellation_token token = pplx::cancellation_token::none();
    unsigned timeoutMs = 0;
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        token = st->source.get_token();
        timeoutMs = st->timeoutMs;
        ++st->pending;
    }
    preparePool();
    // Runs once per request, whatever happens.
    auto finish = [st, completion = std::move(completion)](bool ok, std::string text) {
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
        const web::uri uri(url);
        if (uri.scheme() != "https" || uri.host().empty()) {
            finish(false, "Only https URLs are used: " + url);
            return;
        }
        if (token.is_canceled()) {
            finish(false, kCancelled);
            return;
        }
        web::http::client::http_client_config config;
        config.set_validate_certificates(true);
        config.set_ssl_context_callback(
            [host = uri.host()](boost::asio::ssl::context& context) { requireAlternativeName(context, host); });
        config.set_timeout(std::chrono::milliseconds(timeoutMs));
        auto client = std::make_shared<web::http::client::http_client>(uri, config);
        web::http::http_request req(post ? web::http::methods::POST : web::http::methods::GET);
        if (post) req.set_body(body, "text/plain; charset=utf-8");
        // One request per connection: nothing stays open in the host's process between sends.
        req.headers().add("Connection", "close");
        client->request(req, token)
            .then([](web::http::http_response response) {
                const auto code = response.status_code();
                if (code < 200 || code > 299) throw web::http::http_exception(kBadStatus);
                return response.extract_vector();
            })
            .then([finish, client](pplx::task<std::vector<unsigned char>> task) {
                try {
                    const std::vector<unsigned char> bytes = task.get();
                    finish(true, std::string(bytes.begin(), bytes.end()));
                } catch (const web::http::http_exception& e) {
                    if (e.error_code() == std::errc::operation_canceled) finish(false, kCancelled);
                    else finish(false, e.what());
                } catch (const pplx::task_canceled&) {
                    finish(false, kCancelled);
                } catch (const std::exception& e) {
                    finish(false, e.what());
                }
            });
    } catch (const std::exception& e) {
        finish(false, e.what());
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
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_state->pending == 0; });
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
