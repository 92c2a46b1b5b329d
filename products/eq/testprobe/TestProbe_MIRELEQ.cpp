// Built only into the test variant of the bundle: lets tests that load the bundle as a host
// does look at the process-wide start-up state.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "AppModule_EFK.h"
#include "Application_UIA.h"
#include "Init_EFK.h"
#include "Init_GP.h"
#include "Init_TGK.h"
#include "Init_UIA.h"
#include "Lib_SOUND.h"
#include "Registry_GP.h"
#include "Settings_URET.h"
#include "StartupComponent_EFK.h"
#include "WindowSystem_LINUX.h"

#define ZT_TEST_EXPORT extern "C" __attribute__((visibility("default")))

ZT_TEST_EXPORT int32_t ZTTestInstanceCount() {
    return ZT::EFK::APP::StartupComponent::s_iInstanceCount;
}

// One bit per started part, in start-up order: general-purpose library, registry, UI layer,
// widget toolkit, sound container, framework, application attached.
ZT_TEST_EXPORT uint32_t ZTTestModuleState() {
    uint32_t state = 0;
    if (ZT::GP::Lib::isInitialized()) state |= 1u << 0;
    if (ZT::GP::Registry::isInitialized()) state |= 1u << 1;
    if (ZT::UIA::Lib::isInitialized()) state |= 1u << 2;
    if (ZT::TGK::Lib::isInitialized()) state |= 1u << 3;
    if (ZT::SOUND::Lib::isInitialized()) state |= 1u << 4;
    if (ZT::EFK::Lib::isInitialized()) state |= 1u << 5;
    if (ZT::EFK::APP::AppModule::getInstance().isApplicationAttached()) state |= 1u << 6;
    return state;
}

ZT_TEST_EXPORT const void* ZTTestApplication() {
    return ZT::EFK::APP::AppModule::getInstance().getApplication();
}

// Runs the bundle's main-thread loop once (its timers, posted work), as a host's idle call would;
// the number of functions run. Only on the loop's own thread.
ZT_TEST_EXPORT int32_t ZTTestPumpEventLoop() {
    ZT::WINSYS::IWindowSystem& ws = ZT::WINSYS::windowSystem();
    return ws.isMainThread() ? int32_t(ws.runReady()) : 0;
}

namespace {
std::atomic<int32_t> s_postedRuns{0};
}

// Hands the main thread work from a thread of its own (the application's executeOnMainThread,
// as the framework's other threads do) and returns once it is posted; false without an
// application. ZTTestPostedRuns counts the runs of such work.
ZT_TEST_EXPORT bool ZTTestPostFromAnotherThread() {
    bool posted = false;
    std::thread([&posted] {
        if (ZT::UIA::Application* app = ZT::UIA::Application::getApplication()) {
            app->executeOnMainThread([] { ++s_postedRuns; });
            posted = true;
        }
    }).join();
    return posted;
}

ZT_TEST_EXPORT int32_t ZTTestPostedRuns() { return s_postedRuns.load(); }

// The module's version text (getVersionInfo) into out (size bytes, terminated); its result.
ZT_TEST_EXPORT bool ZTTestVersionInfo(char* out, uint32_t size) {
    std::string text;
    const bool ok = ZT::EFK::APP::AppModule::getInstance().getVersionInfo(text);
    if (out && size > 0) {
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    }
    return ok;
}

// The bundle's usage reporting talks to https://127.0.0.1:<port> (a test's loopback service)
// instead of the maker's; called before the first instance.
ZT_TEST_EXPORT void ZTTestUseUsageService(unsigned port) {
    zt::uret::Settings s = zt::uret::defaultSettings();
    s.configurationHost = "127.0.0.1";
    s.configurationPort = port;
    s.allowedTrackingHosts = {"127.0.0.1"};
    zt::uret::setSettings(s);
}

// The same at https://<host>:<port>: a name that does not resolve stands for a failing lookup.
ZT_TEST_EXPORT void ZTTestUseUsageHost(const char* host, unsigned port) {
    zt::uret::Settings s = zt::uret::defaultSettings();
    s.configurationHost = host ? host : "";
    s.configurationPort = port;
    s.allowedTrackingHosts = {s.configurationHost};
    zt::uret::setSettings(s);
}
