#pragma once
// The item that carries a preset's component state: filled through a write delegate when the
// preset is saved, handed to an export callback when it is loaded.
#include "ChunkItemBase_SOUND.h"

namespace ZT::SOUND {

class PresetChunkItem : public DETAIL::ChunkItemBase<PresetChunk, 109> {
public:
    PresetChunkItem() = default;
    PresetChunkItem(const PresetChunkItem& other) = default;
    ~PresetChunkItem() override;

    std::unique_ptr<Item> clone() const override;

    // See BinaryChunk::setWriteDelegate.
    bool setWriteDelegate(const ChunkWriteDelegate& delegate, bool deferred);
    // Hands the payload (its stream at position 0, and its size) to the callback and answers
    // what it answers; false when the item is not loaded, holds no payload or the callback is
    // empty. The payload stays.
    bool exportPresetChunk(const ChunkExportCallback& callback) const;
};

}  // namespace ZT::SOUND
