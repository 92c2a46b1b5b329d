// Usage reporting of the Audio Unit bundle through its factory, as a host loads it: an opted-in
// user's session is started by the first instance and ended by the last close (its end event
// sent or kept in the offline cache), a view moves the
// editors-open count, and a user who has not opted in causes no traffic and no files at all.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "AUCocoaUIView_COREAUDIO.h"
#include "AUComponent_COREAUDIO.h"
#include "AudioUnitProperties_COREAUDIO.h"
#include "CFString_LINUX.h"
#include "CFURL_LINUX.h"
#include "Components_COREAUDIO.h"
#include "UsageSession.h"

using namespace ZT::MACOS;
using ZT::EFK::TEST::UsageSession;

namespace {

// The test bundle, loaded by this test's process once its home is in place.
struct UsageBundle {
    void* lib = nullptr;
    AudioComponentFactoryFunction factory = nullptr;
    const AUCocoaViewFactoryClass* views = nullptr;
    uint64_t (*hostView)(int32_t, int32_t) = nullptr;
    void (*useSettings)(const void*, const char*) = nullptr;
    void (*queueEvent)(const char*) = nullptr;

    UsageBundle() {
        const std::string so =
            std::string(ZT_BUNDLE_DIR) + "/MirelDynamicsTest.component/Contents/x86_64-linux/MirelDynamicsTest.so";
        lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!lib) return;
        factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(lib, "ZTAudioUnitEffectFactory"));
        hostView = reinterpret_cast<decltype(hostView)>(dlsym(lib, "ZTTestCreateHostView"));
        useSettings = reinterpret_cast<decltype(useSettings)>(dlsym(lib, "ZTTestUseUsageSettings"));
        queueEvent = reinterpret_cast<decltype(queueEvent)>(dlsym(lib, "ZTTestQueueUsageEvent"));
        auto lookup = reinterpret_cast<AUCocoaViewFactoryLookup>(dlsym(lib, kAUCocoaViewFactoryLookupSymbol));
        if (auto useHeadless = reinterpret_cast<void (*)()>(dlsym(lib, "ZTTestUseHeadlessWindows"))) useHeadless();
        if (lookup) views = lookup("ZTMirelDynamicsAUCocoaViewFactory");
    }
    bool ok() const { return factory && views && hostView && useSettings && queueEvent; }

    AudioComponentPlugInInterface* open() const {
        const AudioComponentDescription desc{fourCC("aufx"), fourCC("Zt$7"), fourCC("-ZT-"), 0, 0};
        AudioComponentPlugInInterface* pi = factory(&desc);
        return pi && pi->Open(pi, nullptr) == noErr ? pi : nullptr;
    }
};

void runSession(bool optIn, UsageSession& session) {
    UsageBundle b;
    ASSERT_TRUE(b.ok()) << dlerror();
    const zt::uret::Settings settings = ZT::EFK::TEST::loopbackUsageSettings(session.port());
    b.useSettings(&settings, optIn ? "Mirel Dynamics" : nullptr);
    AudioComponentPlugInInterface* first = b.open();
    AudioComponentPlugInInterface* second = b.open();
    ASSERT_TRUE(first && second);
    b.queueEvent(ZT::EFK::TEST::kCountProbe);
    void* view = b.views->uiViewForAudioUnit(second, b.hostView(800, 600));
    ASSERT_NE(view, nullptr);
    b.queueEvent(ZT::EFK::TEST::kCountProbe);
    b.views->releaseView(view);
    b.queueEvent(ZT::EFK::TEST::kCountProbe);
    // The last close waits for no service: the probes are in before it.
    if (optIn) {
        EXPECT_TRUE(session.waitForEvents(ZT::EFK::TEST::kCountProbe, 3));
    }
    second->Close(second);
    first->Close(first);
}

}  // namespace

TEST(UsageReporting, AnOptedInSessionReportsStartEndAndTheOpenView) {
    UsageSession session;
    ASSERT_TRUE(session.ready());
    ASSERT_NO_FATAL_FAILURE(runSession(true, session));
    const auto events = session.events({"Application start", ZT::EFK::TEST::kCountProbe});
    ASSERT_EQ(events.size(), 4u) << session.events().size();
    EXPECT_EQ(events.front().at("event").as_string(), "Application start");
    const uint64_t counts[] = {0, 1, 0};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(events[i + 1].at("properties").at("Editors open count").as_number().to_uint64(), counts[i]) << i;
    const auto ends = ZT::EFK::TEST::endEvents(session, "Mirel Dynamics");
    ASSERT_GE(ends.size(), 1u);
    for (const auto& e : {events.front(), ends.front()}) {
        EXPECT_EQ(e.at("properties").at("App name").as_string(), "Mirel Dynamics");
        EXPECT_EQ(e.at("properties").at("Default view size").as_integer(), 100);
    }
}

TEST(UsageReporting, AUserWhoHasNotOptedInCausesNoTrafficAndNoCache) {
    UsageSession session;
    ASSERT_TRUE(session.ready());
    ASSERT_NO_FATAL_FAILURE(runSession(false, session));
    EXPECT_TRUE(session.server().requests().empty());
    EXPECT_FALSE(std::filesystem::exists(session.home().dataDir() / "Mirel Dynamics"));
}
