// Built only into the test variant of the bundle: lets tests that load the bundle as a host
// does look at the process-wide start-up state and post the host's will-terminate notification.
#include <cstdint>

#include "AppModule_EFK.h"
#include "ApplicationEvents_EFK.h"
#include "StartupComponentAU_EFK.h"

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
