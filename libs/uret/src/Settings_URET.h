#pragma once
// Where usage reporting connects, the tokens and the salt it uses, and its timings. Every value
// has the maker's default; the application (or a test) may replace them before zt::uret::init.
// Tokens and the salt are never written to a log. Any thread.
#include <string>
#include <vector>

namespace zt::uret {

struct Settings {
    // The configuration file is fetched as https://<host>:<port>/tracking.cfg.
    std::string configurationHost;
    unsigned configurationPort = 443;
    // A downloaded tracking URL is used only when it is https:// on one of these hosts.
    std::vector<std::string> allowedTrackingHosts;
    std::string projectToken;   // the default project token
    std::string internalToken;  // the token of beta and test builds and of the internal mode
    std::string salt;           // put before the identity text before hashing, 24 characters

    unsigned requestTimeoutMs = 10000;   // the HTTP library's own limit per request
    unsigned transferTimeoutMs = 10000;  // how long the worker waits for one transfer
    unsigned backOffMs = 300000;         // pause after a failed transfer or download
    unsigned stopGraceMs = 50;           // the worker's time to finish at a stop
    unsigned stopSettleMs = 1000;        // the longest wait for a cancelled request to end
};

// The maker's values.
Settings defaultSettings();
Settings settings();
void setSettings(const Settings& settings);

}  // namespace zt::uret
