#pragma once
// A version value: four numbers and whether it was read with a build number. The same type is
// zt::commons::VersionNumber, where its parser and text form live.
#include <cstdint>

namespace ZT::GP {

struct VersionNumber {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
    uint32_t build = 0;
    // Set when read from text with four or more numbers. A version with the flag and one
    // without compare by their first three numbers only.
    bool hasBuild = false;

    bool operator==(const VersionNumber& o) const {
        if (major != o.major || minor != o.minor || patch != o.patch) return false;
        return build == o.build || hasBuild != o.hasBuild;
    }
    bool operator<(const VersionNumber& o) const {
        if (major != o.major) return major < o.major;
        if (minor != o.minor) return minor < o.minor;
        if (patch != o.patch) return patch < o.patch;
        if (hasBuild != o.hasBuild) return false;
        return build < o.build;
    }
};

}  // namespace ZT::GP
