/*
 * Keeps the metadata in one map and forwards each operation to msgpackStorage. The setKey
 * overloads differ only in the shape stored: a string, a list of strings or a list of such lists.
 */
#include "SoundInfo_DLV.h"

namespace dlvf {

bool SoundInfo::getKey(const std::string& key, std::string& out) const {
    return msgpackStorage::getKeyValue(m_map, key, out);
}

void SoundInfo::setKey(const std::string& key, const std::string& value) {
    msgpackStorage::setKeyValue(m_map, key, value);
}

void SoundInfo::setKey(const std::string& key, const std::vector<std::string>& value) {
    msgpackStorage::setKeyValue(m_map, key, value);
}

void SoundInfo::setKey(const std::string& key, const std::vector<std::vector<std::string>>& value) {
    msgpackStorage::setKeyValue(m_map, key, value);
}

bool SoundInfo::read(const char* data, std::size_t length) {
    return msgpackStorage::read(data, length, m_map);
}

void SoundInfo::write(std::ostream& out) const {
    // The whole map goes out, including keys that came from a read.
    msgpackStorage::write(out, msgpackStorage::Value(m_map));
}

}  // namespace dlvf
