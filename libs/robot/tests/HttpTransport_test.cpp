// The server over real loopback connections: HTTP framing, refusals, connection limits, request
// deadlines and the time budget of process().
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

class RobotHttp : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.make_keyword().name("Echo").doc("").bind([this](std::string s) -> std::string {
            ++m_iRuns;
            return s;
        });
        m_server.start(0);
        ASSERT_TRUE(m_server.listening());
    }
    std::string echoCall(const std::string& text) {
        return keywordCallXml("Echo", text);
    }
    bool answersEcho(RawClient& c, const std::string& text) {
        if (!c.send(httpPost(m_server.port(), echoCall(text)))) return false;
        const std::string r = c.response(m_server);
        return statusOf(r) == 200 && r.find("<string>" + text + "</string>") != std::string::npos;
    }
    std::string local() const { return localFields(m_server.port()); }
    server m_server;
    int m_iRuns = 0;
};

TEST_F(RobotHttp, AnswersRequestsOnOneKeptConnection) {
    RawClient c(m_server.port());
    ASSERT_TRUE(c.connected());
    EXPECT_TRUE(answersEcho(c, "one"));
    EXPECT_TRUE(answersEcho(c, "two"));
    // Two requests sent together are answered in order.
    ASSERT_TRUE(c.send(httpPost(m_server.port(), echoCall("three")) + httpPost(m_server.port(), echoCall("four"))));
    EXPECT_NE(c.response(m_server).find("three"), std::string::npos);
    EXPECT_NE(c.response(m_server).find("four"), std::string::npos);
}

TEST_F(RobotHttp, ExpectContinueGetsTheInterimAnswerFirst) {
    RawClient c(m_server.port());
    const std::string body = echoCall("later");
    ASSERT_TRUE(c.send("POST / HTTP/1.1\r\n" + local() + "Expect: 100-continue\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n"));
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
        {"POST / HTTP/1.1\r\n" + local() + "\r\n", 411},
        {"POST / HTTP/1.1\r\n" + local() + "Content-Length: abc\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\n" + local() + "Content-Length: 2097152\r\n\r\n" + std::string(4096, 'x'), 413},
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
    ASSERT_TRUE(big.send("POST / HTTP/1.1\r\n" + local() + "Content-Length: 2097152\r\n\r\n"));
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
        const std::string full = httpPost(m_server.port(), echoCall("cut"));
        ASSERT_TRUE(cut.send(full.substr(0, full.size() / 2)));
        m_server.process(5ms);
    }
    m_server.process(5ms);
    RawClient good(m_server.port());
    EXPECT_TRUE(answersEcho(good, "whole"));
}

// What a page in the user's browser can send to 127.0.0.1 is refused before any keyword runs.
TEST_F(RobotHttp, RefusesRequestsFromWebPagesWithoutRunningAKeyword) {
    const std::string body = echoCall("from a page");
    const std::string port = std::to_string(m_server.port());
    const std::string refused[] = {
        // A simple cross-site POST: no preflight, so the browser sends it as it is.
        "Host: 127.0.0.1:" + port + "\r\nContent-Type: text/plain\r\nOrigin: http://attacker.example\r\n",
        "Host: 127.0.0.1:" + port + "\r\nContent-Type: text/xml\r\nOrigin: http://attacker.example\r\n",
        // A rebound host name reaches the loopback address under the page's own host name.
        "Host: attacker.example:" + port + "\r\nContent-Type: text/xml\r\n",
        "Host: 127.0.0.1:" + port + "\r\nContent-Type: text/plain\r\n",
    };
    for (const std::string& fields : refused) {
        RawClient c(m_server.port());
        ASSERT_TRUE(c.send("POST /RPC2 HTTP/1.1\r\n" + fields + "Content-Length: " + std::to_string(body.size()) +
                           "\r\n\r\n" + body));
        EXPECT_EQ(statusOf(c.response(m_server)), 403) << fields;
        EXPECT_TRUE(c.closedByPeer(m_server, 500ms)) << fields;
    }
    EXPECT_EQ(m_iRuns, 0);
    RawClient good(m_server.port());
    ASSERT_TRUE(good.send("POST /RPC2 HTTP/1.1\r\nHost: localhost:" + port +
                          "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                          body));
    EXPECT_EQ(statusOf(good.response(m_server)), 200);
    EXPECT_EQ(m_iRuns, 1);
}

// Connections that never send a request give their places up to newcomers, oldest first, and are
// closed in order.
TEST_F(RobotHttp, NewcomersTakeThePlacesOfTheOldestIdleConnections) {
    const size_t places = detail::http_acceptor::limits().max_connections;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (size_t i = 0; i < places + 8; ++i) {
        clients.push_back(std::make_unique<RawClient>(m_server.port()));
        m_server.process(2ms);
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        RawClient& c = *clients[i];
        if (i < 8) {
            EXPECT_TRUE(c.closedByPeer(m_server, 1000ms)) << i;
            EXPECT_FALSE(c.wasReset()) << i;
            continue;
        }
        ASSERT_TRUE(c.send(httpPost(m_server.port(), echoCall("x"))));
        EXPECT_EQ(statusOf(c.response(m_server, 1000ms)), 200) << i;
    }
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
    // Far apart, so that a busy machine's stall is not taken for a wait.
    second.process(2000ms);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms) << "nothing to serve: the caller is not held";
    RawClient c(m_server.port());
    EXPECT_TRUE(answersEcho(c, "first"));
}

// The acceptor alone, with short limits, so that idle and slow connections run out quickly; still
// long beside a stall of a loaded machine between two steps of a test.
detail::http_acceptor::limits shortLimits() {
    detail::http_acceptor::limits l;
    l.head = 700ms;
    l.idle = 600ms;
    l.request = 1500ms;
    l.linger = 600ms;
    return l;
}

// Drives the acceptor until it holds no connection (true), for up to ten seconds.
bool allClosed(detail::http_acceptor& a) {
    const auto start = std::chrono::steady_clock::now();
    while (a.connection_count() > 0 && std::chrono::steady_clock::now() - start < 10000ms) {
        a.process(1ms);
        std::this_thread::sleep_for(2ms);
    }
    return a.connection_count() == 0;
}

TEST(HttpAcceptor, IdleAndSlowConnectionsNeitherStallOthersNorStayForever) {
    detail::http_acceptor a([](std::string_view body) { return std::string(body); }, shortLimits());
    a.listen("127.0.0.1", 0, 5);

    auto connectTo = [&](int port) { return std::make_unique<RawClient>(port); };
    auto idle = connectTo(a.port());
    auto slow = connectTo(a.port());
    auto good = connectTo(a.port());
    a.process(5ms);
    ASSERT_EQ(a.connection_count(), 3u);
    ASSERT_TRUE(slow->send("POST / HTTP/1.1\r\n"));
    ASSERT_TRUE(good->send(httpPost(a.port(), "ping")));
    // One call serves the complete request whatever the others do, and returns on time.
    const auto t0 = std::chrono::steady_clock::now();
    a.process(30ms);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms);
    EXPECT_NE(good->response([&a] { a.process(1ms); }, 1000ms).find("ping"), std::string::npos);
    // The slow one keeps trickling and is cut off when its head time is over; the idle ones
    // when theirs is (the one that never sent its head time, the answered one its idle time).
    std::string cut;
    for (const auto start = std::chrono::steady_clock::now();
         cut.empty() && std::chrono::steady_clock::now() - start < 10000ms;) {
        slow->send("X");
        cut = slow->response([&a] { a.process(10ms); }, 10ms);
    }
    EXPECT_TRUE(cut.starts_with("HTTP/1.1 408")) << cut;
    EXPECT_TRUE(allClosed(a));
}

// Eight clients that each trickle a byte now and then (the idle time never runs out) get 408 once
// their head time is over, even while they go on trickling; meanwhile another client is served.
TEST(HttpAcceptor, TricklingClientsGet408AtTheirHeadTimeWhileOthersAreServed) {
    detail::http_acceptor a([](std::string_view body) { return std::string(body); }, shortLimits());
    a.listen("127.0.0.1", 0, 5);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawClient>(a.port()));
        ASSERT_TRUE(slow.back()->send("P"));
        a.process(2ms);
    }
    ASSERT_EQ(a.connection_count(), 8u);
    RawClient ninth(a.port());
    ASSERT_TRUE(ninth.send(httpPost(a.port(), "ninth")));
    EXPECT_NE(ninth.response([&a] { a.process(1ms); }, 1000ms).find("ninth"), std::string::npos);

    std::vector<std::string> answers(slow.size());
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 10000ms) {
        size_t open = 0;
        for (size_t i = 0; i < slow.size(); ++i) {
            if (!answers[i].empty()) continue;
            answers[i] = slow[i]->response([] {}, 1ms);
            if (answers[i].empty()) slow[i]->send("O"), ++open;
        }
        if (open == 0) break;
        a.process(20ms);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 600ms) << "not before the head time";
    for (size_t i = 0; i < slow.size(); ++i) {
        EXPECT_TRUE(answers[i].starts_with("HTTP/1.1 408")) << i;
        EXPECT_TRUE(slow[i]->closedByPeer([&a] { a.process(1ms); }, 1000ms)) << i;
    }
    // A refused client that goes on sending is drained only for the linger time.
    RawClient refused(a.port());
    ASSERT_TRUE(refused.send("GET / HTTP/1.1\r\n\r\n"));
    bool closed = false;
    const auto refusedAt = std::chrono::steady_clock::now();
    while (!closed && std::chrono::steady_clock::now() - refusedAt < 10000ms) {
        refused.send("X");
        closed = refused.closedByPeer([&a] { a.process(10ms); }, 20ms);
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(refused.buffered().starts_with("HTTP/1.1 405"));
    EXPECT_TRUE(allClosed(a));
}

// A request that stops short, or whose head can never end, is answered before it is closed; a
// connection that sent nothing is closed without an answer.
TEST(HttpAcceptor, StalledAndMalformedRequestsGetAStatus) {
    detail::http_acceptor a([](std::string_view body) { return std::string(body); }, shortLimits());
    a.listen("127.0.0.1", 0, 5);
    const std::string fields = localFields(a.port());
    const struct {
        std::string request;
        int status;
    } cases[] = {
        {"POST / HTTP/1.1\r\n" + fields + "Content-Length: 50\r\n\r\nshort", 408},
        {"POST / HTTP/1.1\r\n" + fields, 408},
        {"POST / HTTP/1.1\nHost: 127.0.0.1\n", 400},
        {"POST / HTTP/1.1\r\nHost: 127.0.0.1:1\nContent-Length: 1\r\n\r\nx", 400},
        {"", 0},
    };
    for (const auto& c : cases) {
        RawClient client(a.port());
        ASSERT_TRUE(client.send(c.request));
        const std::string r = client.response([&a] { a.process(5ms); }, 3000ms);
        EXPECT_EQ(statusOf(r), c.status) << c.request;
        EXPECT_TRUE(client.closedByPeer([&a] { a.process(5ms); }, 3000ms)) << c.request;
        EXPECT_FALSE(client.wasReset()) << c.request;
    }
}

// With nothing under way a call polls once and returns, whatever its budget: the owner's timer
// tick costs next to nothing while no client is busy. With a request under way it waits for its
// bytes, but never longer than its wait limit.
TEST(HttpAcceptor, WaitsForTheNetworkOnlyWhileARequestIsUnderWayAndOnlyBriefly) {
    for (const auto maxWait : {2ms, 2000ms}) {
        detail::http_acceptor::limits l;
        l.max_wait = maxWait;
        detail::http_acceptor a([](std::string_view body) { return std::string(body); }, l);
        a.listen("127.0.0.1", 0, 5);
        auto returnsAtOnce = [&a] {
            const auto t0 = std::chrono::steady_clock::now();
            a.process(5000ms);
            return std::chrono::steady_clock::now() - t0 < 1000ms;
        };
        EXPECT_TRUE(returnsAtOnce()) << "no connection";
        RawClient idle(a.port());
        for (int i = 0; i < 100 && a.connection_count() == 0; ++i) a.process(0ms);
        ASSERT_EQ(a.connection_count(), 1u);
        EXPECT_TRUE(returnsAtOnce()) << "a connection that sends nothing";
        const std::string request = httpPost(a.port(), "rest");
        ASSERT_TRUE(idle.send(request.substr(0, 10)));
        a.process(0ms);  // takes the first bytes
        if (maxWait < 1000ms) {
            EXPECT_TRUE(returnsAtOnce()) << "a request under way is waited for only briefly";
            ASSERT_TRUE(idle.send(request.substr(10)));
            EXPECT_NE(idle.response([&a] { a.process(1ms); }, 1000ms).find("rest"), std::string::npos);
            continue;
        }
        // Waited for: its remaining bytes are answered within the same call.
        std::thread rest([&] {
            std::this_thread::sleep_for(50ms);
            idle.send(request.substr(10));
        });
        a.process(1000ms);
        rest.join();
        EXPECT_NE(idle.response([] {}, 1000ms).find("rest"), std::string::npos);
    }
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
    for (const std::string& b : bodies) batch += httpPost(a.port(), b);
    ASSERT_TRUE(c.send(batch));
    // A call whose budget a busy machine spent on accepting the connection handles nothing yet;
    // the next one reads the batch.
    for (int call = 0; handled == 0 && call < 1000; ++call) a.process(5ms);
    EXPECT_GT(handled, 0);
    EXPECT_LT(handled, 10) << "the budget stopped the batch";
    for (const std::string& b : bodies)
        EXPECT_NE(c.response([&a] { a.process(5ms); }, 1000ms).find(b), std::string::npos) << b;
    EXPECT_EQ(handled, 10);
}

// One call answers one request past its budget at most, however many clients wait: the rest
// are answered by the next calls.
TEST(HttpAcceptor, ACallStartsNoRequestOnceItsBudgetIsSpent) {
    int handled = 0;
    detail::http_acceptor a(
        [&handled](std::string_view body) {
            ++handled;
            std::this_thread::sleep_for(3ms);  // longer than the budget below
            return std::string(body);
        },
        detail::http_acceptor::limits());
    a.listen("127.0.0.1", 0, 5);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 4; ++i) clients.push_back(std::make_unique<RawClient>(a.port()));
    for (int i = 0; i < 1000 && a.connection_count() < 4; ++i) a.process(0ms);
    ASSERT_EQ(a.connection_count(), 4u);
    auto body = [](int i) { return std::string(1, 'c') + std::to_string(i); };
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(clients[size_t(i)]->send(httpPost(a.port(), body(i))));
    for (int i = 0; i < 1000 && handled == 0; ++i) a.process(1ms);
    EXPECT_EQ(handled, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(clients[size_t(i)]->response([&a] { a.process(1ms); }, 1000ms).find(body(i)), std::string::npos);
    EXPECT_EQ(handled, 4);
}

}  // namespace
}  // namespace zt::robot::test

namespace zt::robot::test {
namespace {

using namespace std::chrono_literals;

std::string bodyHead(int port, size_t length) {
    return "POST / HTTP/1.1\r\n" + localFields(port) + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Eight clients that send a head and part of a large body hold the eight body places.
std::vector<std::unique_ptr<RawClient>> holdBodyPlaces(detail::http_acceptor& a, size_t slowest) {
    std::vector<std::unique_ptr<RawClient>> holders;
    for (size_t i = 0; i < detail::http_acceptor::limits().max_bodies; ++i) {
        holders.push_back(std::make_unique<RawClient>(a.port()));
        EXPECT_TRUE(holders.back()->send(bodyHead(a.port(), 100000) + std::string(i == slowest ? 10 : 1000, 'h')));
        a.process(1ms);
    }
    for (int i = 0; i < 20; ++i) a.process(1ms);
    return holders;
}

// While every body place is held by a body within its grace time, a newcomer's large body gets
// 503; a request that has arrived whole, or whose body is no larger than a head, needs no place.
TEST(HttpAcceptor, WholeRequestsAndSmallBodiesNeedNoBodyPlace) {
    detail::http_acceptor::limits l;
    l.body_grace = 60000ms;
    detail::http_acceptor a([](std::string_view body) { return "got " + std::to_string(body.size()); }, l);
    a.listen("127.0.0.1", 0, 16);
    const auto holders = holdBodyPlaces(a, 0);
    ASSERT_EQ(a.connection_count(), holders.size());

    RawClient late(a.port());
    ASSERT_TRUE(late.send(bodyHead(a.port(), 100000) + "xx"));
    const std::string refused = late.response([&a] { a.process(1ms); }, 2000ms);
    EXPECT_EQ(statusOf(refused), 503);
    EXPECT_NE(refused.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(late.closedByPeer([&a] { a.process(1ms); }, 2000ms));
    EXPECT_FALSE(late.wasReset());

    RawClient whole(a.port());
    ASSERT_TRUE(whole.send(httpPost(a.port(), std::string(30000, 'w'))));
    EXPECT_EQ(bodyOf(whole.response([&a] { a.process(1ms); }, 2000ms)), "got 30000");
    RawClient split(a.port());
    ASSERT_TRUE(split.send(bodyHead(a.port(), 500)));
    for (int i = 0; i < 20; ++i) a.process(1ms);
    ASSERT_TRUE(split.send(std::string(500, 's')));
    EXPECT_EQ(bodyOf(split.response([&a] { a.process(1ms); }, 2000ms)), "got 500");
    for (const auto& h : holders) EXPECT_EQ(h->response([&a] { a.process(1ms); }, 1ms), "") << "still held";
}

// Past its grace time the slowest holder (the fewest bytes in the same time) gives its place to a
// newcomer with 408; a body not whole within its time gets 408 however it trickles.
TEST(HttpAcceptor, TheSlowestBodyGivesItsPlaceUpAndEveryBodyHasADeadline) {
    detail::http_acceptor::limits l;
    l.body_grace = 200ms;
    l.body = 1500ms;
    detail::http_acceptor a([](std::string_view body) { return "got " + std::to_string(body.size()); }, l);
    a.listen("127.0.0.1", 0, 16);
    const auto sent = std::chrono::steady_clock::now();
    const auto holders = holdBodyPlaces(a, 3);
    for (const auto graceOver = sent + 300ms; std::chrono::steady_clock::now() < graceOver;) a.process(5ms);

    RawClient newcomer(a.port());
    ASSERT_TRUE(newcomer.send(bodyHead(a.port(), 100000) + std::string(50000, 'n')));
    EXPECT_TRUE(holders[3]->response([&a] { a.process(1ms); }, 2000ms).starts_with("HTTP/1.1 408"));
    ASSERT_TRUE(newcomer.sendAll(std::string(50000, 'n')));
    EXPECT_EQ(bodyOf(newcomer.response([&a] { a.process(1ms); }, 2000ms)), "got 100000");

    std::vector<std::string> answers(holders.size());
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < 10s;) {
        size_t open = 0;
        for (size_t i = 0; i < holders.size(); ++i) {
            if (i == 3 || !answers[i].empty()) continue;
            holders[i]->send("h");
            answers[i] = holders[i]->response([] {}, 1ms);
            open += answers[i].empty();
        }
        if (open == 0) break;
        a.process(20ms);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - sent, l.body) << "not before the body time";
    for (size_t i = 0; i < holders.size(); ++i) {
        if (i == 3) continue;
        EXPECT_TRUE(answers[i].starts_with("HTTP/1.1 408")) << i;
    }
}

// Clients that keep sending on connections closed after their answers (each had its whole answer):
// no more of them are drained at once than the limit allows, the longest drained goes first.
TEST(HttpAcceptor, ConnectionsLeftOpenAfterClosingCallsPileUpNoSockets) {
    detail::http_acceptor::limits l;
    l.linger = 60000ms;  // only the limit ends a drain here
    l.max_closing = 4;
    detail::http_acceptor a([](std::string_view body) { return std::string(body); }, l);
    a.listen("127.0.0.1", 0, 16);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 12; ++i) {
        const std::string text = "call" + std::to_string(i);
        auto& c = *clients.emplace_back(std::make_unique<RawClient>(a.port()));
        ASSERT_TRUE(c.send(httpPost(a.port(), text, "Connection: close\r\n")));
        EXPECT_EQ(bodyOf(c.response([&a] { a.process(1ms); }, 2000ms)), text);
        c.send("junk");
        a.process(1ms);
        EXPECT_EQ(a.connection_count(), std::min<size_t>(i + 1, l.max_closing)) << i;
    }
    RawClient next(a.port());
    ASSERT_TRUE(next.send(httpPost(a.port(), "next")));
    EXPECT_EQ(bodyOf(next.response([&a] { a.process(1ms); }, 2000ms)), "next");
}

// Calls sent one behind the other and then a half-close: every complete one is answered, in
// order, and the connection closes after the last; an incomplete last one is dropped.
TEST(HttpAcceptor, PipelinedRequestsBeforeAHalfCloseAreAllAnswered) {
    for (const bool incompleteLast : {false, true}) {
        detail::http_acceptor a([](std::string_view body) { return std::string(body); }, detail::http_acceptor::limits());
        a.listen("127.0.0.1", 0, 5);
        RawClient c(a.port());
        std::string batch;
        for (int i = 0; i < 4; ++i) batch += httpPost(a.port(), "call" + std::to_string(i));
        if (incompleteLast) batch += bodyHead(a.port(), 100) + "part";
        ASSERT_TRUE(c.send(batch));
        c.shutdownSending();
        for (int i = 0; i < 4; ++i) {
            const std::string r = c.response([&a] { a.process(1ms); }, 2000ms);
            EXPECT_EQ(bodyOf(r), "call" + std::to_string(i)) << incompleteLast;
        }
        EXPECT_TRUE(c.closedByPeer([&a] { a.process(1ms); }, 2000ms));
        EXPECT_FALSE(c.wasReset());
        EXPECT_EQ(c.buffered(), "") << "nothing for the incomplete one";
    }
}

}  // namespace
}  // namespace zt::robot::test
