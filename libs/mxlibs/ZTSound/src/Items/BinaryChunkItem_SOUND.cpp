/*
 * Copying goes through ChunkItemBase's copy constructor, which gives each clone its own chunk.
 */
#include "BinaryChunkItem_SOUND.h"

namespace ZT::SOUND {

BinaryChunkItem::~BinaryChunkItem() = default;

std::unique_ptr<Item> BinaryChunkItem::clone() const
{
    return std::make_unique<BinaryChunkItem>(*this);
}

}  // namespace ZT::SOUND
