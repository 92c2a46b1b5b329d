#pragma once
// The sound metadata of a preset-exchange file (its "ZTSI" chunk): a map with string keys.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "MsgpackStorage_DLV.h"

namespace dlvf {

class SoundInfo {
public:
    // String values only; false when absent or of another kind.
    bool getKey(const std::string& key, std::string& out) const;
    void setKey(const std::string& key, const std::string& value);
    void setKey(const std::string& key, const std::vector<std::string>& value);
    void setKey(const std::string& key, const std::vector<std::vector<std::string>>& value);

    // Replaces the content with a MessagePack map; false and unchanged when the data is none.
    bool read(const char* data, std::size_t length);
    void write(std::ostream& out) const;

    const msgpackStorage::Map& getMap() const { return m_map; }

private:
    msgpackStorage::Map m_map;
};

}  // namespace dlvf
