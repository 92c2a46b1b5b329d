#pragma once
// A version value: four numbers and whether it was read with a build number.
#include <cstdint>

namespace ZT::GP {

struct VersionNumber {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
    uint32_t build = 0;
    bool hasBuild = false;

    bool operator==(const VersionNumber& o) const {
        return major == o.major && minor == o.minor && patch == o.patch && build == o.build;
    }
};

}  // namespace ZT::GP
