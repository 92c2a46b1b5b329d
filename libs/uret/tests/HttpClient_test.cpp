#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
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
