#include "ZTSChunkHeader_AB.h"

#include "IStorage_GP.h"
#include "Stream_GP.h"

namespace ZT::AB {

bool ZTSChunkHeader::read(ZT::GP::Stream& stream) {
    ZT::GP::IStorage* storage = stream.getStorage();
    if (!storage || storage->getState() == ZT::GP::IStorage::eError || !storage->isOpen()) return false;
    // The stream reports no short reads: the position tells whether both words arrived.
    const std::int64_t start = storage->getPos64();
    const std::uint32_t first = stream.readU32();
    const std::uint32_t version = stream.readU32();
    if (storage->getState() == ZT::GP::IStorage::eError || storage->getPos64() - start != 8) return false;
    m_uFirst = first;
    m_uVersion = version;
    return true;
}

} // namespace ZT::AB
