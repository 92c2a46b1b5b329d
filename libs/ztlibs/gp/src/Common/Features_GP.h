#pragma once
// On/off switches read once per process from the user's file of a feature domain. A switch is
// on when the file holds a non-zero integer under the switch's value name; strings, reals,
// booleans and 0 leave it off. Nothing in the plug-in writes the domain.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ZT::GP {

class Features {
public:
    // Main thread, module start-up; only the first call reads. The position of a name is its
    // switch number. The domain is the maker's prefix followed by `domainName`.
    static void init(const std::string& domainName, const std::vector<std::string>& valueNames);
    // Switch numbers 0 .. 1023; any other number (or an empty map) leaves the set unread.
    static void init(const std::string& domainName, const std::unordered_map<int, std::string>& switches);
    // Main thread.
    static bool isOn(int n);

    static inline std::vector<bool> s_toggles;
    static inline int32_t s_initState = 0;
    // Asked first when set; can only turn switches on.
    static inline std::function<bool(int)> s_additionalLookup;
};

}  // namespace ZT::GP
