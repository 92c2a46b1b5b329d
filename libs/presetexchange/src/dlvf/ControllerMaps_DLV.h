#pragma once
// The controller maps of a preset-exchange file (its "ZTCA" chunk): a map with string keys,
// stored and handed on without being interpreted here.
#include <cstddef>
#include <ostream>

#include "MsgpackStorage_DLV.h"

namespace dlvf {

class ControllerMaps {
public:
    bool empty() const { return m_map.empty(); }
    // Replaces the content with a MessagePack map; false and unchanged when the data is none.
    bool read(const char* data, std::size_t length);
    void write(std::ostream& out) const;

    msgpackStorage::Value toVariant() const;
    // The value must be a map whose keys are all strings; otherwise false and unchanged.
    bool fromVariant(const msgpackStorage::Value& value);

private:
    msgpackStorage::Map m_map;
};

}  // namespace dlvf
