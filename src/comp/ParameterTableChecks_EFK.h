#pragma once
// Compile-time checks shared by the products' constexpr parameter tables. Each product keeps its
// own row type and data; these read the rows' id, flags, slot and boolDefault fields by name.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ZT::EFK::COMP::PARAMTABLE {

// Persistent ids are the keys in presets and host chunks.
template <class Table>
constexpr bool idsUnique(const Table& params) {
    for (std::size_t i = 0; i < params.size(); ++i)
        for (std::size_t j = i + 1; j < params.size(); ++j)
            if (std::string_view(params[i].id) == std::string_view(params[j].id)) return false;
    return true;
}

// Slots are the positions among the automatable parameters, in registration order; the others
// have noSlot.
template <class Table>
constexpr bool slotsFollowRegistrationOrder(const Table& params, uint32_t automatableFlag, int noSlot,
                                            unsigned int numSlots) {
    int next = 0;
    for (const auto& p : params) {
        if (p.flags & automatableFlag) {
            if (p.slot != next++) return false;
        } else if (p.slot != noSlot) {
            return false;
        }
    }
    return next == int(numSlots);
}

// Rows whose default is set through the boolean form are two-state for the host.
template <class Table>
constexpr bool switchesAreTwoState(const Table& params, uint32_t switchFlag) {
    for (const auto& p : params)
        if (p.boolDefault && !(p.flags & switchFlag)) return false;
    return true;
}

}  // namespace ZT::EFK::COMP::PARAMTABLE
