/*
 * Checks which properties the library adds to events by itself, when it gathers the slow graphics
 * facts, and which token a build flavour sends with. Most checks drive an EventQueueManager
 * directly: properties are registered on the queue, an event is enqueued and popped again, and its
 * content is examined without a server. Gathered graphics facts and the token override last for
 * the whole process, so the tests that depend on them run in forked children, which hand back a
 * text or an exit status.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "DisplayDevices_LINUX.h"
#include "EndpointConfiguration_URET.h"
#include "EventQueueManager_URET.h"
#include "OpenGLVersionProbe_LINUX.h"
#include "Settings_URET.h"
#include "SuperProperties_URET.h"
#include "SystemInfo_GP.h"
#include "Uret_URET.h"
#include "UretTestSupport.h"

using namespace zt::uret;

namespace {

// Expects an empty queue, as pop(1) would otherwise hand out an older event. The properties are
// returned by value because the popped list is a temporary.
web::json::value propertiesOf(EventQueueManager& q, Event e) {
    q.enqueue(std::move(e), nullptr, true, {});
    return q.pop(1).at(0).event.at("properties");
}

// Runs f in a child process (the token override lasts for the process) and answers its result.
template <typename F>
bool inChild(F f) {
    // The child leaves through _exit, so it does not run the exit handlers inherited from the test
    // program.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(f() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status of its own, so that is tested first and counts
    // as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs f in a child process and answers what it reported (empty: all held).
template <typename F>
std::string reportOfChild(F f) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The result travels as text: a failed GoogleTest expectation in the child would be
        // recorded only in the child's copy of the test program.
        const std::string report = f();
        [[maybe_unused]] ssize_t n = ::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[512];
    // Ends when read reports the end of the pipe, which needs all write ends closed; that is why
    // the parent closed its own just before. Reading comes before waitpid, so a child with a long
    // report cannot block on a full pipe while the parent waits for its exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that crashes before writing leaves an empty report, which would pass for success;
    // this note makes it a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child did not end cleanly)";
    return report;
}

// The kernel lists each mapped file with its path, so a library shows here whichever code in the
// process loaded it.
bool libEGLIsMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("/libEGL") != std::string::npos;
}

// Clears the device lists but not the properties already made from them. The test below needs that
// difference: it changes the tree without forgetting the facts and expects the old ones.
void useDisplayDevices(const char* tree) {
    const std::string data = ZT_PLATFORM_TEST_DATA_DIR;
    ZT::MACOS::DisplayDevices::setRoots(data + "/drm/" + tree, data + "/pci.ids");
    ZT::GP::SystemInfo2::s_gpuNames.clear();
    ZT::GP::SystemInfo2::s_gpuMemorySizes.clear();
}

}  // namespace

// Queuing events gathers neither the display devices nor the OpenGL version; the sender gathers
// them once per process and merges them into the events that lack them. The OpenGL version comes
// from the helper process: libEGL never loads into this one. A cancelled gathering is not kept
// and runs again once allowed. In a child process, for a process's first gathering.
TEST(UretSuperProperties, GraphicsFactsAreGatheredOnlyForSendingAndOncePerProcess) {
    const std::string report = reportOfChild([]() -> std::string {
        std::string failed;
        auto check = [&failed](bool ok, const char* what) {
            if (!ok) failed += std::string(what) + "; ";
        };
        useDisplayDevices("two");
        // A forked child inherits the parent's memory, including facts that an earlier test may
        // have gathered.
        detail::forgetDisplaySuperProperties();
        EventQueueManager q;
        addGpSuperProperties(q, {}, eProductive);
        q.enqueue(Event(makeRootValue("first"), true), nullptr, true, {});
        Event own(makeRootValue("own"), true);
        // An event's own value, different from the two cards of the tree, to show later that
        // merging fills gaps only.
        own["GPU count"] = 7ll;
        q.enqueue(std::move(own), nullptr, true, {});
        check(!q.deferredSuperPropertiesGathered(), "gathered before sending");
        // The lists were cleared above, so they are still empty only if registering and queuing
        // left the devices alone.
        check(ZT::GP::SystemInfo2::s_gpuNames.empty(), "display devices asked for while queuing");
        ZT::MACOS::OpenGLVersionProbe::forget();
        ZT::MACOS::OpenGLVersionProbe::s_helperPathOverride = ZT_OPENGL_HELPER_EXE;
        ZT::MACOS::OpenGLVersionProbe::s_timeoutMsOverride = 60000;  // a sanitizer build on a busy machine

        q.cancelDeferredGathering(true);
        q.gatherDeferredSuperProperties();
        check(!q.deferredSuperPropertiesGathered(), "gathered while cancelled");
        q.cancelDeferredGathering(false);
        q.gatherDeferredSuperProperties();
        check(q.deferredSuperPropertiesGathered(), "not gathered");
        // Popping does not add the graphics facts; they come with the separate call that follows,
        // and only where an event lacks them.
        std::vector<EventQueueManager::QueueItem> items = q.pop(2);
        q.addDeferredSuperProperties(items);
        // Returns early because the checks below index both items.
        if (items.size() != 2) return failed + "two events expected";
        const web::json::value& first = items[0].event.at("properties");
        check(first.at("GPU count").as_integer() == 2, "GPU count");
        check(first.at("GPU names").serialize() ==
                  "[\"Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics]\",\"Radeon Pro W6800\"]",
              "GPU names");
        check(first.at("GPU memory sizes (MiB)").serialize() == "[0,32752]", "GPU memory sizes");
        // A 3.2 core-profile context: Mesa's software renderer where there is no graphics device.
        check(first.at("OpenGL version major").as_integer() * 100 + first.at("OpenGL version minor").as_integer() >=
                  302,
              "OpenGL version");
        check(!libEGLIsMapped(), "libEGL loaded into the reporting process");
        check(items[1].event.at("properties").at("GPU count").as_integer() == 7, "an event's own value replaced");

        // A second queue (reporting started again) reuses the facts: the devices are not
        // looked for again.
        useDisplayDevices("one");
        EventQueueManager again;
        addGpSuperProperties(again, {}, eProductive);
        again.enqueue(Event(makeRootValue("later"), true), nullptr, true, {});
        again.gatherDeferredSuperProperties();
        std::vector<EventQueueManager::QueueItem> later = again.pop(1);
        again.addDeferredSuperProperties(later);
        // Still the count of the first tree, although the roots now point to another one: the
        // second queue took the facts kept by the process.
        check(later.at(0).event.at("properties").at("GPU count").as_integer() == 2, "gathered again");
        check(ZT::GP::SystemInfo2::s_gpuNames.empty(), "display devices asked for again");
        ZT::MACOS::DisplayDevices::resetRoots();
        return failed;
    });
    EXPECT_EQ(report, "");
}

TEST(UretSuperProperties, FlavoursHardwareAndAnEventsOwnTime) {
    // The last case lies outside the three named flavours: the property must still be there, with
    // an empty text.
    const struct {
        int flavour;
        const char* text;
    } cases[] = {{0, "Productive"}, {1, "Beta"}, {2, "Test"}, {7, ""}};
    for (const auto& c : cases) {
        EventQueueManager q;
        addGpSuperProperties(q, ZT::GP::VersionNumber{4, 3, 2, 1, true}, static_cast<ApplicationFlavour>(c.flavour));
        const web::json::value props = propertiesOf(q, Event(makeRootValue("e"), true));
        EXPECT_EQ(props.at("App flavour").as_string(), c.text);
        EXPECT_EQ(props.at("App version major").as_integer(), 4);
        EXPECT_EQ(props.at("App version build").as_integer(), 1);
        EXPECT_EQ(props.at("OS version build").as_integer(), 0);
        EXPECT_EQ(props.at("App architecture").as_string(), "x64");
        // The graphics facts wait for the sender.
        for (const char* name : {"GPU count", "GPU names", "GPU memory sizes (MiB)", "OpenGL version major",
                                 "OpenGL version minor"})
            EXPECT_FALSE(props.has_field(name)) << name;
        // The shift by 20 turns bytes into MiB: 8589934592 bytes become 8192.
        EXPECT_EQ(props.at("RAM size (MiB)").as_number().to_int64(),
                  int64_t(ZT::GP::SystemInfo2::getSystemMemory() >> 20));
        // Read as 64 bits, since the range goes up to 4294967295, more than a signed 32-bit
        // integer can hold.
        const int64_t session = props.at("Session ID").as_number().to_int64();
        EXPECT_GE(session, 0);
        EXPECT_LE(session, 4294967295ll);
        // No identity before the user has opted in.
        EXPECT_FALSE(props.has_field("distinct_id"));
        EXPECT_FALSE(props.has_field("Hashing"));
    }
    EventQueueManager q;
    addGpSuperProperties(q, {}, eProductive);
    // The time is in whole seconds and is taken before the event is made, hence the tolerance of
    // two seconds.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_NEAR(double(propertiesOf(q, Event(makeRootValue("e"), true)).at("time").as_number().to_int64()), double(now),
                2.0);
    Event own(makeRootValue("e"), true);
    // A time set by the caller must survive, so the queue's own time is only a default.
    own["time"] = 12345ll;
    EXPECT_EQ(propertiesOf(q, own).at("time").as_integer(), 12345);
}

TEST(UretInterface, BetaAndTestBuildsUseTheInternalToken) {
    uret_test::TempHome home;
    Settings s = defaultSettings();
    s.internalToken = "22222222222222222222222222222222";
    // Set before the fork, so that each child inherits the internal token. The parent restores the
    // defaults at the end.
    setSettings(s);
    for (const auto flavour : {eProductive, eBeta, eTest}) {
        // One child per flavour: a token chosen for the beta build would otherwise still be in
        // force for the next one.
        EXPECT_TRUE(inChild([&] {
            init("UretTestApp", {}, flavour, false);
            const bool internal = cfg::loadTrackingServiceEndpointConfiguration().token == "22222222222222222222222222222222";
            deInit();
            // Compares two truth values, so it covers both directions: beta and test must get the
            // internal token, and a productive build must not.
            return internal == (flavour != eProductive);
        })) << flavour;
    }
    setSettings(defaultSettings());
}
