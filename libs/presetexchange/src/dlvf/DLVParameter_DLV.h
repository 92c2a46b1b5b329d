#pragma once
// A component's parameter state as exchange data: one record per parameter (a map with at
// least the key "value"), kept by parameter name.
#include <cstddef>
#include <map>
#include <string>

#include "MsgpackStorage_DLV.h"

namespace dlvf {

class DLVParameter {
public:
    // A new record holds "value" = nil.
    DLVParameter();
    explicit DLVParameter(msgpackStorage::Map record) : m_map(std::move(record)) {}

    void setKey(const std::string& key, const msgpackStorage::Value& value);
    bool getKey(const std::string& key, msgpackStorage::Value& out) const;
    const msgpackStorage::Map& getMap() const { return m_map; }

private:
    msgpackStorage::Map m_map;
};

class DLVParameterMap {
public:
    using Container = std::map<std::string, DLVParameter>;

    // The named parameter, inserted with "value" = nil when absent.
    DLVParameter& operator[](const std::string& name);

    Container::const_iterator begin() const { return m_parameters.begin(); }
    Container::const_iterator end() const { return m_parameters.end(); }
    std::size_t size() const { return m_parameters.size(); }

    // A map from each name to a copy of its record.
    msgpackStorage::Value toVariant() const;
    // The value must be a map of string keys to maps that each hold "value"; the first entry
    // that is not ends the call with false and nothing changed. Records are copied whole.
    bool fromVariant(const msgpackStorage::Value& value);

private:
    Container m_parameters;
};

}  // namespace dlvf
