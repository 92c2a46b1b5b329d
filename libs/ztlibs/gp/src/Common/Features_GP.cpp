/*
 * Loads numbered on/off switches from a user preference domain once and answers queries from
 * memory. A switch's number is its index in s_toggles; the map overload turns its pairs into such
 * a list and hands it on.
 */
#include "Features_GP.h"

#include <algorithm>

#include "Registry2Key_GP.h"
#include "Registry_GP.h"

namespace ZT::GP {

void Features::init(const std::string& domainName, const std::vector<std::string>& valueNames) {
    if (s_initState != 0) return;
    // Set before reading, so an attempt that cannot open the domain also counts and later calls
    // return at once.
    s_initState = 1;
    Registry2::tKey key;
    key.createData();
    Registry2::tKey::tValueInfoList values;
    if (key.open(makePreferenceDomainName(domainName), Registry2::tKey::eRead | Registry2::tKey::eUser) &&
        key.valid() && key.collectValues(values)) {
        s_toggles.assign(valueNames.size(), false);
        for (std::size_t i = 0; i < valueNames.size(); ++i) {
            // Only strings and numbers are listed, so a stored boolean never counts.
            if (valueNames[i].empty() || values.findValue(valueNames[i], 0, 3) == values.npos) continue;
            int v = 0;
            if (key.getValueSint32(valueNames[i].c_str(), v)) s_toggles[i] = v != 0;
        }
    }
    key.disposeData();
}

void Features::init(const std::string& domainName, const std::unordered_map<int, std::string>& switches) {
    if (switches.empty()) return;
    const auto [lo, hi] = std::minmax_element(switches.begin(), switches.end(),
                                              [](const auto& a, const auto& b) { return a.first < b.first; });
    // One number outside 0 to 1023 rejects the whole map but leaves the state at 0, so another
    // init can still load.
    if (lo->first < 0 || hi->first >= 1024) return;
    // Numbers 3 and 7 give eight names; the gaps stay empty and are skipped when loading.
    std::vector<std::string> names(static_cast<std::size_t>(hi->first) + 1);
    for (const auto& [n, name] : switches) names[static_cast<std::size_t>(n)] = name;
    init(domainName, names);
}

bool Features::isOn(int n) {
    if (s_initState == 0) return false;
    // Asked before the range check, so the hook can switch on numbers that were never loaded, but
    // it cannot switch a stored one off.
    if (s_additionalLookup && s_additionalLookup(n)) return true;
    if (n < 0 || static_cast<std::size_t>(n) >= s_toggles.size()) return false;
    return s_toggles[static_cast<std::size_t>(n)];
}

}  // namespace ZT::GP
