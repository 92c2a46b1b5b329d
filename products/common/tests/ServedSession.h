#pragma once
// A reopened session in a host process of its own: ztvsthost restores a chunk into an instance
// of a VST 2 bundle and serves it to remote automation (toggle 1 on in a HOME of its own, the
// factory presets in a folder the caller gives), and a client calls keywords over the loopback,
// as a test harness drives a project reopened on another machine.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackKeyword.h"

extern char** environ;

namespace ZT::EFK::TEST {

class ServedSession {
public:
    // `home` is made and left to the caller; the user presets lie below its Documents folder.
    ServedSession(const std::string& hostExe, const std::string& bundle, const std::string& product,
                  const std::filesystem::path& home, const std::filesystem::path& systemData,
                  const std::vector<uint8_t>& chunk)
        : m_log(home / "host.log") {
        namespace fs = std::filesystem;
        fs::create_directories(home / ".config");
        // Toggle 1: the preference value named by the sha1 of "com.velmoraaudioworks.feature.1".
        std::ofstream(home / ".config" / ("com.velmoraaudioworks." + product + ".plist"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>bb1143abecd9db5990714551a5421e5c9504d057</key><integer>1</integer></dict></plist>\n";
        const fs::path chunkFile = home / "session.chunk";
        std::ofstream(chunkFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
        // Another program may take the port that was free a moment ago (other tests serve on
        // the loopback too): the keywords go only to a port this host listens on.
        for (int attempt = 0; attempt < 5 && !m_bServing; ++attempt) {
            stop();
            m_iPort = ZT::TEST::freeLoopbackPort();
            spawn(hostExe, bundle, home, systemData, chunkFile);
            m_bServing = waitUntilServing();
        }
    }
    ~ServedSession() { stop(); }
    ServedSession(const ServedSession&) = delete;
    ServedSession& operator=(const ServedSession&) = delete;

    // Ends the host as a user quits it; its exit status (-1 when it did not run).
    int stop() {
        if (m_pid <= 0) return m_iStatus;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_iStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_iStatus;
    }

    // The text a keyword returned ("true" and "false" for a truth), or "FAIL: " and its error, or
    // "" when the host never served or did not answer.
    std::string call(const std::string& keyword, const std::vector<std::string>& arguments = {}) {
        if (!m_bServing || m_pid <= 0) return "";
        const std::string response = ZT::TEST::runKeywordOnLoopback(m_iPort, keyword, arguments, 30);
        if (response.empty()) return "";
        if (member(response, "status", "string") != "PASS") return "FAIL: " + member(response, "error", "string");
        if (const std::string truth = member(response, "return", "boolean"); !truth.empty())
            return truth == "1" ? "true" : "false";
        return member(response, "return", "string");
    }

    // What the host printed, for a failure's message.
    std::string log() const {
        std::ifstream in(m_log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    void spawn(const std::string& hostExe, const std::string& bundle, const std::filesystem::path& home,
               const std::filesystem::path& systemData, const std::filesystem::path& chunkFile) {
        std::vector<std::string> env;
        const auto set = [&env](const std::string& name, const std::string& value) { env.push_back(name + "=" + value); };
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "HOME" && name.rfind("XDG_", 0) != 0 && name.rfind("ZT_", 0) != 0 && name != "ASAN_OPTIONS")
                env.push_back(entry);
        }
        set("HOME", home.string());
        set("XDG_CONFIG_HOME", (home / ".config").string());
        set("XDG_DOCUMENTS_DIR", (home / "Documents").string());
        set("XDG_DATA_HOME", (home / ".local/share").string());
        set("ZT_SYSTEM_DATA_DIR", systemData.string());
        set("ZT_SYSTEM_CONFIG_DIR", (home / "etc").string());
        set("ZT_ROBOT_PORT", std::to_string(m_iPort));
        // The host's own leaks are the library tests' business: the unloaded bundle leaves
        // LeakSanitizer without its symbols.
        set("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
        const std::vector<std::string> args = {hostExe, bundle, "--load-chunk", chunkFile.string(), "--serve", "120"};

        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, hostExe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Whether the host has ended; it is reaped then.
    bool ended() {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
        m_pid = -1;
        m_iStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    // The socket inode listening on the port (any IPv4 address), from the system's table; 0 for
    // none.
    static unsigned long listener(int port) {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        char wanted[8];
        std::snprintf(wanted, sizeof wanted, ":%04X", unsigned(port));
        std::getline(table, line);
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0 && state == "0A") return inode;
        }
        return 0;
    }

    // True once this host has restored the chunk and serves, on the port; false when it ended,
    // another program holds the port, or a minute passed. The instance listens from its start, so
    // a call made before the host says "serving" may be answered before the chunk is in.
    bool waitUntilServing() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_pid > 0 && std::chrono::steady_clock::now() < end && !ended()) {
            if (log().find("serving\n") != std::string::npos) {
                const unsigned long inode = listener(m_iPort);
                const std::string socket = "socket:[" + std::to_string(inode) + "]";
                std::error_code ec;
                for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", ec))
                    if (std::filesystem::read_symlink(fd.path(), ec) == socket) return true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The value of a member of the response's struct, when it has this type.
    static std::string member(const std::string& response, const std::string& name, const std::string& type) {
        const size_t at = response.find("<name>" + name + "</name>");
        if (at == std::string::npos) return "";
        const std::string open = "<" + type + ">", close = "</" + type + ">";
        const size_t value = response.find("<value>", at), begin = response.find(open, at);
        const size_t valueEnd = response.find("</value>", value);
        if (begin == std::string::npos || begin > valueEnd) return "";
        const size_t end = response.find(close, begin);
        return end == std::string::npos ? "" : response.substr(begin + open.size(), end - begin - open.size());
    }

    std::filesystem::path m_log;
    int m_iPort = 0;
    pid_t m_pid = -1;
    int m_iStatus = -1;
    bool m_bServing = false;
};

}  // namespace ZT::EFK::TEST
