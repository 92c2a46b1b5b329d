#pragma once
// The item that carries a preset's sound metadata (child key 0 of a preset). Class frame:
//   u64 frame size, "ZTSD", u32 108, u32 1, Item's frame, u32 1, the stored sound-info layout.
#include <memory>

#include "Item_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "SoundInfo2_SOUND.h"

namespace ZT::SOUND {

class SoundInfoItem : public Item {
public:
    SoundInfoItem() = default;
    SoundInfoItem(const SoundInfoItem& other) = default;

    uint32_t getItemID() const override { return eItemIDSoundInfoItem; }
    std::unique_ptr<Item> clone() const override;

    // Nothing while the frames are not read.
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;

    // The record's write stamps its writer versions.
    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // 8 for a frame that does not fit, 6 for a data version other than 1 or an unknown layout
    // version, 2 for a record that is damaged or ends early; the record is then unchanged.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    const SoundInfo2& getSoundInfo() const { return m_soundInfo; }
    SoundInfo2& getSoundInfo() { return m_soundInfo; }
    void setSoundInfo(const SoundInfo2& info) { m_soundInfo = info; }

private:
    SoundInfo2 m_soundInfo;
};

}  // namespace ZT::SOUND
