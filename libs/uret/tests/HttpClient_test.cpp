#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <sstream>

#include "DescriptorsOfAChild.h"
#include "HttpClient_URET.h"
#include "UretTestSupport.h"

using namespace zt::uret;
using Clock = std::chrono::steady_clock;

namespace {

struct Outcome {
    bool ok = false;
    std::string text;
};

Outcome runRequest(HttpClient& client, bool post, const std::string& url, unsigned timeoutMs = 10000) {
    std::promise<Outcome> promise;
    auto future = promise.get_future();
    auto done = [&promise](bool ok, std::string text) { promise.set_value({ok, std::move(text)}); };
    if (post) client.post(url, "body", done);
    else client.get(url, done);
    if (future.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) return {false, "no outcome"};
    return future.get();
}

struct HttpFixture : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(uret_test::TestPki::instance().ok()); }
};

}  // namespace

TEST_F(HttpFixture, AnswersByStatusAsDeliveredOrFailed) {
    uret_test::LoopbackServer server;
    ASSERT_TRUE(server.running());
    HttpClient client;
    const struct {
        const char* mode;
        bool ok;
        const char* text;
    } cases[] = {{"ok", true, "1"}, {"204", true, ""}, {"404", false, HttpClient::kBadStatus},
                 {"500", false, HttpClient::kBadStatus}};
    for (const auto& c : cases) {
        server.setMode(c.mode);
        const Outcome o = runRequest(client, true, server.url());
        EXPECT_EQ(o.ok, c.ok) << c.mode;
        EXPECT_EQ(o.text, c.text) << c.mode;
    }
    server.setConfig("Version = 3\n");
    const Outcome cfg = runRequest(client, false, server.url("/tracking.cfg"));
    EXPECT_TRUE(cfg.ok);
    EXPECT_EQ(cfg.text, "Version = 3\n");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].body, "body");
    EXPECT_EQ(requests[4].method, "GET");
}

TEST_F(HttpFixture, RefusesPlainHttpUnverifiedPeersAndBadAddressesWithoutSending) {
    uret_test::LoopbackServer good;
    uret_test::LoopbackServer otherCa("otherca");
    uret_test::LoopbackServer otherHost("otherhost");
    // The address only in the subject's common name: names are checked against the
    // alternative names alone.
    uret_test::LoopbackServer cnOnly("cnonly");
    uret_test::LoopbackServer cnBeside("cnbeside");
    ASSERT_TRUE(good.running() && otherCa.running() && otherHost.running() && cnOnly.running() && cnBeside.running());
    HttpClient client;
    const std::string plain = "http://127.0.0.1:" + std::to_string(good.port()) + "/track";
    for (const std::string& url : {plain, otherCa.url(), otherHost.url(), cnOnly.url(), cnBeside.url(),
                                   std::string("nothing"), std::string("")}) {
        const Outcome o = runRequest(client, true, url);
        EXPECT_FALSE(o.ok) << url;
        EXPECT_FALSE(o.text.empty()) << url;
    }
    for (const uret_test::LoopbackServer* s : {&good, &otherCa, &otherHost, &cnOnly, &cnBeside})
        EXPECT_TRUE(s->requests().empty()) << s->url();
}

// A URL that names its host: the name is looked up and every address it has is tried (the
// service listens on 127.0.0.1 alone, localhost may come first as ::1), and the certificate must
// hold the name, not the address reached; a name nobody has fails without a request.
TEST_F(HttpFixture, ANamedHostIsLookedUpAndItsCertificateMustHoldTheName) {
    uret_test::LoopbackServer named("named");
    uret_test::LoopbackServer addressOnly;
    uret_test::LoopbackServer otherName("otherhost");
    ASSERT_TRUE(named.running() && addressOnly.running() && otherName.running());
    auto byName = [](const uret_test::LoopbackServer& s) {
        return "https://localhost:" + std::to_string(s.port()) + "/track";
    };
    HttpClient client;
    const Outcome ok = runRequest(client, true, byName(named));
    EXPECT_TRUE(ok.ok) << ok.text;
    EXPECT_EQ(ok.text, "1");
    ASSERT_EQ(named.requests().size(), 1u);
    EXPECT_EQ(named.requests()[0].body, "body");
    named.setConfig("Version = 2\n");
    const Outcome cfg = runRequest(client, false, "https://LocalHost:" + std::to_string(named.port()) + "/tracking.cfg");
    EXPECT_TRUE(cfg.ok) << cfg.text;
    EXPECT_EQ(cfg.text, "Version = 2\n");
    for (const uret_test::LoopbackServer* s : {&addressOnly, &otherName}) {
        const Outcome o = runRequest(client, true, byName(*s));
        EXPECT_FALSE(o.ok) << byName(*s);
        EXPECT_TRUE(s->requests().empty()) << byName(*s);
    }
    const Outcome none = runRequest(client, true, "https://nobody.invalid:" + std::to_string(named.port()) + "/track");
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.text.find("Name lookup"), std::string::npos) << none.text;
    EXPECT_EQ(named.requests().size(), 2u);
}

TEST(UretAsyncResult, WaitsForTheOutcomeIgnoresLateOnesAndTimesOut) {
    {
        auto result = std::make_shared<AsyncHttpResult>();
        asyncCompletionCallback(result)(true, "early");  // before the waiter starts
        result->waitForResult(1000);
        EXPECT_TRUE(result->success);
        EXPECT_EQ(result->message, "early");
    }
    {
        auto result = std::make_shared<AsyncHttpResult>();
        asyncCompletionCallback(result)(true, "early");
        const auto start = Clock::now();
        result->waitForResult(0);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
        EXPECT_FALSE(result->success);
        EXPECT_EQ(result->message, "Timeout expired");
    }
    {
        auto result = std::make_shared<AsyncHttpResult>();
        const auto completion = asyncCompletionCallback(result);
        result->waitForResult(30);
        EXPECT_FALSE(result->success);
        EXPECT_EQ(result->message, "Timeout expired");
        result.reset();
        completion(true, "late");  // the waiter has gone: nothing is written
    }
    {
        auto result = std::make_shared<AsyncHttpResult>();
        const auto completion = asyncCompletionCallback(result);
        std::thread t([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            completion(false, "refused");
        });
        result->waitForResult(5000);
        t.join();
        EXPECT_FALSE(result->success);
        EXPECT_EQ(result->message, "refused");
    }
}

TEST_F(HttpFixture, CancelEndsAStalledRequestAndResetWithoutRequestsReturnsAtOnce) {
    HttpClient idle;
    auto start = Clock::now();
    idle.cancelAndReset(Clock::now() - std::chrono::seconds(1));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));

    uret_test::LoopbackServer server;
    server.setMode("stall");
    HttpClient client;
    std::promise<Outcome> promise;
    client.post(server.url(), "x", [&](bool ok, std::string text) { promise.set_value({ok, text}); });
    ASSERT_TRUE(server.waitForPosts(1));
    start = Clock::now();
    client.cancelAndReset(Clock::now() + std::chrono::milliseconds(50));
    auto future = promise.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    const Outcome o = future.get();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.text, HttpClient::kCancelled);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    // The fresh cancellation source lets new requests through.
    server.setMode("ok");
    EXPECT_TRUE(runRequest(client, true, server.url()).ok);
}

TEST_F(HttpFixture, AStalledServerTimesOut) {
    uret_test::LoopbackServer server;
    server.setMode("stall");
    HttpClient client;
    client.setRequestTimeout(300);
    const auto start = Clock::now();
    const Outcome o = runRequest(client, true, server.url());
    EXPECT_FALSE(o.ok);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

namespace {

// What the descriptors of a program started now lead to ("socket:[...]", paths), its standard
// output (the pipe it answers through) and its own listing's folder left out.
std::multiset<std::string> heldByAChild() {
    std::multiset<std::string> held;
    std::istringstream lines(ZT::TEST::descriptorsOfAChild());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("1 ", 0) != 0 && line.find(" /proc/") == std::string::npos) held.insert(line);
    return held;
}

std::multiset<std::string> socketsHere() {
    std::multiset<std::string> sockets;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        if (target.rfind("socket:", 0) == 0) sockets.insert(target);
    }
    return sockets;
}

}  // namespace

// A host that starts a program while a request is open hands it none of the client's
// descriptors, the connection least of all.
TEST_F(HttpFixture, AProgramStartedDuringARequestHoldsNoneOfItsDescriptors) {
    uret_test::LoopbackServer server;
    server.setMode("stall");
    const std::multiset<std::string> before = heldByAChild(), socketsBefore = socketsHere();
    ASSERT_FALSE(before.empty());  // its standard streams at least
    HttpClient client;
    std::promise<Outcome> promise;
    client.post(server.url(), "x", [&](bool ok, std::string text) { promise.set_value({ok, text}); });
    ASSERT_TRUE(server.waitForPosts(1));
    EXPECT_GT(socketsHere().size(), socketsBefore.size()) << "the connection is open";
    EXPECT_EQ(heldByAChild(), before);
    client.cancelAndReset(Clock::now() + std::chrono::milliseconds(50));
    EXPECT_EQ(promise.get_future().get().text, HttpClient::kCancelled);
}

namespace {

// A listener on 127.0.0.1 that never accepts: with room in its queue the kernel completes the
// connect and nobody answers the handshake; with its queue filled, further connects are dropped
// and hang.
class SilentListener {
public:
    explicit SilentListener(bool dropConnects) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_fd, dropConnects ? 0 : 64) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        m_port = ntohs(a.sin_port);
        for (int i = 0; dropConnects && i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_fillers.push_back(filler);
        }
    }
    ~SilentListener() {
        for (const int fd : m_fillers) ::close(fd);
        if (m_fd >= 0) ::close(m_fd);
    }
    std::string url(const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(m_port) + "/track";
    }
    // Whether a connection waits in the queue.
    bool connected() const {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

private:
    int m_fd = -1;
    unsigned m_port = 0;
    std::vector<int> m_fillers;
};

// A close at a chosen moment of one request: the client is ended and destroyed as reporting's
// close does. True when the completion ran exactly once and the close kept to its bound.
struct CloseOutcome {
    bool onceAndBounded = false;
    std::string text;
};

CloseOutcome closeDuring(const std::string& url, const std::string& body, const std::function<void()>& moment) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto text = std::make_shared<std::string>();
    auto client = std::make_unique<HttpClient>();
    client->post(url, body, [calls, text](bool, std::string t) {
        if (++*calls == 1) *text = std::move(t);
    });
    moment();
    const auto start = Clock::now();
    const bool ended = client->endBy(start + std::chrono::milliseconds(1000));
    client.reset();
    const bool bounded = Clock::now() - start < std::chrono::milliseconds(1500);
    return {ended && bounded && *calls == 1, *text};
}

}  // namespace

// Closes at every moment of a request (the name's lookup, the connect, the handshake, the body's
// sending, the wait for the answer) against a service that drops connects, delays the handshake,
// delays reading or answering, or answers: each ends the request once, within the close's bound,
// and never crashes (the whole exchange runs on the client's own thread; a cancel is a flag it
// reads between two steps). ZT_URET_CLOSES_PER_CELL (8) sets the closes of each cell.
TEST_F(HttpFixture, ClosingAtAnyMomentOfARequestEndsItOnceWithinTheBound) {
    const char* perCellText = std::getenv("ZT_URET_CLOSES_PER_CELL");
    const int perCell = perCellText ? std::max(1, std::atoi(perCellText)) : 8;
    SilentListener dropping(true), silent(false);
    uret_test::LoopbackServer delaying, reading, answering, named("named");
    ASSERT_TRUE(delaying.running() && reading.running() && answering.running() && named.running());
    delaying.setMode("stall");
    reading.holdReading(true);
    const std::string big(8 << 20, 'x');  // more than the connection's buffers hold
    auto soon = [] {};
    unsigned seed = 1;
    auto randomWait = [&seed](int maxMs) {
        return [&seed, maxMs] {
            seed = seed * 1103515245u + 12345u;
            std::this_thread::sleep_for(std::chrono::microseconds((seed >> 8) % (unsigned(maxMs) * 1000 + 1)));
        };
    };
    size_t posts = 0;
    const struct Cell {
        const char* service;
        const char* moment;
        std::function<std::string()> url;
        std::string body;
        std::function<void()> when;
    } cells[] = {
        {"drops connects", "resolving", [&] { return dropping.url("localhost"); }, "x", soon},
        {"drops connects", "connecting", [&] { return dropping.url(); }, "x", randomWait(30)},
        {"delays the handshake", "resolving", [&] { return silent.url("localhost"); }, "x", soon},
        {"delays the handshake", "connecting", [&] { return silent.url(); }, "x", soon},
        {"delays the handshake", "handshake", [&] { return silent.url(); }, "x",
         [&] { uret_test::waitUntil([&] { return silent.connected(); }, std::chrono::seconds(5)); }},
        {"delays the answer", "resolving", [&] { return "https://localhost:" + std::to_string(named.port()) + "/track"; },
         "x", soon},
        {"delays the answer", "sending",
         [&] {
             reading.clearReading();
             return reading.url();
         },
         big, [&] { uret_test::waitUntil([&] { return reading.reading(); }, std::chrono::seconds(5)); }},
        {"delays the answer", "awaiting the answer",
         [&] {
             posts = delaying.posts().size();
             return delaying.url();
         },
         "x", [&] { delaying.waitForPosts(posts + 1, std::chrono::seconds(5)); }},
        {"answers", "any moment", [&] { return answering.url(); }, "x", randomWait(40)},
        {"answers", "any moment, by name",
         [&] { return "https://localhost:" + std::to_string(named.port()) + "/track"; }, "x", randomWait(40)},
    };
    const auto start = Clock::now();
    int closes = 0;
    for (const Cell& c : cells) {
        int failed = 0;
        std::string last;
        for (int i = 0; i < perCell; ++i, ++closes) {
            const CloseOutcome o = closeDuring(c.url(), c.body, c.when);
            if (!o.onceAndBounded) ++failed;
            last = o.text;
        }
        EXPECT_EQ(failed, 0) << c.service << ", closed while " << c.moment << " (last: " << last << ")";
    }
    reading.holdReading(false);
    EXPECT_EQ(closes, perCell * int(std::size(cells)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(perCell * 10));
}

// Programs a host starts every 20-60 ms while requests run one after another (connects that hang,
// handshakes and answers that are slow, normal requests, and requests that read the system's
// certificate authorities): not one of them holds a descriptor of the client's.
// ZT_URET_CHILDREN_PER_PHASE (10) sets the programs started in each phase.
TEST_F(HttpFixture, ProgramsStartedThroughoutRequestsHoldNoneOfItsDescriptors) {
    const char* perPhaseText = std::getenv("ZT_URET_CHILDREN_PER_PHASE");
    const int kChildrenPerPhase = perPhaseText ? std::max(1, std::atoi(perPhaseText)) : 10;
    SilentListener dropping(true), silent(false);
    uret_test::LoopbackServer delaying, answering;
    ASSERT_TRUE(delaying.running() && answering.running());
    delaying.setMode("200:150");
    const std::multiset<std::string> before = heldByAChild();
    ASSERT_FALSE(before.empty());
    const std::string testAuthority = uret_test::TestPki::instance().cert("caA").string();
    const struct {
        const char* name;
        std::string url;
        bool systemAuthorities;
    } phases[] = {{"connect hangs", dropping.url(), false},
                  {"handshake hangs", silent.url(), false},
                  {"answer slow", delaying.url(), false},
                  {"normal", answering.url(), false},
                  {"system authorities", answering.url(), true}};
    for (const auto& phase : phases) {
        if (phase.systemAuthorities) ::unsetenv("SSL_CERT_FILE");
        HttpClient client;
        client.setRequestTimeout(250);
        std::atomic<bool> stop{false};
        std::atomic<int> requests{0};
        std::thread sender([&] {
            while (!stop) {
                std::promise<void> done;
                client.post(phase.url, "x", [&done](bool, std::string) { done.set_value(); });
                done.get_future().wait();
                ++requests;
            }
        });
        int children = 0, holding = 0;
        std::string example;
        unsigned seed = 7;
        for (; children < kChildrenPerPhase;) {
            seed = seed * 1103515245u + 12345u;
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + (seed >> 8) % 41));
            const std::multiset<std::string> held = heldByAChild();
            ++children;
            if (held != before) {
                ++holding;
                for (const std::string& h : held)
                    if (!before.count(h)) example = h;
            }
        }
        stop = true;
        sender.join();
        ::setenv("SSL_CERT_FILE", testAuthority.c_str(), 1);
        EXPECT_GT(requests.load(), 0) << phase.name;
        EXPECT_EQ(holding, 0) << phase.name << ": " << holding << " of " << children << " children held " << example;
    }
}
