#include "Sentry_URET.h"

#include "EndpointConfiguration_URET.h"

namespace zt::uret {

Sentry::Sentry(const std::string& applicationName) : m_applicationName(applicationName) {
    bool running = false;
    if (reg::getRegistryFlag(m_applicationName, "uret-init", running) && running) {
        m_bPreviousRunUnfinished = true;
        return;
    }
    reg::setRegistryFlag(m_applicationName, "uret-init", true, false);
}

// The flag is written as the host opens or ends a bundle: a busy disk must not hold either up,
// and a write lost with the machine only reports a run as unfinished.
Sentry::~Sentry() { reg::setRegistryFlag(m_applicationName, "uret-init", false, false); }

}  // namespace zt::uret
