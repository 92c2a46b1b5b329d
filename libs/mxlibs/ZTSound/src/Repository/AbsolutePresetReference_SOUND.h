#pragma once
// Names a preset in another container file: the file and the preset's identity. Stream form:
// u32 1, the file name's stream form, the 16-byte identity.
#include "FileName_GP.h"
#include "ItemUuid_SOUND.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class AbsolutePresetReference {
public:
    // An empty file name and a fresh identity.
    AbsolutePresetReference() = default;

    const ZT::GP::FileName& getRepositoryFn() const { return m_fileName; }
    const ItemUuid& getItemUuid() const { return m_uuid; }

    // False, with only the version read, when the version is not 1; false too when the data
    // end early. The fields are replaced only on success.
    bool read(ZT::GP::Stream& stream);

private:
    ZT::GP::FileName m_fileName;
    ItemUuid m_uuid;
};

}  // namespace ZT::SOUND
