// The server over real loopback connections: HTTP framing, refusals, connection limits and the
// time budget of process().
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "HttpAcceptor_ROBOT.h"
#include "KeywordBuilder_ROBOT.h"
#include "RobotTestSupport.h"
#include "StartError_ROBOT.h"

namespace zt::robot::test {
namespace {

using namespace std::chrono_literals;
using xmlrpc_c::paramList;
using xmlrpc_c::value_array;
using xmlrpc_c::value_string;

class RobotHttp : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.make_keyword().name("Echo").doc("").bind([](std::string s) -> std::string { return s; });
        m_server.start(0);
        ASSERT_TRUE(m_server.listening());
    }
    std::string echoCall(const std::string& text) {
        return callXml("run_keyword", paramList().add(value_string("Echo")).add(value_array(std::vector<xmlrpc_c::value>{value_string(text)})));
    }
    bool answersEcho(RawClient& c, const std::string& text) {
        if (!c.send(httpPost(echoCall(text)))) return false;
        const std::string r = c.response(m_server);
        return statusOf(r) == 200 && r.find("<string>" + text + "</string>") != std::string::npos;
    }
    server m_server;
};

TEST_F(RobotHttp, AnswersRequestsOnOneKeptConnection) {
    RawClient c(m_server.port());
    ASSERT_TRUE(c.connected());
    EXPECT_TRUE(answersEcho(c, "one"));
    EXPECT_TRUE(answersEcho(c, "two"));
    // Two requests sent together are answered in order.
    ASSERT_TRUE(c.send(httpPost(echoCall("three")) + httpPost(echoCall("four"))));
    EXPECT_NE(c.response(m_server).find("three"), std::string::npos);
    EXPECT_NE(c.response(m_server).find("four"), std::string::npos);
}

TEST_F(RobotHttp, ExpectContinueGetsTheInterimAnswerFirst) {
    RawClient c(m_server.port());
    const std::string body = echoCall("later");
    ASSERT_TRUE(c.send("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\n\r\n"));
    EXPECT_EQ(c.response(m_server), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(c.send(body));
    EXPECT_EQ(statusOf(c.response(m_server)), 200);
}

TEST_F(RobotHttp, RefusesBadRequestsWithTheirStatusAndGoesOn) {
    const struct {
        std::string request;
        int status;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", 405},
        {"POST / HTTP/1.1\r\nHost: x\r\n\r\n", 411},
        {"POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 2097152\r\n\r\n" + std::string(4096, 'x'), 413},
        {"POST / HTTP/1.1\r\nX: " + std::string(17 * 1024, 'h') + "\r\n\r\n", 431},
        {"POST / HTTP/1.1\r\nX: " + std::string(20 * 1024, 'h'), 431},
        {"garbage\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        RawClient bad(m_server.port());
        ASSERT_TRUE(bad.send(c.request));
        const std::string r = bad.response(m_server);
        EXPECT_EQ(statusOf(r), c.status) << c.request.substr(0, 40);
        EXPECT_NE(r.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(bad.closedByPeer(m_server, 500ms));
        RawClient good(m_server.port());
        EXPECT_TRUE(answersEcho(good, "next"));
    }
}

TEST_F(RobotHttp, ATwoMegabyteBodyIsAnsweredWith413AndNeverParsed) {
    RawClient big(m_server.port());
    ASSERT_TRUE(big.send("POST / HTTP/1.1\r\nContent-Length: 2097152\r\n\r\n"));
    // The body keeps coming while the server answers: it is read and dropped.
    std::thread sender([&] {
        const std::string chunk(64 * 1024, '<');
        for (int i = 0; i < 32; ++i)
            while (!big.send(chunk)) std::this_thread::sleep_for(1ms);
    });
    std::string r;
    for (int i = 0; i < 200 && r.empty(); ++i) r = big.response(m_server, 20ms);
    sender.join();
    EXPECT_EQ(statusOf(r), 413);
    RawClient good(m_server.port());
    EXPECT_TRUE(answersEcho(good, "after"));
}

TEST_F(RobotHttp, TruncatedRequestIsDroppedWhenThePeerCloses) {
    {
        RawClient cut(m_server.port());
        const std::string full = httpPost(echoCall("cut"));
        ASSERT_TRUE(cut.send(full.substr(0, full.size() / 2)));
        m_server.process(5ms);
    }
    m_server.process(5ms);
    RawClient good(m_server.port());
    EXPECT_TRUE(answersEcho(good, "whole"));
}

TEST_F(RobotHttp, HoldsAtMostEightConnections) {
    std::vector<std::unique_ptr<RawClient>> clients;
    // Each is accepted before the next connects (the listen backlog is short).
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<RawClient>(m_server.port()));
        m_server.process(2ms);
    }
    int served = 0, closed = 0;
    for (auto& c : clients) {
        if (c->send(httpPost(echoCall("x"))) && statusOf(c->response(m_server, 300ms)) == 200) ++served;
        else ++closed;
    }
    EXPECT_EQ(served, 8);
    EXPECT_EQ(closed, 12);
    clients.clear();
    RawClient after(m_server.port());
    EXPECT_TRUE(answersEcho(after, "after"));
}

TEST_F(RobotHttp, SecondServerOnTheSamePortFailsToStartAndServesNothing) {
    server second;
    try {
        second.start(m_server.port());
        FAIL() << "bound a port in use";
    } catch (const start_error& e) {
        EXPECT_STREQ(e.what(), "can't bind to port for robotframework");
        EXPECT_EQ(e.address(), "127.0.0.1");
        EXPECT_EQ(e.port(), m_server.port());
        EXPECT_EQ(e.cause(), std::errc::address_in_use);
    }
    EXPECT_FALSE(second.listening());
    const auto t0 = std::chrono::steady_clock::now();
    second.process(200ms);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 150ms) << "nothing to serve: the caller is not held";
    RawClient c(m_server.port());
    EXPECT_TRUE(answersEcho(c, "first"));
}

// The acceptor alone, with short limits, so that idle and slow connections run out quickly.
TEST(HttpAcceptor, IdleAndSlowConnectionsNeitherStallOthersNorStayForever) {
    detail::http_acceptor::limits l;
    l.idle = 150ms;
    l.request = 400ms;
    detail::http_acceptor a([](std::string_view body) { return std::string(body); }, l);
    a.listen("127.0.0.1", 0, 5);

    auto connectTo = [&](int port) { return std::make_unique<RawClient>(port); };
    auto idle = connectTo(a.port());
    auto slow = connectTo(a.port());
    auto good = connectTo(a.port());
    a.process(5ms);
    ASSERT_EQ(a.connection_count(), 3u);
    ASSERT_TRUE(slow->send("POST / HTTP/1.1\r\n"));
    ASSERT_TRUE(good->send(httpPost("ping")));
    // One call serves the complete request whatever the others do, and returns on time.
    const auto t0 = std::chrono::steady_clock::now();
    a.process(30ms);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
    EXPECT_NE(good->response([&a] { a.process(1ms); }, 1000ms).find("ping"), std::string::npos);
    // The slow one keeps trickling and is cut off when its request time is over; the idle ones
    // (the one that never sent and the answered one) when their idle time is.
    for (int i = 0; i < 60; ++i) {
        slow->send("X");
        a.process(10ms);
    }
    for (int i = 0; i < 40; ++i) a.process(10ms);
    EXPECT_EQ(a.connection_count(), 0u);
    EXPECT_TRUE(slow->response([&a] { a.process(1ms); }, 200ms).starts_with("HTTP/1.1 408"));
}

}  // namespace
}  // namespace zt::robot::test

namespace zt::robot::test {
namespace {

using namespace std::chrono_literals;

TEST(HttpAcceptor, PipelinedRequestsBeyondTheBudgetAreAnsweredByTheNextCall) {
    int handled = 0;
    detail::http_acceptor a(
        [&handled](std::string_view body) {
            ++handled;
            std::this_thread::sleep_for(3ms);  // a keyword that takes its time
            return std::string(body);
        },
        detail::http_acceptor::limits());
    a.listen("127.0.0.1", 0, 5);
    RawClient c(a.port());
    // Bodies "r0".."r9", built in steps.
    std::vector<std::string> bodies(10, "r");
    for (int i = 0; i < 10; ++i) bodies[size_t(i)] += std::to_string(i);
    std::string batch;
    for (const std::string& b : bodies) batch += httpPost(b);
    ASSERT_TRUE(c.send(batch));
    a.process(5ms);
    EXPECT_GT(handled, 0);
    EXPECT_LT(handled, 10) << "the budget stopped the batch";
    for (const std::string& b : bodies)
        EXPECT_NE(c.response([&a] { a.process(5ms); }, 1000ms).find(b), std::string::npos) << b;
    EXPECT_EQ(handled, 10);
}

}  // namespace
}  // namespace zt::robot::test
