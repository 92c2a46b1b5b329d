#include "Sentry_URET.h"

#include "EndpointConfiguration_URET.h"

namespace zt::uret {

Sentry::Sentry(const std::string& applicationName) : m_applicationName(applicationName) {
    bool running = false;
    if (reg::getRegistryFlag(m_applicationName, "uret-init", running) && running) {
        m_bPreviousRunUnfinished = true;
        return;
    }
    reg::setRegistryFlag(m_applicationName, "uret-init", true);
}

Sentry::~Sentry() { reg::setRegistryFlag(m_applicationName, "uret-init", false); }

}  // namespace zt::uret
