// Built only into the test variant of the bundle: lets tests that load the bundle as a host
// does look at the process-wide start-up state and post the host's will-terminate notification.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "AppModule_EFK.h"
#include "ApplicationEvents_EFK.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "InterfaceAU_AB.h"
#include "WindowSystem_LINUX.h"
#include "StartupComponentAU_EFK.h"
#include "EndpointConfiguration_URET.h"
#include "Features_GP.h"
#include "Settings_URET.h"
#include "SuperProperties_URET.h"
#include "Uret_URET.h"

#define ZT_TEST_EXPORT extern "C" __attribute__((visibility("default")))

using ZT::EFK::APP::StartupComponent;

// Instance count, module start-ups, shut-downs, and the count the last shut-down saw.
ZT_TEST_EXPORT void ZTTestStartupState(int32_t* out) {
    out[0] = StartupComponent::s_iInstanceCount;
    out[1] = StartupComponent::s_iStartups;
    out[2] = StartupComponent::s_iShutdowns;
    out[3] = StartupComponent::s_iCountAtLastShutdown;
}

ZT_TEST_EXPORT const void* ZTTestApplication() {
    return ZT::EFK::APP::AppModule::getInstance().getApplication();
}

ZT_TEST_EXPORT void ZTTestPostWillTerminate() { ZT::AU::ApplicationEvents::postWillTerminate(); }

ZT_TEST_EXPORT uint32_t ZTTestObservers() { return uint32_t(ZT::AU::ApplicationEvents::size()); }

// ---- the view on the headless window system ----

namespace {
struct Headless {
    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
};
Headless* s_pHeadless = nullptr;
}  // namespace

// From here on the bundle's windows are headless (call while no instance is open).
ZT_TEST_EXPORT void ZTTestUseHeadlessWindows() {
    static Headless s_headless;
    s_pHeadless = &s_headless;
}

ZT_TEST_EXPORT uint64_t ZTTestCreateHostView(int32_t width, int32_t height) {
    return s_pHeadless ? s_pHeadless->ws.createHostView({0, 0, width, height}) : 0;
}

ZT_TEST_EXPORT uint32_t ZTTestOpenWindows() { return s_pHeadless ? uint32_t(s_pHeadless->ws.windows().size()) : 0; }

// The controllers listed with the instance behind the interface address.
ZT_TEST_EXPORT uint32_t ZTTestEditorControllers(const void* iface) {
    return iface ? uint32_t(static_cast<const ZT::AB::InterfaceAU*>(iface)->getEditorControllerCount()) : 0;
}

// The present preset the unit behind the interface address holds, as a host reads it, without
// running the bundle's main loop (a property listener may call it): its number, and its name as
// UTF-8 into name (size bytes, cut to fit).
ZT_TEST_EXPORT int32_t ZTTestPresentPreset(const void* iface, char* name, uint32_t size) {
    const AUPreset& p = static_cast<const ZT::AB::InterfaceAU*>(iface)->GetCurrentPreset();
    std::string text;
    if (p.presetName) p.presetName->getBytes(ZT::MACOS::eCFEncodingUTF8, '?', text);
    if (size > 0) {
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(name, text.data(), n);
        name[n] = '\0';
    }
    return p.presetNumber;
}

// Remote automation (the product's feature switch) on or off for the instances made from now on.
ZT_TEST_EXPORT void ZTTestRemoteAutomation(bool on) {
    if (on) ZT::GP::Features::s_additionalLookup = [](int n) { return n == 1; };
    else ZT::GP::Features::s_additionalLookup = nullptr;
}

// Posts work to the bundle's main loop; the count of posted work that has run.
// Holds (1) or lets go of (0) the unit's state on the calling thread, as a host call does.
ZT_TEST_EXPORT void ZTTestHoldState(void* iface, int32_t hold) {
    static thread_local std::unique_ptr<ZT::AB::InterfaceBase::StateLock> t_held;
    if (hold) t_held = std::make_unique<ZT::AB::InterfaceBase::StateLock>(static_cast<ZT::AB::InterfaceAU*>(iface));
    else t_held.reset();
}

ZT_TEST_EXPORT uint32_t ZTTestPostWork() {
    static uint32_t s_iRan = 0;
    ZT::WINSYS::windowSystem().post([] { ++s_iRan; });
    return s_iRan;
}

namespace {
std::atomic<uint32_t> s_iSelectionsRun{0};
}  // namespace

// Posts to the bundle's main loop a selection of the factory preset on the unit behind the
// interface address, made as the unit's own work in the loop makes its loads (a remote keyword's):
// under its state lock, taken with try-lock, and announced once the lock is let go.
ZT_TEST_EXPORT void ZTTestPostPresetSelection(void* iface, int32_t number) {
    auto* unit = static_cast<ZT::AB::InterfaceAU*>(iface);
    ZT::WINSYS::windowSystem().post([unit, number] {
        ++s_iSelectionsRun;
        const ZT::AB::InterfaceBase::StateLock state(unit, std::try_to_lock);
        if (!state.isHeld()) return;
        const AUPreset preset{number, nullptr};
        unit->SetProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset, sizeof preset);
    });
}

// The posted selections that have run, whether or not they found the state free.
ZT_TEST_EXPORT uint32_t ZTTestPostedSelectionsRun() { return s_iSelectionsRun.load(); }

// ---- usage reporting ----

// The bundle's reporting library uses these settings (a zt::uret::Settings of the test, built
// with the same headers); with a product name, that product's user has opted in.
ZT_TEST_EXPORT void ZTTestUseUsageSettings(const void* settings, const char* optedInProduct) {
    zt::uret::setSettings(*static_cast<const zt::uret::Settings*>(settings));
    if (optedInProduct) {
        zt::uret::reg::setRegistryFlag(optedInProduct, "uret-allow-transfer", true);
        // Gathered once per process, before the first send: here, so that the end event's
        // limited wait at the last close does not go to the graphics stack on a slow machine.
        zt::uret::displaySuperProperties();
    }
}

// Queues an event of that name with the bundle's super properties.
ZT_TEST_EXPORT void ZTTestQueueUsageEvent(const char* name) {
    zt::uret::enqueue(zt::uret::Event(zt::uret::makeRootValue(name), false), nullptr);
}
