#pragma once
// The frame shared by the items that own one chunk (binary chunk items, preset chunk items):
// head (u64 size, "ZTSD", item id, 1), Item's frame, u32 1, the chunk, u32 tag 0.
#include <cstdint>
#include <memory>

#include "BinaryChunk_SOUND.h"
#include "Item_SOUND.h"
#include "PresetChunk_SOUND.h"

namespace ZT::SOUND::DETAIL {

template <class TChunk, uint32_t kItemID>
class ChunkItemBase : public Item {
public:
    ChunkItemBase() : m_pChunk(std::make_unique<TChunk>()) {}
    ChunkItemBase(const ChunkItemBase& other) : Item(other), m_pChunk(std::make_unique<TChunk>(*other.m_pChunk)) {}
    ~ChunkItemBase() override = default;

    uint32_t getItemID() const override { return kItemID; }

    // "binary-chunk-size", unless the frames have not been read.
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;

    // 8 when the chunk cannot be written (its size and the frame size are still patched and
    // no tag follows).
    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // 6 for a data version other than 1, 8 for a chunk that does not read, 15 for a tag other
    // than 0.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    TChunk& getChunk() const { return *m_pChunk; }

private:
    std::unique_ptr<TChunk> m_pChunk;
};

extern template class ChunkItemBase<BinaryChunk, 104>;
extern template class ChunkItemBase<PresetChunk, 109>;

}  // namespace ZT::SOUND::DETAIL
