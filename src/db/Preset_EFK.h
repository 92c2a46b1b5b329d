#pragma once
// One preset entry: the value that names a preset everywhere in preset management. A preset
// is identified by its file path plus its item uuid, never by its name. Main thread.
#include <cstdint>
#include <filesystem>
#include <string>

#include "ItemUuid_SOUND.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::EFK::DB {

class Preset {
public:
    // factory and none true, index 0, empty name and path, a fresh random uuid: two default
    // entries never compare equal.
    Preset() = default;

    // Same path (as file-system paths) and same uuid; name, flags and index take no part.
    bool operator==(const Preset& other) const;
    bool operator!=(const Preset& other) const { return !(*this == other); }
    // Entries in sub-folders before entries directly in the product's folder, then the paths'
    // bytes (unsigned, shorter prefix first): folder and file names, case-sensitive.
    bool operator<(const Preset& other) const;

    // The parent folder's stem equals the product name (user entries) or the system product
    // name (factory entries).
    bool isInRoot() const;

    // The stream record: factory, name (wide string), path (wide string of its UTF-8 text),
    // uuid, an empty sound-information record, none, index. Both return true; callers test
    // the storage's state. read() takes legacy file-name records for the path too and
    // normalises the name.
    bool write(ZT::GP::Stream& stream) const;
    bool read(ZT::GP::Stream& stream);

    bool factory = true;
    bool none = true;    // stands for no preset at all; false for every database entry
    uint32_t index = 0;  // position in its database list
    std::string name;    // UTF-8, form C
    std::filesystem::path path;
    ZT::SOUND::ItemUuid uuid;
};

namespace stream_helpers {

// A path stored as a wide string of its UTF-8 text, or as a legacy file-name record (versions
// 1 to 3), told apart by the first u32 without consuming it.
std::filesystem::path readFileNameFromGPStream(ZT::GP::Stream& stream);

}  // namespace stream_helpers

}  // namespace ZT::EFK::DB
