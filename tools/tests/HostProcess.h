#pragma once
// A test host program (the quit host, the close host) run as a process of its own, with its
// preferences and data in a folder of its own and its stderr and stdout in files; the user's
// opt-in to usage reporting, the offline cache it leaves, and the loopback reporting service the
// test bundles are pointed at.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "UretTestSupport.h"

extern char** environ;

namespace host_test {

// What usage reporting may add to a host's quit or close, beside the same one never opted in.
constexpr std::chrono::milliseconds kReportingAllowance{300};

inline long long ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// An opted-in quit or close and its never-opted-in twin, made just before it so that both meet
// the same load.
struct Twins {
    std::chrono::steady_clock::duration never{}, optedIn{};
};

// The least excess of the opted-in side over `runs` twins, and up to two twins more while it is
// over the allowance: a loaded machine delays a quit now and then, a wait on the service every
// time. `makeTwins(run)` runs both and checks what each left.
class LeastExcess {
public:
    template <typename MakeTwins>
    LeastExcess(int runs, MakeTwins makeTwins) {
        for (int run = 0; run < runs || (run < runs + 2 && excess() >= kReportingAllowance); ++run) {
            const Twins t = makeTwins(run);
            if (t.optedIn - t.never < excess()) m_least = t;
        }
    }
    std::chrono::steady_clock::duration excess() const { return m_least.optedIn - m_least.never; }
    std::string describe() const {
        return std::to_string(ms(m_least.optedIn)) + " ms, never opted in " + std::to_string(ms(m_least.never)) + " ms";
    }

private:
    Twins m_least{{}, std::chrono::hours(1)};
};

struct Outcome {
    int status = -1;
    std::string stderrText;
    std::string stdoutText;
    std::chrono::steady_clock::duration took{};
    std::chrono::steady_clock::time_point ended{};
};

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the command after it in a mount namespace of its own with the name service changed (see
// name_service.py): `silent`, in a network namespace of its own too, whose name server never
// answers; `hosts`, lines of /etc/hosts. Empty when this machine gives no such namespaces.
inline std::vector<std::string> nameService(bool silent, const std::vector<std::string>& hosts = {}) {
    const std::string unshare = silent ? "-rmn" : "-rm";
    auto probe = [](bool withoutNetwork) {
        return uret_test::run(std::string("unshare ") + (withoutNetwork ? "-rmn " : "-rm ") + ZT_PYTHON3 + " " +
                              ZT_NAME_SERVICE + (withoutNetwork ? " --silent" : "") + " true");
    };
    // Asked once for each kind: the machine does not change during a run.
    static const bool possible[2] = {probe(false), probe(true)};
    if (!possible[silent ? 1 : 0]) return {};
    std::vector<std::string> prefix = {"/usr/bin/unshare", unshare, ZT_PYTHON3, ZT_NAME_SERVICE};
    if (silent) prefix.push_back("--silent");
    for (const std::string& line : hosts) {
        prefix.push_back("--hosts");
        prefix.push_back(line);
    }
    return prefix;
}

// Where the hosts' folders go: a memory filesystem where there is one. Only an opted-in host
// writes at its quit or close (the offline cache, the run's end), and on a disk that other tests
// keep busy each such file's creation and rename waits for the journal, up to half a second, on
// one side of each comparison only. The hosts count the waits for the disk that are ours to avoid.
inline std::filesystem::path hostsFolder() {
    struct statfs fs {};
    if (statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// The folder lives as long as this object; several may run at once.
class HostProcess {
public:
    HostProcess() : m_root(hostsFolder() / uniqueName()) {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
        std::filesystem::create_directories(m_root / "home");
    }
    ~HostProcess() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // The user opts in to usage reporting for every product (the shared preference).
    void optIn() const {
        uret_test::writeText(m_root / "home/.config/com.velmoraaudioworks.Shared.plist",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>uret-allow-transfer</key><integer>1</integer></dict></plist>\n");
    }
    // The user opts in for this product alone too (the product's own preference).
    void optInFor(const std::string& product) const {
        uret_test::writeText(preferencesFile(product),
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>uret-allow-transfer</key><integer>1</integer></dict></plist>\n");
    }
    std::filesystem::path preferencesFile(const std::string& registryName) const {
        return m_root / "home/.config" / ("com.velmoraaudioworks." + registryName + ".plist");
    }
    // The names of the events in a product's offline cache.
    std::vector<std::string> cached(const std::string& product) const {
        const std::string text = readAll(m_root / "home/.local/share" / product / "UserData.json");
        std::vector<std::string> names;
        std::error_code ec;
        const web::json::value v = web::json::value::parse(text, ec);
        if (!ec && v.is_array())
            for (const auto& e : v.as_array()) names.push_back(e.at("event").as_string());
        return names;
    }
    // A product's data folder, where its offline cache lives.
    std::filesystem::path dataFolder(const std::string& product) const { return m_root / "home/.local/share" / product; }
    void forgetCache() const {
        std::error_code ec;
        std::filesystem::remove_all(m_root / "home/.local/share", ec);
    }

    // Runs in this folder; hosts that run at once in it are told apart by `tag`.
    Outcome run(const std::string& exe, const std::vector<std::string>& args, const std::string& tag = "") const {
        std::vector<std::string> env = {"HOME=" + (m_root / "home").string(),
                                        "XDG_CONFIG_HOME=" + (m_root / "home/.config").string(),
                                        "XDG_DATA_HOME=" + (m_root / "home/.local/share").string(),
                                        "XDG_DOCUMENTS_DIR=" + (m_root / "home/Documents").string(),
                                        "ZT_SYSTEM_DATA_DIR=" + (m_root / "system").string()};
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("ASAN_OPTIONS=", 0) == 0 || v.rfind("UBSAN_OPTIONS=", 0) == 0 || v.rfind("PATH=", 0) == 0 ||
                v.rfind("SSL_CERT_FILE=", 0) == 0)
                env.push_back(v);
        }
        std::vector<std::string> argv = {exe};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp, envp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);

        const std::string errPath = (m_root / ("stderr" + tag + ".txt")).string();
        const std::string outPath = (m_root / ("stdout" + tag + ".txt")).string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Outcome out;
        pid_t pid = 0;
        const auto start = std::chrono::steady_clock::now();
        if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        out.ended = std::chrono::steady_clock::now();
        out.took = out.ended - start;
        posix_spawn_file_actions_destroy(&actions);
        out.stderrText = readAll(errPath);
        out.stdoutText = readAll(outPath);
        return out;
    }

private:
    static std::string uniqueName() {
        static std::atomic<int> count{0};
        return "zt_hostprocess_" + std::to_string(::getpid()) + "_" + std::to_string(count++);
    }
    std::filesystem::path m_root;
};

inline std::string describe(const std::vector<std::string>& args) {
    std::string what;
    for (const auto& a : args) what += a + " ";
    return what;
}

// The events the loopback service received in batches.
inline std::multiset<std::string> received(const uret_test::LoopbackServer& server) {
    std::multiset<std::string> names;
    for (const auto& r : server.posts()) {
        const web::json::value v = uret_test::decodeBody(r.body);
        if (v.is_array())
            for (const auto& e : v.as_array()) names.insert(e.at("event").as_string());
    }
    return names;
}

// The loopback reporting service, serving its configuration, and the port of one that is gone.
struct Services {
    Services() {
        server.setConfig("TrackingServiceURL = " + server.url("/track") + "\nVersion = 1\n");
        uret_test::LoopbackServer gone;
        gonePort = std::to_string(gone.port());
        gone.stop();
        port = std::to_string(server.port());
    }
    uret_test::LoopbackServer server;
    std::string port, gonePort;
};

}  // namespace host_test
