#pragma once
// Random version-4 UUIDs, fast when called often.
#include <boost/uuid/uuid.hpp>

namespace zt::commons {

// Any thread. One thread at a time draws from a shared taus88 generator seeded once from
// /dev/urandom; a thread that finds it busy takes its bytes from its own operating-system
// random source instead of waiting.
boost::uuids::uuid fastRandomUuid();

}  // namespace zt::commons
