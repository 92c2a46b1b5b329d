// The server over real loopback connections against clients that try to hold it: UTF-16 bodies
// that hide entity declarations, clients that keep reconnecting to hold places or bodies, floods
// of elements hidden from a scan of the bytes, endless streams behind a closing call, and calls as
// large as a body may be. The test's thread is the owner's: it ticks process() as the
// instrument's timer does and measures what each tick costs in CPU time (a loaded machine's
// wall clock says nothing about the server).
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
#include "XmlGuard_ROBOT.h"

namespace zt::robot::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kTick = 10ms;  // the owner's budget per timer tick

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
    // Ticks as the timer does (every 10 ms) until done or the limit.
    void tickUntil(const std::atomic<bool>& done, std::chrono::seconds limit) {
        for (const auto start = std::chrono::steady_clock::now(); !done && std::chrono::steady_clock::now() - start < limit;) {
            tick();
            std::this_thread::sleep_for(10ms);
        }
    }
    // Calls of the echo keyword, each on a fresh connection, whole requests as a client library
    // sends them; how many were answered.
    int normalCalls(int count) {
        std::atomic<int> served{0};
        std::atomic<bool> done{false};
        std::thread client([&] {
            for (int i = 0; i < count; ++i) {
                RawClient c(m_server.port());
                const std::string text = "call" + std::to_string(i);
                if (c.send(echoRequest(text, "Connection: close\r\n")) &&
                    c.response([] { std::this_thread::sleep_for(1ms); }, 1000ms).find(text) != std::string::npos)
                    ++served;
            }
            done = true;
        });
        tickUntil(done, 30s);
        client.join();
        return served;
    }
    // Ten normal calls once the holders (run by `holders` until `stop`) have taken their places;
    // how many were answered. Ends the holders.
    int normalCallsBeside(std::thread& holders, const std::atomic<bool>& ready, std::atomic<bool>& stop) {
        tickUntil(ready, 10s);
        for (int i = 0; i < 20; ++i) tick(), std::this_thread::sleep_for(10ms);
        const int served = normalCalls(10);
        stop = true;
        holders.join();
        return served;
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
            const std::string r = c.response([this] { tick(); }, 3000ms);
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
        auto connectTo = [port = m_server.port()] { return connectWithoutWaiting(port); };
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
    EXPECT_GE(normalCallsBeside(holders, ready, stop), 9);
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
    std::atomic<int> refused{0}, other{0}, finished{0};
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
            ++finished;
        });
    const auto start = std::chrono::steady_clock::now();
    while (refused < 40 && std::chrono::steady_clock::now() - start < 20s) tick();
    stop = true;
    // The flooders' last answers, which they wait for.
    for (const auto end = std::chrono::steady_clock::now() + 10s; finished < 4 && std::chrono::steady_clock::now() < end;) tick();
    for (std::thread& t : flooders) t.join();
    EXPECT_GE(refused, 40);
    EXPECT_EQ(other, 0);
    EXPECT_LT(m_longestTick, 50ms);
    RawClient after(m_server.port());
    ASSERT_TRUE(after.send(echoRequest("after")));
    EXPECT_EQ(statusOf(after.response([this] { tick(); }, 3000ms)), 200);
}

// Junk streamed without end behind a call that closes its connection, or behind a head refused
// with 413: the connection is dropped once its drain limit is read, the server's memory stays
// where it was and no tick reads more than its share.
TEST_F(HostileClients, StreamsBehindAClosingCallOrA413AreDroppedWithMemoryFlat) {
    const std::string junk(size_t(1) << 20, 'j');
    const std::string openers[] = {
        echoRequest("last", "Connection: close\r\n"),
        "POST /RPC2 HTTP/1.1\r\n" + localFields(m_server.port()) + "Content-Length: 2000000\r\n\r\n",
    };
    for (const std::string& opener : openers) {
        const size_t before = residentBytes();
        size_t peak = before;
        std::atomic<size_t> sent{0};
        std::atomic<bool> done{false};
        std::thread streamer([&] {
            RawClient c(m_server.port());
            if (c.sendAll(opener))
                while (sent < (size_t(200) << 20) && c.sendAll(junk, 3000ms)) sent += junk.size();
            done = true;
        });
        for (const auto start = std::chrono::steady_clock::now(); !done && std::chrono::steady_clock::now() - start < 60s;) {
            tick();
            peak = std::max(peak, residentBytes());
            std::this_thread::sleep_for(1ms);
        }
        streamer.join();
        EXPECT_LT(sent, size_t(64) << 20) << "dropped at its drain limit: " << opener.substr(0, 60);
        EXPECT_LT(peak, before + (size_t(32) << 20)) << opener.substr(0, 60);
    }
    EXPECT_LT(m_longestTick, 50ms);
    RawClient after(m_server.port());
    ASSERT_TRUE(after.send(echoRequest("after")));
    EXPECT_EQ(statusOf(after.response([this] { tick(); }, 3000ms)), 200);
}

// Clients that send a complete head, drip its large body, renew their connection every 0.9 s and
// come straight back when refused or cut off, more of them than there are body places or even
// connection places: calls beside them are served, and no tick runs long.
TEST_F(HostileClients, BodyHoldersLockNobodyOut) {
    for (const size_t count : {8, 9, 16, 32}) {
        std::atomic<bool> stop{false}, ready{false};
        std::atomic<int> renewals{0};
        std::thread holders([&, port = m_server.port()] {
            struct holder {
                int fd = -1;
                bool headSent = false;
                std::chrono::steady_clock::time_point since;
            };
            const std::string head = "POST /RPC2 HTTP/1.1\r\n" + localFields(port) + "Content-Length: 100000\r\n\r\nh";
            auto connectTo = [port](holder& h) {
                h.fd = connectWithoutWaiting(port);
                h.headSent = false;
                h.since = std::chrono::steady_clock::now();
            };
            std::vector<holder> hs(count);
            for (holder& h : hs) connectTo(h);
            for (int round = 0; !stop; ++round) {
                for (holder& h : hs) {
                    if (!h.headSent) h.headSent = ::send(h.fd, head.data(), head.size(), MSG_DONTWAIT | MSG_NOSIGNAL) == ssize_t(head.size());
                    else ::send(h.fd, "h", 1, MSG_DONTWAIT | MSG_NOSIGNAL);
                    char buf[4096];
                    const ssize_t n = ::recv(h.fd, buf, sizeof buf, MSG_DONTWAIT);
                    const bool answered = n >= 0 || (errno != EAGAIN && errno != ENOTCONN);
                    if (answered || std::chrono::steady_clock::now() - h.since > 900ms) {
                        ::close(h.fd);
                        connectTo(h);
                        ++renewals;
                    }
                }
                if (round == 50) ready = true;  // each has renewed once
                std::this_thread::sleep_for(20ms);
            }
            for (holder& h : hs) ::close(h.fd);
        });
        EXPECT_GE(normalCallsBeside(holders, ready, stop), 9) << count << " holders";
        EXPECT_GT(renewals, 0);
        // Their leftovers go before the next round.
        for (int i = 0; i < 30; ++i) tick(), std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(m_longestTick, 50ms);
}

// A call as large as a body may be, from a fresh server: refused when one text is longer than any
// keyword takes (as a string or as base64), answered when it holds many texts of the most a keyword
// takes. Either costs a tick of the serving thread little: 50 ms of CPU time at most, several
// times that for the many texts under the sanitizers, whose allocator hands out fresh poisoned
// memory for every block.
TEST_F(HostileClients, OneMegabyteCallsCostATickLittle) {
    const std::string longText(size_t(1000) << 10, 'a');
    std::string many = "<?xml version=\"1.0\"?><methodCall><methodName>run_keyword</methodName><params><param>"
                       "<value><string>Echo</string></value></param><param><value><array><data>";
    while (many.size() < (size_t(1000) << 10)) many += "<value><string>" + std::string(4000, 'm') + "</string></value>";
    many += "</data></array></value></param></params></methodCall>";
    const struct {
        std::string body;
        std::string expected;
        std::chrono::milliseconds bound;
    } calls[] = {
        {keywordCallXml("Echo", longText), "<i4>-509</i4>", 50ms},
        {callXml("run_keyword", xmlrpc_c::paramList().add(xmlrpc_c::value_string("Echo")).add(xmlrpc_c::value_array(
                                    std::vector<xmlrpc_c::value>{xmlrpc_c::value_bytestring(std::vector<unsigned char>(700000, 7))}))),
         "<i4>-509</i4>", 50ms},
        {many, "<string>PASS</string>", 50ms * kSanitizerFactor},
    };
    for (const auto& c : calls) {
        ASSERT_LE(c.body.size(), size_t(1) << 20);
        std::string answer;
        std::atomic<bool> done{false};
        std::thread client([&] {
            RawClient r(m_server.port());
            if (r.sendAll(httpPost(m_server.port(), c.body))) answer = r.response([] { std::this_thread::sleep_for(1ms); }, 5000ms);
            done = true;
        });
        tickUntil(done, 10s);
        client.join();
        EXPECT_NE(answer.find(c.expected), std::string::npos) << answer.substr(0, 300);
        EXPECT_LT(m_longestTick, c.bound) << c.expected;
        m_longestTick = {};
    }
}

// An emoji as bytes and as a character reference (hexadecimal or decimal) get the same one fault.
TEST_F(HostileClients, EmojiInAnyFormGetsOneRefusal) {
    std::vector<std::string> answers;
    for (const char* emoji : {"\xF0\x9F\x98\x80", "&#x1F600;", "&#128512;"}) {
        RawClient c(m_server.port());
        ASSERT_TRUE(c.send(httpPost(m_server.port(), "<?xml version=\"1.0\"?><methodCall><methodName>run_keyword</methodName>"
                                                     "<params><param><value><string>Echo</string></value></param><param><value>"
                                                     "<array><data><value><string>" + std::string(emoji) +
                                                         "</string></value></data></array></value></param></params></methodCall>")));
        answers.push_back(bodyOf(c.response([this] { tick(); }, 3000ms)));
        xmlrpc_c::rpcOutcome o;
        xmlrpc_c::xml::parseResponse(answers.back(), &o);
        EXPECT_EQ(fault(o), std::make_pair(-510, std::string(detail::kNonBmpText))) << emoji;
    }
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);
}

}  // namespace
}  // namespace zt::robot::test
