#pragma once
// A message bus address that takes connections and does not answer: a Unix socket in a
// temporary folder that listens and reads nothing. answerFrom(socket) makes it answer late:
// from then on a thread joins each connection, the ones waiting included, to the real bus's
// socket and relays the bytes both ways.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ZT::TEST {

class LateBus {
public:
    LateBus() {
        char dirTemplate[] = "/tmp/zt-latebus-XXXXXX";
        if (!mkdtemp(dirTemplate)) return;
        m_dir = dirTemplate;
        const std::string path = m_dir + "/socket";
        m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 16) != 0)
            return;
        address = "unix:path=" + path;
    }
    ~LateBus() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) close(m_listen);
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }
    LateBus(const LateBus&) = delete;
    LateBus& operator=(const LateBus&) = delete;

    // Starts answering through the bus listening on the Unix socket at `path`.
    void answerFrom(const std::string& path) {
        m_target = path;
        m_thread = std::thread([this] { relay(); });
    }

    std::string address;  // empty when the socket could not be made

private:
    int connectTarget() {
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, m_target.c_str(), sizeof a.sun_path - 1);
        if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
        if (s >= 0) close(s);
        return -1;
    }

    void relay() {
        std::vector<std::pair<int, int>> pairs;  // client, bus
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (auto [c, b] : pairs) fds.push_back({c, POLLIN, 0}), fds.push_back({b, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            std::vector<std::pair<int, int>> open;
            if (fds[0].revents & POLLIN) {
                const int c = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                const int b = c >= 0 ? connectTarget() : -1;
                if (b >= 0) open.emplace_back(c, b);
                else if (c >= 0) close(c);
            }
            for (size_t i = 0; i < pairs.size(); ++i) {
                bool alive = true;
                for (int side = 0; side < 2 && alive; ++side) {
                    if (!(fds[1 + 2 * i + size_t(side)].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const int from = side ? pairs[i].second : pairs[i].first, to = side ? pairs[i].first : pairs[i].second;
                    char buf[4096];
                    const ssize_t n = read(from, buf, sizeof buf);
                    alive = n > 0 && write(to, buf, size_t(n)) == n;
                }
                if (alive) open.push_back(pairs[i]);
                else close(pairs[i].first), close(pairs[i].second);
            }
            pairs = std::move(open);
        }
        for (auto [c, b] : pairs) close(c), close(b);
    }

    std::string m_dir;
    std::string m_target;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace ZT::TEST
