/*
 * Passes a preset's write delegate to its chunk and hands the chunk's stream to an export
 * callback.
 */
#include "PresetChunkItem_SOUND.h"

#include "IStorage_GP.h"

namespace ZT::SOUND {

PresetChunkItem::~PresetChunkItem() = default;

std::unique_ptr<Item> PresetChunkItem::clone() const
{
    return std::make_unique<PresetChunkItem>(*this);
}

bool PresetChunkItem::setWriteDelegate(const ChunkWriteDelegate& delegate, bool deferred)
{
    return getChunk().setWriteDelegate(delegate, deferred);
}

bool PresetChunkItem::exportPresetChunk(const ChunkExportCallback& callback) const
{
    if (!isLoaded())
        return false;
    PresetChunk& chunk = getChunk();
    if (!chunk.hasPayload())
        return false;
    // The stream belongs to the chunk and may stand anywhere, so it is rewound first. This happens
    // even when the callback turns out to be empty.
    chunk.getStream().m_storage.seek64(0, ZT::GP::IStorage::eSeekStart);
    if (callback.empty())
        return false;
    return callback(chunk.getStream(), chunk.getPayloadSize());
}

}  // namespace ZT::SOUND
