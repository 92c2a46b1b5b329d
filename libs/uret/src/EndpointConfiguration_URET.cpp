/*
 * Decides where usage reports go, under which token and whether the user agreed to them, and keeps
 * these choices in the user's registry. A downloaded file is parsed, checked against the allowed
 * hosts and stored with its version; loading starts from the defaults, takes over what was stored
 * and sets the token last. The opt-in choice is read once and then served from a cached status.
 * g_configuration names the application's registry, so resetConfiguration has to run before the
 * functions that read or write under that name. Downloaded state lives in a registry of its own
 * beside the application's, and the identifiers in a shared one.
 */
#include "EndpointConfiguration_URET.h"

#include <algorithm>
#include <mutex>
#include <sstream>

#include <boost/program_options.hpp>
#include <cpprest/base_uri.h>

#include "HttpClient_URET.h"
#include "Registry2Key_GP.h"
#include "Registry_GP.h"
#include "Settings_URET.h"
#include "UUID_GP.h"

namespace zt::uret {

namespace {

using Key = ZT::GP::Registry2::tKey;
// Without eCreate, a lookup does not ask for a missing key to be made; only kWriteUser does.
constexpr uint32_t kReadUser = Key::eRead | Key::eUser;
constexpr uint32_t kWriteUser = Key::eRead | Key::eWrite | Key::eCreate | Key::eUser;

// Guards g_configuration.registryName, a string that must not be read while it is replaced; the
// cached status is read without this lock.
std::mutex s_nameMutex;
std::mutex s_tokenMutex;
// A flag of its own, so that an override with an empty token still counts as one.
bool s_hasTokenOverride = false;
std::string s_tokenOverride;

bool openKey(Key& key, const std::string& registryName, uint32_t flags) {
    key.createData();
    return key.open(ZT::GP::makePreferenceDomainName(registryName), flags);
}

// Strict unsigned 32-bit decimal.
bool parseU32(const std::string& text, unsigned& out) {
    // Ten digits are enough for 4294967295 and keep the sum below far from overflowing 64 bits.
    // Longer text is refused even if it only has leading zeros.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    // Ten digits can still be too large: 4294967296 passes the length check and is refused here,
    // with out left untouched.
    if (v > 0xFFFFFFFFull) return false;
    out = unsigned(v);
    return true;
}

}  // namespace

namespace cfg {

// The address has no https scheme, so isAcceptableTrackingURL refuses it; version 0 lets a
// download of any version replace it.
const TrackingServiceEndpointConfiguration defaultConfiguration{"nothing", "9c3e51a07d4f8b26e0a9c7d35b1f4e82", 0};
const std::string Configuration::sharedRegistryKey = "Shared";
Configuration g_configuration;

// Setting the status back to eUnread makes the next getOptInStatus read the choice again, now
// under the new name.
void resetConfiguration(const std::string& name) {
    std::lock_guard<std::mutex> lock(s_nameMutex);
    g_configuration.registryName = name;
    g_configuration.optInStatus = eUnread;
}

// Returns a copy made under the lock, so the caller's name stays valid when resetConfiguration
// replaces the original.
std::string registryName() {
    std::lock_guard<std::mutex> lock(s_nameMutex);
    return g_configuration.registryName;
}

std::string stateRegistryName(const std::string& registryName) { return registryName + ".UsageReportingState"; }

namespace reg {

// Appends version, space and address, the order operator>> below reads them in. The token is not
// written; loading takes it from the settings or the override.
std::string& operator<<(std::string& out, const TrackingServiceEndpointConfiguration& configuration) {
    out += std::to_string(configuration.version);
    out += ' ';
    out += configuration.trackingServiceURL;
    return out;
}

// Leaves the text as it is and fills only what it can read. A version that is no number or exceeds
// 32 bits becomes 0 and the address is not looked at; "-1" wraps to a huge value and ends there
// too. With a version but no address, the caller's address stays.
std::string& operator>>(std::string& in, TrackingServiceEndpointConfiguration& configuration) {
    std::istringstream s(in);
    unsigned long long version = 0;
    if (!(s >> version) || version > 0xFFFFFFFFull) {
        configuration.version = 0;
        return in;
    }
    configuration.version = unsigned(version);
    std::string url;
    if (s >> url) configuration.trackingServiceURL = url;
    return in;
}

}  // namespace reg

// The host must equal a listed one as a whole, so a subdomain needs an entry of its own. Text that
// the URI class cannot parse throws, which counts as a refusal.
bool isAcceptableTrackingURL(const std::string& url) {
    try {
        const web::uri uri(url);
        if (uri.scheme() != "https" || uri.host().empty()) return false;
        const std::vector<std::string> hosts = settings().allowedTrackingHosts;
        return std::find(hosts.begin(), hosts.end(), uri.host()) != hosts.end();
    } catch (const std::exception&) {
        return false;
    }
}

namespace net {

std::istream& operator>>(std::istream& in, TrackingServiceEndpointConfiguration& configuration) {
    namespace po = boost::program_options;
    po::options_description options;
    // Version is taken as text so that parseU32 decides what a number is, with no sign or space
    // let through.
    options.add_options()("TrackingServiceURL", po::value<std::string>())("Version", po::value<std::string>());
    po::variables_map values;
    try {
        // The false forbids unknown options: a file with any other name in it throws and is
        // refused whole.
        po::store(po::parse_config_file(in, options, false), values);
        po::notify(values);
        in.clear(in.rdstate() & ~std::ios::failbit);  // reading to the end is no failure
    } catch (const std::exception&) {
        in.setstate(std::ios::failbit);
        return in;
    }
    // Works on a copy, so a file with a good version but a refused address changes nothing in the
    // caller's configuration. A name absent from the file keeps the caller's value.
    TrackingServiceEndpointConfiguration parsed = configuration;
    bool valid = !values.count("Version") || parseU32(values["Version"].as<std::string>(), parsed.version);
    if (valid && values.count("TrackingServiceURL")) {
        parsed.trackingServiceURL = values["TrackingServiceURL"].as<std::string>();
        valid = isAcceptableTrackingURL(parsed.trackingServiceURL);
    }
    if (valid) configuration = parsed;
    else in.setstate(std::ios::failbit);
    return in;
}

}  // namespace net

// True means that a stored text was found, not that it could be read: an unreadable one still
// gives true, with version 0.
bool loadTrackingServiceEndpointConfiguration(TrackingServiceEndpointConfiguration& configuration) {
    Key key;
    if (!openKey(key, stateRegistryName(registryName()), kReadUser)) return false;
    std::string stored;
    if (!key.getValueString("uret-configuration", stored)) return false;
    reg::operator>>(stored, configuration);
    return true;
}

TrackingServiceEndpointConfiguration loadTrackingServiceEndpointConfiguration() {
    TrackingServiceEndpointConfiguration c = defaultConfiguration;
    // Prefilled with the defaults, so a stored text without an address yields one that the check
    // below refuses, and the default stays.
    TrackingServiceEndpointConfiguration stored = defaultConfiguration;
    if (loadTrackingServiceEndpointConfiguration(stored)) {
        c.version = stored.version;
        // A stored address is trusted no more than a downloaded one.
        if (isAcceptableTrackingURL(stored.trackingServiceURL)) c.trackingServiceURL = stored.trackingServiceURL;
    }
    c.token = settings().projectToken;
    std::lock_guard<std::mutex> lock(s_tokenMutex);
    // Comes last so that the override wins over the project token of the settings.
    if (s_hasTokenOverride) c.token = s_tokenOverride;
    return c;
}

void updateIfNewer(const TrackingServiceEndpointConfiguration& configuration) {
    TrackingServiceEndpointConfiguration stored{"", "", 0};
    // Only a strictly newer stored version blocks the write: stored 5 stays against 4, while 5
    // against 5 is written again, so a changed address arrives without a new version number.
    if (loadTrackingServiceEndpointConfiguration(stored) && stored.version > configuration.version) return;
    // Downloaded again at every start: a write lost with the machine costs nothing, while a wait
    // for the disk here would hold up a quit, which waits for this completion.
    Key key;
    if (!openKey(key, stateRegistryName(registryName()), kWriteUser | Key::eNoDiskWait)) return;
    std::string text;
    reg::operator<<(text, configuration);
    key.setValueString("uret-configuration", text);
}

void updateFromInternet(HttpClient& client, std::function<void(bool)> done) {
    const Settings s = settings();
    const std::string url =
        "https://" + s.configurationHost + ":" + std::to_string(s.configurationPort) + "/tracking.cfg";
    client.get(url, [done = std::move(done)](bool ok, std::string body) {
        if (ok) {
            TrackingServiceEndpointConfiguration downloaded{"", "", 0};
            std::istringstream in(body);
            // An invalid file is not stored at all.
            if (!net::operator>>(in, downloaded).fail()) {
                downloaded.token = settings().projectToken;
                updateIfNewer(downloaded);
            }
        }
        // Reports whether the transfer succeeded, not whether the file was accepted: a refused
        // file still gives true. It runs after the store, so a caller that loads the configuration
        // from here meets the new one.
        if (done) done(ok);
    });
}

void overrideTrackingServiceToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(s_tokenMutex);
    s_tokenOverride = token;
    s_hasTokenOverride = true;
}

int getOptInStatus() {
    const int cached = g_configuration.optInStatus.load();
    if (cached != eUnread) return cached;
    int status = eUndecided;
    bool allowed = false;
    // The application's own choice comes first and the shared one counts only when there is none:
    // own false with shared true gives eOptedOut. With neither, eUndecided is cached as well and
    // the registry is not asked again until the status is reset.
    if (zt::uret::reg::getRegistryFlag(registryName(), "uret-allow-transfer", allowed) ||
        zt::uret::reg::getRegistryFlag(Configuration::sharedRegistryKey, "uret-allow-transfer", allowed))
        status = allowed ? eOptedIn : eOptedOut;
    g_configuration.optInStatus = status;
    return status;
}

// Changes only the cached status; storeOptInChoice writes the registry and leaves the cache alone,
// so a lasting choice that takes effect at once needs both.
void setOptInStatus(int status) { g_configuration.optInStatus = status; }

void storeOptInChoice(bool optIn) {
    // Taken once, so that the write and the removals concern the same registry even if the name is
    // reset meanwhile.
    const std::string name = registryName();
    zt::uret::reg::setRegistryFlag(name, "uret-allow-transfer", optIn, zt::uret::reg::eWaitForDisk);
    // What earlier builds kept beside the choice goes with a write of the choice, never at an
    // open or a close: the stored configuration, downloaded again at every start, is not looked
    // for there; the run's flag once it has been carried over to its own file.
    Key app;
    if (!openKey(app, name, kReadUser | Key::eWrite)) return;
    app.removeValue("uret-configuration");
    bool carriedOver = false;
    // The return value, which says that the flag exists in the state registry, decides here;
    // whether the flag is true or false does not matter.
    if (zt::uret::reg::getRegistryFlag(stateRegistryName(name), "uret-init", carriedOver)) app.removeValue("uret-init");
}

// Looks in the shared registry, then in the application's own, and makes a random identifier only
// when both have none. One not found in the shared registry is stored there, so that later calls
// under any application name get the same.
std::string acquireUUID(const std::string& name) {
    {
        Key shared;
        std::string id;
        if (openKey(shared, Configuration::sharedRegistryKey, kReadUser) && shared.getValueString(name, id) &&
            !id.empty())
            return id;
    }
    std::string id;
    {
        Key app;
        if (openKey(app, registryName(), kReadUser)) app.getValueString(name, id);
    }
    if (id.empty()) {
        ZT::GP::UUID uuid;
        uuid.generateRandom();
        id = uuid.toString();
    }
    Key shared;
    // Without a stored copy the next call could make a different identifier, so a failed write
    // returns an empty string instead of one that would not last.
    if (!openKey(shared, Configuration::sharedRegistryKey, kWriteUser)) return {};
    if (!shared.setValueString(name.c_str(), id)) return {};
    return id;
}

}  // namespace cfg

namespace reg {

// False means missing or unreadable and leaves out untouched, which lets getOptInStatus go on to
// the next registry. Any stored number other than 1 reads as a flag that is off.
bool getRegistryFlag(const std::string& registryName, const std::string& key, bool& out) {
    Key k;
    if (!openKey(k, registryName, kReadUser)) return false;
    int value = 0;
    if (!k.getValueSint32(key.c_str(), value)) return false;
    out = value == 1;
    return true;
}

void setRegistryFlag(const std::string& registryName, const std::string& key, bool value, eDiskWait wait) {
    Key k;
    if (!openKey(k, registryName, kWriteUser | (wait == eNoDiskWait ? uint32_t(Key::eNoDiskWait) : 0u))) return;
    k.setValueBool(key.c_str(), value);
}

// A missing registry, a missing key and a stored empty text all give "", so the caller cannot tell
// them apart.
std::string getRegistryString(const std::string& registryName, const std::string& key) {
    Key k;
    std::string out;
    if (openKey(k, registryName, kReadUser)) k.getValueString(key, out);
    return out;
}

}  // namespace reg

}  // namespace zt::uret
