#pragma once
// Marks a run of the application in its usage-reporting state ("uret-init" 1 while it runs, in
// a preference domain of its own), so that the next run can tell whether this one ended without
// deInit.
#include <string>

namespace zt::uret {

class Sentry {
public:
    explicit Sentry(const std::string& applicationName);
    ~Sentry();
    Sentry(const Sentry&) = delete;
    Sentry& operator=(const Sentry&) = delete;

    bool previousRunUnfinished() const { return m_bPreviousRunUnfinished; }

private:
    std::string m_registryName;  // of the state domain
    bool m_bPreviousRunUnfinished = false;
};

}  // namespace zt::uret
