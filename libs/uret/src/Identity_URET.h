#pragma once
// The pseudonymous tracking identity: "UID" + SHA-256 (hex) of the salt and the lower-cased
// account user name, else of the stored machine identity, else of a random one. The name
// itself never leaves the machine. Called only once the user has opted in.
#include <string>
#include <utility>

namespace zt::uret::ident {

// Domain suffixes of the maker's account applications, and their user-name values.
extern const char* const kAccountDomain;        // "AccountManager"
extern const char* const kAccountUserValue;     // "LastLoggedInUsername"
extern const char* const kLegacyAccountDomain;  // "ServiceCenter"
extern const char* const kLegacyAccountUserValue;  // "Username"

// {id, kind}: kind "user", "machine" or "random".
std::pair<std::string, std::string> generateTrackingUserId();
// "ALIAS" + a new random UUID, 41 characters.
std::string generateUserIdAlias();
std::string getUserName(const std::string& domainSuffix, const std::string& valueName);
// "UID" + hex SHA-256(salt + lower-cased identity).
std::string hashIdentity(const std::string& identity);

}  // namespace zt::uret::ident
