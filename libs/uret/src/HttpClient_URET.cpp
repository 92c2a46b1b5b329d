#include "HttpClient_URET.h"

#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <set>
#include <thread>
#include <vector>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cpprest/base_uri.h>

#include "ChildReaper_LINUX.h"
#include "FileStreams_LINUX.h"
#include "NameLookup_URET.h"
#include "Thread_GP.h"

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

using Clock = std::chrono::steady_clock;

// How long the driving thread waits on the network between looks at cancels and new requests.
constexpr auto kPoll = std::chrono::milliseconds(10);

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

// ---- The certificate authorities: read once per process, through close-on-exec streams ----

std::string readWhole(const std::string& path) {
    ZT::MACOS::InputFileStream in(path);
    if (!in.is_open()) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void addCertificates(X509_STORE* store, const std::string& pem) {
    if (pem.empty()) return;
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    if (!bio) return;
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!infos) {
        ERR_clear_error();
        return;
    }
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        const X509_INFO* info = sk_X509_INFO_value(infos, i);
        if (info->x509) X509_STORE_add_cert(store, info->x509);
        if (info->crl) X509_STORE_add_crl(store, info->crl);
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    ERR_clear_error();
}

// Where OpenSSL itself would look: SSL_CERT_FILE or its default file (the system bundle), and
// the folders of SSL_CERT_DIR, whose files are all read at once rather than on each lookup.
struct StoreSource {
    std::string file, dirs;
    bool operator==(const StoreSource& o) const { return file == o.file && dirs == o.dirs; }
};

StoreSource currentSource() {
    StoreSource s;
    const char* file = std::getenv(X509_get_default_cert_file_env());
    s.file = file ? file : X509_get_default_cert_file();
    if (const char* dirs = std::getenv(X509_get_default_cert_dir_env())) s.dirs = dirs;
    return s;
}

X509_STORE* makeStore(const StoreSource& source) {
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    std::string pem = readWhole(source.file);
    if (pem.empty() && !std::getenv(X509_get_default_cert_file_env()))
        pem = readWhole("/etc/ssl/certs/ca-certificates.crt");
    addCertificates(store, pem);
    size_t from = 0;
    while (from <= source.dirs.size() && !source.dirs.empty()) {
        const size_t colon = std::min(source.dirs.find(':', from), source.dirs.size());
        const std::string dir = source.dirs.substr(from, colon - from);
        from = colon + 1;
        if (dir.empty()) continue;
        if (DIR* d = ::opendir(dir.c_str())) {
            std::vector<std::string> names;
            while (const dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') names.emplace_back(e->d_name);
            ::closedir(d);
            for (const std::string& name : names) {
                struct stat st {};
                const std::string path = dir + "/" + name;
                if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) addCertificates(store, readWhole(path));
            }
        }
    }
    return store;
}

// The store every connection shares; made again only when the variables naming it change. Each
// connection holds a reference of its own. The holder is made as the library is started, before
// reporting registers its exit handler: at exit it goes after that handler has ended the client
// threads, and before the TLS library's own clean-up.
struct StoreHolder {
    std::mutex mutex;
    X509_STORE* store = nullptr;
    StoreSource source;
    ~StoreHolder() {
        if (store) X509_STORE_free(store);
    }
};

StoreHolder& storeHolder() {
    static StoreHolder s_holder;
    return s_holder;
}

X509_STORE* sharedStore() {
    StoreHolder& h = storeHolder();
    const StoreSource source = currentSource();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (!h.store || !(source == h.source)) {
        if (h.store) X509_STORE_free(h.store);
        h.store = makeStore(source);
        h.source = source;
    }
    if (h.store) X509_STORE_up_ref(h.store);
    return h.store;
}

// ---- One request ----

struct Transfer {
    bool post = false;
    std::string url;  // host in lower case
    std::string host;
    unsigned port = 443;
    std::string body;
    std::shared_ptr<std::atomic<bool>> cancelled;  // the cancellation source at its making
    Clock::time_point deadline;
    std::function<void(bool, std::string)> finish;
    std::unique_ptr<NameLookup> lookup;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    std::string response;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() { release(nullptr); }
    void release(CURLM* multi) {
        if (easy) {
            if (multi) curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        curl_slist_free_all(headers);
        headers = nullptr;
        curl_slist_free_all(resolve);
        resolve = nullptr;
    }
};

size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->response.append(data, size * count);
    return size * count;
}

// Every socket is made close-on-exec as it is made: a program started during the connect
// holds none of them.
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address) {
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    return fd >= 0 ? fd : CURL_SOCKET_BAD;
}

// The shared authorities, and the peer's name checked against its subject alternative names
// only: an address against the IP entries, a host name against the DNS entries, never the
// subject's common name (which the HTTP library would fall back on).
CURLcode prepareTls(CURL*, void* sslContext, void* user) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    const Transfer& t = *static_cast<const Transfer*>(user);
    X509_STORE* store = sharedStore();
    if (!store) return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set_cert_store(context, store);
    std::string host = t.host;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(context);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1)
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
    return CURLE_OK;
}

// The easy handle of a request; `addresses` (no brackets) are the looked-up ones, empty when
// the URL holds an address. False with the reason when it cannot be made.
bool prepare(Transfer& t, const std::vector<std::string>& addresses, std::string& why) {
    t.easy = curl_easy_init();
    if (!t.easy) {
        why = "The HTTP library could not start a request";
        return false;
    }
    CURL* e = t.easy;
    const long remainingMs = std::max<long>(
        1, long(std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - Clock::now()).count()));
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, remainingMs);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // No file of authorities is opened per connection: the shared store stands in for them.
    curl_easy_setopt(e, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    curl_easy_setopt(e, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &prepareTls);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t);
    // One request per connection: nothing stays open in the host's process between sends.
    t.headers = curl_slist_append(t.headers, "Connection: close");
    if (t.post) {
        t.headers = curl_slist_append(t.headers, "Content-Type: text/plain; charset=utf-8");
        t.headers = curl_slist_append(t.headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.body.size()));
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    if (!addresses.empty()) {
        // The library is handed the addresses found, so it never waits on a name server; the
        // URL keeps the name, which the peer's certificate must hold and which goes in the
        // Host header and the handshake.
        std::string entry = t.host + ":" + std::to_string(t.port) + ":";
        for (size_t i = 0; i < addresses.size(); ++i) {
            if (i) entry += ',';
            entry += addresses[i].find(':') != std::string::npos ? "[" + addresses[i] + "]" : addresses[i];
        }
        t.resolve = curl_slist_append(nullptr, entry.c_str());
        curl_easy_setopt(e, CURLOPT_RESOLVE, t.resolve);
    }
    return t.headers != nullptr && (addresses.empty() || t.resolve != nullptr);
}

std::set<int> openDescriptors() {
    std::set<int> fds;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.' && std::atoi(e->d_name) != ::dirfd(d)) fds.insert(std::atoi(e->d_name));
        ::closedir(d);
    }
    return fds;
}

// The HTTP library's multi handle opens a pair of local sockets for its wake-up without the
// close-on-exec flag: they get it at once (one handle per client, made at its first request).
CURLM* openMulti() {
    const std::set<int> before = openDescriptors();
    CURLM* multi = curl_multi_init();
    for (const int fd : openDescriptors()) {
        if (before.count(fd)) continue;
        struct stat st {};
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC) && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.ss_family == AF_UNIX)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    return multi;
}

}  // namespace

// Everything of the HTTP library runs on one thread per client, "URET_Http", which drives its
// requests: a cancel is a flag that thread reads between two steps of the exchange, so no
// connection is ever closed under the library's feet by another thread.
struct HttpClient::State {
    std::mutex mutex;
    std::condition_variable idle;
    std::condition_variable work;
    std::shared_ptr<std::atomic<bool>> source = std::make_shared<std::atomic<bool>>(false);
    unsigned pending = 0;
    unsigned timeoutMs = 10000;
    bool ended = false;  // endBy: every request from here on is cancelled
    std::deque<std::shared_ptr<Transfer>> incoming;
    std::thread driver;
    std::thread::id driverId;
    bool driverEnded = false;

    void drive();
    void driveWith(CURLM* multi, std::vector<std::shared_ptr<Transfer>>& looking,
                   std::vector<std::shared_ptr<Transfer>>& active);
};

void HttpClient::State::drive() {
    try {
        zt::this_thread::set_name("URET_Http");
    } catch (const std::exception&) {
    }
    CURLM* multi = openMulti();
    std::vector<std::shared_ptr<Transfer>> looking, active;
    try {
        driveWith(multi, looking, active);
    } catch (...) {
        // Out of memory: the requests under way end without their completions, and the
        // client's waits for them end at their bounds.
        for (const std::shared_ptr<Transfer>& t : active) t->release(multi);
    }
    active.clear();
    looking.clear();
    if (multi) curl_multi_cleanup(multi);
    std::lock_guard<std::mutex> lock(mutex);
    driverEnded = true;
    idle.notify_all();
}

void HttpClient::State::driveWith(CURLM* multi, std::vector<std::shared_ptr<Transfer>>& looking,
                                  std::vector<std::shared_ptr<Transfer>>& active) {
    auto cancelled = [](const Transfer& t, bool stop) { return stop || s_closed || *t.cancelled; };
    auto start = [&](const std::shared_ptr<Transfer>& t, const std::vector<std::string>& addresses) {
        std::string why;
        if (!multi) why = "The HTTP library could not start";
        else if (prepare(*t, addresses, why) && curl_multi_add_handle(multi, t->easy) == CURLM_OK) {
            active.push_back(t);
            return;
        } else if (why.empty()) why = "The HTTP library could not start a request";
        t->release(nullptr);
        t->finish(false, why);
    };
    for (;;) {
        std::deque<std::shared_ptr<Transfer>> fresh;
        bool stop = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (looking.empty() && active.empty()) work.wait(lock, [this] { return ended || !incoming.empty(); });
            fresh.swap(incoming);
            stop = ended;
        }
        for (const std::shared_ptr<Transfer>& t : fresh) {
            if (cancelled(*t, stop)) t->finish(false, HttpClient::kCancelled);
            else if (NameLookup::isAddress(t->host)) start(t, {});
            else {
                t->lookup = std::make_unique<NameLookup>(t->host, t->port);
                looking.push_back(t);
            }
        }
        for (auto it = looking.begin(); it != looking.end();) {
            Transfer& t = **it;
            std::string failure;
            bool found = false;
            if (cancelled(t, stop)) failure = HttpClient::kCancelled;
            else {
                switch (t.lookup->wait(std::chrono::milliseconds(0))) {
                    case NameLookup::State::running:
                        if (Clock::now() >= t.deadline) failure = "Name lookup timed out";
                        break;
                    case NameLookup::State::failed: failure = t.lookup->error(); break;
                    case NameLookup::State::found: found = true; break;
                }
            }
            if (!found && failure.empty()) {
                ++it;
                continue;
            }
            const std::shared_ptr<Transfer> done = *it;
            it = looking.erase(it);
            const std::vector<std::string> addresses = found ? done->lookup->addresses() : std::vector<std::string>{};
            // A lookup still running is left to its own thread (see NameLookup).
            done->lookup.reset();
            if (found) start(done, addresses);
            else done->finish(false, failure);
        }
        for (auto it = active.begin(); it != active.end();) {
            if (!cancelled(**it, stop)) {
                ++it;
                continue;
            }
            const std::shared_ptr<Transfer> done = *it;
            it = active.erase(it);
            done->release(multi);
            done->finish(false, HttpClient::kCancelled);
        }
        if (stop && looking.empty() && active.empty()) break;
        if (!active.empty()) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                const auto it = std::find_if(active.begin(), active.end(),
                                             [&](const auto& t) { return t->easy == message->easy_handle; });
                if (it == active.end()) continue;
                const std::shared_ptr<Transfer> done = *it;
                active.erase(it);
                const CURLcode code = message->data.result;
                long status = 0;
                curl_easy_getinfo(done->easy, CURLINFO_RESPONSE_CODE, &status);
                const std::string error = done->error[0] ? done->error : curl_easy_strerror(code);
                done->release(multi);
                if (code != CURLE_OK) done->finish(false, error);
                else if (status < 200 || status > 299) done->finish(false, HttpClient::kBadStatus);
                else done->finish(true, std::move(done->response));
            }
            // Waits the whole time also while the library has no socket to watch (between two
            // connect attempts), so the loop never spins.
            if (!active.empty()) curl_multi_poll(multi, nullptr, 0, int(kPoll.count()), nullptr);
        } else if (!looking.empty()) {
            std::unique_lock<std::mutex> lock(mutex);
            work.wait_for(lock, kPoll, [this] { return ended || !incoming.empty(); });
        }
    }
}

HttpClient::HttpClient() : m_state(std::make_shared<State>()) { prepareLibrary(); }

HttpClient::~HttpClient() {
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ended = m_state->ended;
    }
    if (!ended) endBy(Clock::now() + std::chrono::milliseconds(1000));
    std::thread driver;
    bool driverEnded = false;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        driver = std::move(m_state->driver);
        driverEnded = m_state->driverEnded;
    }
    if (!driver.joinable()) return;
    if (driverEnded && driver.get_id() != std::this_thread::get_id()) {
        driver.join();
        return;
    }
    // Ended from one of its own completions, or still busy past the bound: it ends on its own
    // and runs this module's code until then.
    ZT::MACOS::keepThisModuleLoaded();
    driver.detach();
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
    auto t = std::make_shared<Transfer>();
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        t->cancelled = st->source;
        t->deadline = Clock::now() + std::chrono::milliseconds(st->timeoutMs);
        ++st->pending;
    }
    // Runs once per request, whatever happens.
    t->finish = [st, completion = std::move(completion)](bool ok, std::string text) {
        if (completion && enterCompletion()) {
            struct Leave {
                ~Leave() { --s_runningCompletions; }
            } leave;
            // Nothing a completion throws may end the client's thread (and with it the host).
            try {
                completion(ok, std::move(text));
            } catch (...) {
            }
        }
        std::lock_guard<std::mutex> lock(st->mutex);
        --st->pending;
        st->idle.notify_all();
    };
    try {
        const web::uri uri(url);
        if (uri.scheme() != "https" || uri.host().empty()) {
            t->finish(false, "Only https URLs are used: " + url);
            return;
        }
        t->post = post;
        t->body = body;
        t->host = uri.host();
        t->port = unsigned(uri.port() > 0 ? uri.port() : 443);
        t->url = uri.to_string();
    } catch (const std::exception& e) {
        t->finish(false, e.what());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        if (!st->ended && !*t->cancelled) {
            if (!st->driver.joinable()) {
                st->driver = std::thread([st] { st->drive(); });
                st->driverId = st->driver.get_id();
            }
            st->incoming.push_back(t);
            st->work.notify_all();
            return;
        }
    }
    t->finish(false, kCancelled);
}

void HttpClient::cancel() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    *m_state->source = true;
}

void HttpClient::reset() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->source = std::make_shared<std::atomic<bool>>(false);
}

bool HttpClient::waitIdle(unsigned timeoutMs) {
    return waitIdleUntil(Clock::now() + std::chrono::milliseconds(timeoutMs));
}

bool HttpClient::waitIdleUntil(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->idle.wait_until(lock, deadline, [this] { return m_state->pending == 0; });
}

bool HttpClient::endBy(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    *m_state->source = true;
    m_state->ended = true;
    m_state->work.notify_all();
    // A completion that ends the client cannot wait for its own thread.
    if (m_state->driver.joinable() && m_state->driverId == std::this_thread::get_id()) return false;
    State& st = *m_state;
    const bool ended =
        st.idle.wait_until(lock, deadline, [&st] { return st.pending == 0 && (!st.driver.joinable() || st.driverEnded); });
    if (!st.driverEnded || !st.driver.joinable()) return ended;
    // Joined here, so that the thread's own clean-up (the TLS library's state of the thread) is
    // done before the caller goes on, at the end of the process before that library's.
    std::thread driver = std::move(st.driver);
    lock.unlock();
    driver.join();
    return ended;
}

void HttpClient::prepareLibrary() noexcept {
    static std::once_flag once;
    try {
        std::call_once(once, [] {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            storeHolder();
        });
    } catch (...) {
    }
}

void HttpClient::closeForExit(unsigned waitMs) noexcept {
    s_closed = true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (s_runningCompletions > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpClient::cancelAndReset(Clock::time_point deadline, unsigned settleMs) {
    while (Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel();
    waitIdle(settleMs);
    reset();
}

}  // namespace zt::uret
