#include "Sentry_URET.h"

#include "EndpointConfiguration_URET.h"

namespace zt::uret {

Sentry::Sentry(const std::string& applicationName) : m_registryName(cfg::stateRegistryName(applicationName)) {
    bool running = false;
    if (reg::getRegistryFlag(m_registryName, "uret-init", running)) {
        if (running) {
            m_bPreviousRunUnfinished = true;
            return;
        }
    } else if (reg::getRegistryFlag(applicationName, "uret-init", running) && running) {
        // A run of an earlier build, which kept the flag beside the user's choice: read there
        // once, and left there, since that file is not rewritten for it.
        m_bPreviousRunUnfinished = true;
    }
    reg::setRegistryFlag(m_registryName, "uret-init", true, reg::eNoDiskWait);
}

// The flag is written as the host opens or ends a bundle: a busy disk must not hold either up,
// and a write lost with the machine only reports a run as unfinished.
Sentry::~Sentry() { reg::setRegistryFlag(m_registryName, "uret-init", false, reg::eNoDiskWait); }

}  // namespace zt::uret
