/*
 * Builds the wrapper and its chunk through the factory and hands the chunk over only once the
 * wrapper has accepted it. A chunk that is not made or is refused still yields a wrapper, so
 * callers must expect one without a child.
 */
#include "ChunkWrapper_SOUND.h"

#include "EncryptionItem_SOUND.h"
#include "ItemFactory_SOUND.h"
#include "ItemTypes_SOUND.h"

namespace ZT::SOUND::DETAIL {

std::unique_ptr<Item> createChunkWrapper(ItemFactory& factory, uint32_t chunkItemID)
{
    std::unique_ptr<Item> wrapper = factory.createItem(eItemIDEncryptionItem, kDomainZTSD);
    if (!wrapper)
        return nullptr;
    if (auto* encryption = dynamic_cast<EncryptionItem*>(wrapper.get())) {
        encryption->setUseCompression(false);
        encryption->setOpaqueFlag(0);
    }
    // A chunk the wrapper refuses is destroyed by its unique_ptr.
    if (std::unique_ptr<Item> chunk = factory.createItem(chunkItemID, kDomainZTSD))
        if (wrapper->appendChildItem(chunk.get()))
            (void)chunk.release();
    return wrapper;
}

}  // namespace ZT::SOUND::DETAIL
