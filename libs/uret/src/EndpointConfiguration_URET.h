#pragma once
// The tracking endpoint: its record, the built-in default, the stored form kept in the
// application's usage-reporting state (a preference domain of its own, beside the one that
// holds the user's choice), the downloaded configuration file, the token override, the
// user's opt-in status, persistent identifiers and the preference flags of usage reporting.
#include <atomic>
#include <functional>
#include <istream>
#include <string>

namespace zt::uret {

class HttpClient;

namespace cfg {

struct TrackingServiceEndpointConfiguration {
    std::string trackingServiceURL;
    std::string token;
    unsigned int version = 0;
};

extern const TrackingServiceEndpointConfiguration defaultConfiguration;

enum eOptInStatus : int { eUnread = 0, eUndecided = 1, eOptedOut = 2, eOptedIn = 3 };

// The registry name of the application's preference domain and the cached opt-in status.
// init and deInit (main thread) set them while the worker does not run.
struct Configuration {
    static const std::string sharedRegistryKey;  // "Shared"
    std::string registryName = sharedRegistryKey;
    std::atomic<int> optInStatus{eUnread};
};
extern Configuration g_configuration;
void resetConfiguration(const std::string& registryName);
std::string registryName();
// The registry name of the domain that keeps what reporting writes as it runs (the run's flag,
// the stored configuration): never the domain of a user's choice, which an open or a close must
// not rewrite.
std::string stateRegistryName(const std::string& registryName);

namespace reg {
// "<version> <url>"; the token is not stored.
std::string& operator<<(std::string& out, const TrackingServiceEndpointConfiguration& configuration);
std::string& operator>>(std::string& in, TrackingServiceEndpointConfiguration& configuration);
}  // namespace reg

namespace net {
// A configuration file ("TrackingServiceURL", "Version"). An unknown or repeated name, a value
// that does not convert, or a URL that is not https on an allowed host leaves the record as it
// was and sets the stream's failbit.
std::istream& operator>>(std::istream& in, TrackingServiceEndpointConfiguration& configuration);
}  // namespace net

// The record in force: the stored one (when its URL is acceptable) or the default, with the
// project token or the override.
TrackingServiceEndpointConfiguration loadTrackingServiceEndpointConfiguration();
bool loadTrackingServiceEndpointConfiguration(TrackingServiceEndpointConfiguration& configuration);
// Stores the record unless the stored one has a higher version.
void updateIfNewer(const TrackingServiceEndpointConfiguration& configuration);
// Fetches https://<configuration host>:<port>/tracking.cfg, stores it when not older, then
// calls done with the download's success.
void updateFromInternet(HttpClient& client, std::function<void(bool)> done);
// True when the URL is https:// on one of the allowed hosts.
bool isAcceptableTrackingURL(const std::string& url);

void overrideTrackingServiceToken(const std::string& token);

int getOptInStatus();
void setOptInStatus(int status);
// Writes the user's choice into the application's domain and waits for it on the disk, so that
// a crash or a power cut right after leaves the choice, not an empty file. Values that earlier
// builds kept in that file and that now live in the state domain are removed with it.
void storeOptInChoice(bool optIn);
// A persistent random identifier under the value name, kept in the shared domain; empty when
// it cannot be stored there.
std::string acquireUUID(const std::string& name);

}  // namespace cfg

namespace reg {
enum eDiskWait { eWaitForDisk, eNoDiskWait };
// True (and out = number is 1) when the domain holds a number under the key.
bool getRegistryFlag(const std::string& registryName, const std::string& key, bool& out);
// eNoDiskWait: the file is replaced atomically but not waited for on the disk.
void setRegistryFlag(const std::string& registryName, const std::string& key, bool value,
                     eDiskWait wait = eWaitForDisk);
// The string value, or empty when the domain or the value is missing.
std::string getRegistryString(const std::string& registryName, const std::string& key);
}  // namespace reg

}  // namespace zt::uret
