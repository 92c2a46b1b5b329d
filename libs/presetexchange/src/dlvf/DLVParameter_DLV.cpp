/*
 * Keeps parameter records by name and converts the whole set to and from one nested map value.
 * toVariant nests each record under its name, and fromVariant checks that shape before it replaces
 * anything.
 */
#include "DLVParameter_DLV.h"

#include "DLVKeys_DLV.h"

namespace dlvf {

// fromVariant refuses a record without this key, so the nil entry lets an untouched parameter
// survive a round trip.
DLVParameter::DLVParameter() {
    m_map[msgpackStorage::Value(ParameterKeys::v1::k_value)] = msgpackStorage::NilType{};
}

void DLVParameter::setKey(const std::string& key, const msgpackStorage::Value& value) {
    m_map[msgpackStorage::Value(key)] = value;
}

bool DLVParameter::getKey(const std::string& key, msgpackStorage::Value& out) const {
    const auto it = m_map.find(msgpackStorage::Value(key));
    if (it == m_map.end())
        return false;
    out = it->second;
    return true;
}

DLVParameter& DLVParameterMap::operator[](const std::string& name) {
    return m_parameters[name];
}

msgpackStorage::Value DLVParameterMap::toVariant() const {
    msgpackStorage::Map map;
    for (const auto& [name, parameter] : m_parameters)
        map[msgpackStorage::Value(name)] = parameter.getMap();
    return map;
}

bool DLVParameterMap::fromVariant(const msgpackStorage::Value& value) {
    const auto* map = std::get_if<msgpackStorage::Map>(&value);
    if (map == nullptr)
        return false;
    Container collected;
    const msgpackStorage::Value valueKey(ParameterKeys::v1::k_value);
    for (const auto& [key, entry] : *map) {
        const auto* name = std::get_if<std::string>(&key);
        const auto* record = std::get_if<msgpackStorage::Map>(&entry);
        // For example {"gain": {"value": 1}} passes, while {"gain": 1} and {"gain": {}} each
        // refuse the whole input.
        if (name == nullptr || record == nullptr || record->find(valueKey) == record->end())
            return false;
        collected.insert_or_assign(*name, DLVParameter(*record));
    }
    // Reached only when every entry passed.
    m_parameters = std::move(collected);
    return true;
}

}  // namespace dlvf
