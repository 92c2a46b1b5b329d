#pragma once
// Shared by the usage-reporting tests: a temporary HOME with its preference and data folders,
// the throw-away certificate authority made once per build and trusted through SSL_CERT_FILE,
// and the loopback HTTPS server (python3) with its request log.
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include <cpprest/json.h>

#include "DebugTrace_GP.h"

namespace uret_test {

namespace fs = std::filesystem;

inline fs::path makeTempFolder(const char* stem) {
    std::string templ = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return ::mkdtemp(templ.data()) ? fs::path(templ) : fs::path();
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// HOME, the XDG folders and the computer-wide folders point into a fresh folder while it lives.
class TempHome {
public:
    TempHome() : m_root(makeTempFolder("zt-uret")) {
        set("HOME", (m_root / "home").string());
        set("XDG_CONFIG_HOME", (m_root / "config").string());
        set("XDG_DATA_HOME", (m_root / "data").string());
        set("ZT_SYSTEM_CONFIG_DIR", (m_root / "system-config").string());
        set("ZT_SYSTEM_DATA_DIR", (m_root / "system-data").string());
        fs::create_directories(m_root / "home");
    }
    ~TempHome() {
        for (const auto& [name, value] : m_saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const fs::path& root() const { return m_root; }
    fs::path prefsFile(const std::string& registryName) const {
        return m_root / "config" / ("com.velmoraaudioworks." + registryName + ".plist");
    }
    fs::path dataDir() const { return m_root / "data"; }

private:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(name, value.c_str(), 1);
    }
    fs::path m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

// Trace lines go to a file while it lives.
struct TraceCapture {
    TraceCapture() : path(makeTempFolder("zt-uret-trace") / "trace.txt") { ZT::GP::s_fErr = std::fopen(path.c_str(), "w"); }
    ~TraceCapture() {
        std::fclose(ZT::GP::s_fErr);
        ZT::GP::s_fErr = nullptr;
        std::error_code ec;
        fs::remove_all(path.parent_path(), ec);
    }
    std::string text() const {
        std::fflush(ZT::GP::s_fErr);
        return readText(path);
    }
    fs::path path;
};

inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Waits until `done` answers true, polling; false when the deadline passed first.
template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The certificates made once per build (tests/make_test_pki.sh): two authorities (caA trusted
// through SSL_CERT_FILE, caB not) and the server certificates "good", "otherca", "otherhost",
// "cnonly", "cnbeside" and "named".
class TestPki {
public:
    static TestPki& instance() {
        static TestPki pki;
        return pki;
    }
    fs::path cert(const std::string& name) const { return m_dir / (name + ".pem"); }
    fs::path key(const std::string& name) const { return m_dir / (name + ".key"); }
    bool ok() const { return m_ok; }

private:
    TestPki() : m_dir(ZT_TEST_PKI) {
        m_ok = true;
        for (const char* name : {"caA", "caB", "good", "otherca", "otherhost", "cnonly", "cnbeside", "named"})
            m_ok = m_ok && fs::exists(cert(name)) && (std::string(name).rfind("ca", 0) == 0 || fs::exists(key(name)));
        ::setenv("SSL_CERT_FILE", cert("caA").c_str(), 1);
        ::unsetenv("SSL_CERT_DIR");
    }
    fs::path m_dir;
    bool m_ok = false;
};

struct Request {
    std::string method, path, body;
    std::chrono::steady_clock::time_point at;  // when the service had read it
};

class LoopbackServer {
public:
    explicit LoopbackServer(const std::string& certName = "good") : m_dir(makeTempFolder("zt-uret-srv")) {
        TestPki& pki = TestPki::instance();
        start(pki.cert(certName), pki.key(certName));
    }
    ~LoopbackServer() {
        stop();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    bool running() const { return m_pid > 0 && m_port != 0; }
    unsigned port() const { return m_port; }
    void stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    void setMode(const std::string& mode) { writeText(m_dir / "mode", mode); }
    // While held, a POST's body is left unread in the connection; reading() tells that one came.
    void holdReading(bool hold) {
        std::error_code ec;
        if (hold) writeText(m_dir / "holdread", "");
        else fs::remove(m_dir / "holdread", ec);
    }
    bool reading() const { return fs::exists(m_dir / "reading"); }
    void clearReading() {
        std::error_code ec;
        fs::remove(m_dir / "reading", ec);
    }
    void setConfig(const std::string& text) { writeText(m_dir / "tracking.cfg", text); }
    // While held, the configuration is not answered: the worker, which starts after the first
    // download, sends nothing.
    void holdConfig() { writeText(m_dir / "cfghold", ""); }
    void releaseConfig() {
        std::error_code ec;
        fs::remove(m_dir / "cfghold", ec);
    }
    std::vector<Request> requests() const {
        std::vector<Request> out;
        // The service may be writing its last line: only lines it has ended count.
        std::string text = readText(m_dir / "requests.log");
        text.erase(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            const web::json::value v = web::json::value::parse(line);
            const std::chrono::steady_clock::time_point at{std::chrono::nanoseconds(v.at("at").as_number().to_int64())};
            out.push_back({v.at("method").as_string(), v.at("path").as_string(), v.at("body").as_string(), at});
        }
        return out;
    }
    std::vector<Request> posts() const {
        std::vector<Request> out;
        for (Request& r : requests())
            if (r.method == "POST") out.push_back(std::move(r));
        return out;
    }
    // Waits until the log holds `count` POST requests; false after the time-out.
    bool waitForPosts(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (posts().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return posts().size() >= count;
    }
    std::string url(const std::string& path = "/track") const {
        return "https://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    void start(const fs::path& cert, const fs::path& key) {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::execl(ZT_PYTHON3, ZT_PYTHON3, ZT_LOOPBACK_SERVER, "--dir", m_dir.c_str(), "--cert", cert.c_str(), "--key",
                    key.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            const std::string text = readText(m_dir / "port");
            if (!text.empty()) {
                m_port = unsigned(std::stoul(text));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    fs::path m_dir;
    pid_t m_pid = -1;
    unsigned m_port = 0;
};

inline std::string base64Decode(const std::string& text) {
    std::string out(text.size() * 3 / 4 + 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return {};
    size_t len = size_t(n);
    if (!text.empty() && text.back() == '=') --len;
    if (text.size() > 1 && text[text.size() - 2] == '=') --len;
    out.resize(len);
    return out;
}

// The JSON of a request body "ip=1&data=<Base64>"; null when it has another form.
inline web::json::value decodeBody(const std::string& body) {
    const std::string prefix = "ip=1&data=";
    if (body.compare(0, prefix.size(), prefix) != 0) return web::json::value::null();
    std::error_code ec;
    web::json::value v = web::json::value::parse(base64Decode(body.substr(prefix.size())), ec);
    return ec ? web::json::value::null() : v;
}

}  // namespace uret_test
