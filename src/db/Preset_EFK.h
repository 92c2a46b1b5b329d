#pragma once
// One preset entry of the preset database: a file and the preset item inside it.
#include <cstdint>
#include <string>

#include "ItemUuid_SOUND.h"

namespace ZT::EFK::DB {

struct Preset {
    bool factory = true;
    bool none = true;   // stands for no preset at all
    uint32_t index = 0; // position in its database list
    std::string name;   // UTF-8
    std::string path;
    ZT::SOUND::ItemUuid uuid;

    // Same file and same preset item.
    friend bool operator==(const Preset& a, const Preset& b) { return a.path == b.path && a.uuid == b.uuid; }
};

}  // namespace ZT::EFK::DB
