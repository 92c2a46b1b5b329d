// The server over real loopback connections against clients that try to hold it: UTF-16 bodies
// that hide entity declarations, clients that keep reconnecting to hold places, and floods of
// elements hidden from a scan of the bytes. The test's thread is the owner's: it ticks process()
// as the instrument's timer does and measures what each tick costs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KeywordBuilder_ROBOT.h"
#include "RobotTestSupport.h"

namespace zt::robot::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kTick = 10ms;  // the owner's budget per timer tick

std::chrono::nanoseconds threadCpu() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * size_t(::sysconf(_SC_PAGESIZE));
}

class HostileClients : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.make_keyword().name("Echo").doc("").bind([](std::string s) -> std::string { return s; });
        m_server.start(0);
        ASSERT_TRUE(m_server.listening());
    }
    // One timer tick: the most CPU time it took is kept.
    void tick() {
        const auto cpu = threadCpu();
        m_server.process(kTick);
        m_longestTick = std::max(m_longestTick, threadCpu() - cpu);
        ++m_iTicks;
    }
    std::string echoRequest(const std::string& text, const std::string& extra = "") {
        return httpPost(m_server.port(), keywordCallXml("Echo", text), extra);
    }
    server m_server;
    std::chrono::nanoseconds m_longestTick{0};
    int m_iTicks = 0;
};

// Nested entities that would expand to 10^9 characters, in UTF-16 of every kind.
TEST_F(HostileClients, Utf16BodiesAreRefusedAtOnceAndMemoryStaysFlat) {
    std::string bomb = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE methodCall [<!ENTITY e0 \"aaaaaaaaaa\">";
    for (int i = 1; i < 9; ++i) {
        bomb += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) bomb += "&e" + std::to_string(i - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><methodCall><methodName>&e8;</methodName><params/></methodCall>";
    const size_t before = residentBytes();
    for (const bool bigEndian : {false, true}) {
        for (const bool bom : {false, true}) {
            std::string body;
            if (bom) body += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
            for (const char c : bomb) body += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
            RawClient c(m_server.port());
            ASSERT_TRUE(c.send(httpPost(m_server.port(), body)));
            const auto t0 = std::chrono::steady_clock::now();
            const std::string r = c.response([this] { tick(); }, 3000ms);
            EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms);
            EXPECT_EQ(statusOf(r), 200);
            EXPECT_NE(r.find("<i4>-510</i4>"), std::string::npos) << r;
            EXPECT_EQ(r.find("aaaaaaaaaa"), std::string::npos);
        }
    }
    EXPECT_LT(m_longestTick, 50ms);
    EXPECT_LT(residentBytes(), before + (size_t(16) << 20));
    RawClient after(m_server.port());
    ASSERT_TRUE(after.send(echoRequest("after")));
    EXPECT_EQ(statusOf(after.response([this] { tick(); }, 3000ms)), 200);
}

// Holders that the server closes come straight back: silent ones, ones that drip a request head,
// and more of them than the server has places. A client making calls on fresh connections is
// served all the same, and no tick of the owner's thread runs long.
TEST_F(HostileClients, ReconnectingHoldersLockNobodyOut) {
    constexpr int kSilent = 36, kDripping = 8;
    std::atomic<bool> stop{false};
    std::atomic<int> reconnects{0};
    std::atomic<bool> ready{false};
    std::thread holders([&] {
        struct holder {
            int fd = -1;
            bool drips = false;
        };
        // Connects without waiting: a full backlog holds the holder's place too.
        auto connectTo = [port = m_server.port()] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(uint16_t(port));
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
            return fd;
        };
        std::vector<holder> hs(kSilent + kDripping);
        // One after another, each given a moment to be taken from the backlog.
        for (size_t i = 0; i < hs.size() && !stop; ++i) {
            hs[i] = {connectTo(), i >= size_t(kSilent)};
            pollfd p{hs[i].fd, POLLOUT, 0};
            ::poll(&p, 1, 30);
            std::this_thread::sleep_for(5ms);
        }
        ready = true;
        while (!stop) {
            for (holder& h : hs) {
                char buf[4096];
                const bool failed = h.drips && ::send(h.fd, "P", 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 &&
                                    errno != EAGAIN && errno != ENOTCONN;
                const ssize_t n = ::recv(h.fd, buf, sizeof buf, MSG_DONTWAIT);
                // Closed, reset or answered (a 408 or 503 ends with a close): back at once.
                if (failed || n >= 0 || (errno != EAGAIN && errno != ENOTCONN)) {
                    ::close(h.fd);
                    h.fd = connectTo();
                    ++reconnects;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        for (holder& h : hs) ::close(h.fd);
    });
    // The holders take their places first.
    for (const auto setUp = std::chrono::steady_clock::now(); !ready && std::chrono::steady_clock::now() - setUp < 10s;)
        tick(), std::this_thread::sleep_for(10ms);
    for (int i = 0; i < 20; ++i) tick(), std::this_thread::sleep_for(10ms);
    std::atomic<int> served{0};
    std::atomic<bool> done{false};
    std::thread client([&] {
        for (int i = 0; i < 10; ++i) {
            RawClient c(m_server.port());
            const std::string text = "call" + std::to_string(i);
            if (c.send(echoRequest(text, "Connection: close\r\n")) &&
                c.response([] { std::this_thread::sleep_for(1ms); }, 1000ms).find(text) != std::string::npos)
                ++served;
        }
        done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < 30s) {
        tick();
        std::this_thread::sleep_for(10ms);  // the rest of a 20 ms timer interval
    }
    client.join();
    stop = true;
    holders.join();
    EXPECT_GE(served, 9);
    EXPECT_GT(reconnects, 0) << "the holders were closed and came back";
    EXPECT_LT(m_longestTick, 50ms);
}

// Elements hidden from a scan of the bytes ("/>" inside attribute values), sent by four clients at
// once: each call is refused once the reader has counted too many, and no tick runs long.
TEST_F(HostileClients, AttributeFloodsCostEachTickLittle) {
    std::string flood = "<?xml version=\"1.0\"?><methodCall><methodName>run_keyword</methodName><params>";
    while (flood.size() < 980000) flood += "<param a=\"/>\"><value>x</value></param>";
    flood += "</params></methodCall>";
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0}, other{0};
    std::vector<std::thread> flooders;
    for (int i = 0; i < 4; ++i)
        flooders.emplace_back([&] {
            RawClient c(m_server.port());
            while (!stop) {
                if (!c.sendAll(httpPost(m_server.port(), flood))) break;
                const std::string r = c.response([] { std::this_thread::sleep_for(1ms); }, 3000ms);
                if (r.find("<i4>-509</i4>") != std::string::npos) ++refused;
                else ++other;
            }
        });
    const auto start = std::chrono::steady_clock::now();
    while (refused < 40 && std::chrono::steady_clock::now() - start < 20s) tick();
    stop = true;
    // The flooders' last answers.
    for (int i = 0; i < 100; ++i) tick();
    for (std::thread& t : flooders) t.join();
    EXPECT_GE(refused, 40);
    EXPECT_EQ(other, 0);
    EXPECT_LT(m_longestTick, 50ms);
    RawClient after(m_server.port());
    ASSERT_TRUE(after.send(echoRequest("after")));
    EXPECT_EQ(statusOf(after.response([this] { tick(); }, 3000ms)), 200);
}

}  // namespace
}  // namespace zt::robot::test
