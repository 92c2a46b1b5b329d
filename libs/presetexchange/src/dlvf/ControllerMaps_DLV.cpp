/*
 * Holds one string-keyed map and carries it between MessagePack bytes and a variant value, with
 * the encoding left to msgpackStorage.
 */
#include "ControllerMaps_DLV.h"

namespace dlvf {

bool ControllerMaps::read(const char* data, std::size_t length) {
    return msgpackStorage::read(data, length, m_map);
}

void ControllerMaps::write(std::ostream& out) const {
    msgpackStorage::write(out, msgpackStorage::Value(m_map));
}

msgpackStorage::Value ControllerMaps::toVariant() const {
    return msgpackStorage::Value(m_map);
}

bool ControllerMaps::fromVariant(const msgpackStorage::Value& value) {
    const auto* map = std::get_if<msgpackStorage::Map>(&value);
    if (map == nullptr)
        return false;
    // All keys are checked before the assignment, so one non-string key refuses the map without
    // half replacing the old one.
    for (const auto& entry : *map) {
        if (!std::holds_alternative<std::string>(entry.first))
            return false;
    }
    m_map = *map;
    return true;
}

}  // namespace dlvf
