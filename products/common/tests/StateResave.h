#pragma once
// Saved states changed one field or byte at a time and loaded as a host loads them: a changed
// state may be refused, but one that is taken saves the same bytes however it is loaded, into
// an instance at a state near it or at another state, and saved again after its own bytes were
// loaded. A load that kept something of the state the instance held before (a value within a
// comparison's threshold of the one held, a run state) shows as two loads saving differently.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZT::EFK::TEST {

// How a host hands an instance a state and takes one back.
struct StateRoute {
    std::function<bool(const std::vector<uint8_t>&)> load;  // false: refused
    std::function<std::vector<uint8_t>()> save;
};

struct Resaves {
    size_t refused = 0;
    size_t taken = 0;
    std::string fault;  // the first fault found; empty when there was none
};

// Each changed state loaded into `near` (an instance at the state the changes were made from,
// or at one of them) and into `far` (put at another state by `elsewhere` before each load): both
// save the same bytes, and those bytes loaded into `near` save themselves again.
inline Resaves loadChangedStatesTwice(const StateRoute& near, const StateRoute& far, const std::function<void()>& elsewhere,
                                      const std::vector<std::pair<std::string, std::vector<uint8_t>>>& changed) {
    Resaves out;
    for (const auto& [what, state] : changed) {
        elsewhere();
        if (!near.load(state)) {
            ++out.refused;
            continue;
        }
        ++out.taken;
        const std::vector<uint8_t> saved = near.save();
        if (!far.load(state)) {
            out.fault = what + ": taken by one instance and refused by another";
        } else if (far.save() != saved) {
            out.fault = what + ": saves other bytes when loaded into an instance at another state";
        } else if (!near.load(saved)) {
            out.fault = what + ": taken, and the state it saved is refused";
        } else if (const std::vector<uint8_t> again = near.save(); again != saved) {
            out.fault = what + ": saves " + std::to_string(saved.size()) + " bytes, and " +
                        std::to_string(again.size()) + " different ones after they were loaded";
        }
        if (!out.fault.empty()) break;
    }
    return out;
}

// Every byte of `bytes` changed by each mask (xor), as states to load, each named by its place.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> withEachByteChanged(const std::vector<uint8_t>& bytes,
                                                                                     const std::vector<uint8_t>& masks) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    for (size_t at = 0; at < bytes.size(); ++at)
        for (uint8_t mask : masks) {
            std::vector<uint8_t> changed = bytes;
            changed[at] ^= mask;
            out.emplace_back("byte " + std::to_string(at) + " of " + std::to_string(bytes.size()) + " xor " +
                                 std::to_string(mask),
                             std::move(changed));
        }
    return out;
}

}  // namespace ZT::EFK::TEST
