#pragma once
// An item carrying one opaque binary block (any block that is not a preset's component state);
// the base of pictures.
#include "ChunkItemBase_SOUND.h"

namespace ZT::SOUND {

class BinaryChunkItem : public DETAIL::ChunkItemBase<BinaryChunk, 104> {
public:
    BinaryChunkItem() = default;
    BinaryChunkItem(const BinaryChunkItem& other) = default;
    ~BinaryChunkItem() override;

    std::unique_ptr<Item> clone() const override;
};

}  // namespace ZT::SOUND
