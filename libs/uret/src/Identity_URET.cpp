/*
 * Turns the first non-empty identity source into a salted hash and reports which source supplied
 * it; separately makes random aliases that have no link to that identity.
 */
#include "Identity_URET.h"

#include <locale>

#include "EndpointConfiguration_URET.h"
#include "Hash_GP.h"
#include "Settings_URET.h"
#include "UUID_GP.h"

namespace zt::uret::ident {

const char* const kAccountDomain = "AccountManager";
const char* const kAccountUserValue = "LastLoggedInUsername";
const char* const kLegacyAccountDomain = "ServiceCenter";
const char* const kLegacyAccountUserValue = "Username";

std::string getUserName(const std::string& domainSuffix, const std::string& valueName) {
    return zt::uret::reg::getRegistryString(domainSuffix, valueName);
}

// Case is folded before hashing, so "Ann" and "ann" give one id; changing the salt or the folding
// changes the ids of existing users.
std::string hashIdentity(const std::string& identity) {
    std::string lower = identity;
    const std::locale loc;
    for (char& c : lower) c = std::tolower(c, loc);
    return "UID" + ZT::GP::HASH::getHash(settings().salt + lower, ZT::GP::HASH::eSHA256);
}

std::pair<std::string, std::string> generateTrackingUserId() {
    std::string kind = "user";
    std::string identity = getUserName(kAccountDomain, kAccountUserValue);
    if (identity.empty()) identity = getUserName(kLegacyAccountDomain, kLegacyAccountUserValue);
    if (identity.empty()) {
        kind = "machine";
        identity = cfg::acquireUUID("uret-distinct-id");
    }
    // Nothing here stores this UUID, so a later call that gets this far returns a different id.
    if (identity.empty()) {
        kind = "random";
        ZT::GP::UUID uuid;
        uuid.generateRandom();
        identity = uuid.toString();
    }
    return {hashIdentity(identity), kind};
}

// Drawn anew on each call, so a caller needing the same alias again must keep it.
std::string generateUserIdAlias() {
    ZT::GP::UUID uuid;
    uuid.generateRandom();
    return "ALIAS" + uuid.toString();
}

}  // namespace zt::uret::ident
