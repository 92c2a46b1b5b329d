#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "EndpointConfiguration_URET.h"
#include "EventQueueManager_URET.h"
#include "Settings_URET.h"
#include "SuperProperties_URET.h"
#include "SystemInfo_GP.h"
#include "Uret_URET.h"
#include "UretTestSupport.h"

using namespace zt::uret;

namespace {

web::json::value propertiesOf(EventQueueManager& q, Event e) {
    q.enqueue(std::move(e), nullptr, true, {});
    return q.pop(1).at(0).event.at("properties");
}

// Runs f in a child process (the token override lasts for the process) and answers its result.
template <typename F>
bool inChild(F f) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(f() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(UretSuperProperties, FlavoursHardwareAndAnEventsOwnTime) {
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
        const size_t gpus = ZT::GP::SystemInfo2::getGPUNames().size();
        EXPECT_EQ(size_t(props.at("GPU count").as_integer()), gpus);
        EXPECT_EQ(props.at("GPU names").size(), gpus);
        EXPECT_EQ(props.at("GPU memory sizes (MiB)").size(), gpus);
        EXPECT_EQ(props.at("RAM size (MiB)").as_number().to_int64(),
                  int64_t(ZT::GP::SystemInfo2::getSystemMemory() >> 20));
        const int64_t session = props.at("Session ID").as_number().to_int64();
        EXPECT_GE(session, 0);
        EXPECT_LE(session, 4294967295ll);
        // No identity before the user has opted in.
        EXPECT_FALSE(props.has_field("distinct_id"));
        EXPECT_FALSE(props.has_field("Hashing"));
    }
    EventQueueManager q;
    addGpSuperProperties(q, {}, eProductive);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_NEAR(double(propertiesOf(q, Event(makeRootValue("e"), true)).at("time").as_number().to_int64()), double(now),
                2.0);
    Event own(makeRootValue("e"), true);
    own["time"] = 12345ll;
    EXPECT_EQ(propertiesOf(q, own).at("time").as_integer(), 12345);
}

TEST(UretInterface, BetaAndTestBuildsUseTheInternalToken) {
    uret_test::TempHome home;
    Settings s = defaultSettings();
    s.internalToken = "22222222222222222222222222222222";
    setSettings(s);
    for (const auto flavour : {eProductive, eBeta, eTest}) {
        EXPECT_TRUE(inChild([&] {
            init("UretTestApp", {}, flavour, false);
            const bool internal = cfg::loadTrackingServiceEndpointConfiguration().token == "22222222222222222222222222222222";
            deInit();
            return internal == (flavour != eProductive);
        })) << flavour;
    }
    setSettings(defaultSettings());
}
