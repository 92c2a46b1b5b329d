#pragma once
// The chunk wrapper: a sub-tree item with one more byte, the opaque-payload flag, in its own
// frame after the sub-tree frame. Wrappers made here have the flag 0 and store plain FastLZ
// like a sub-tree item; packed bytes read with another flag are carried through undecoded and
// written back unchanged. A new wrapper has compression off; switching it ties the chunk's
// place to the switch (on: hidden inside the frame, off: visible as a child).
#include "SubtreeItem_SOUND.h"

namespace ZT::SOUND {

class EncryptionItem : public SubtreeItem {
public:
    EncryptionItem();
    EncryptionItem(const EncryptionItem& other);
    ~EncryptionItem() override;

    uint32_t getItemID() const override;
    // A copy with the source's flag and compression off.
    std::unique_ptr<Item> clone() const override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    // Stores the switch, then hides (on) or shows (off) the sub-tree; answers that move.
    bool setUseCompression(bool use) override;
    // False: readItem decides by the opaque-payload flag.
    bool decompressOnRead(const ReadContext& ctx) const override;

    // The chunk item the wrapper carries, when it derives from (itemID, ZTSD): the first
    // visible child when there are visible children, else the hidden sub-item's first child.
    // Null when that item is of another class, or there is none: a wrapper holding something
    // else carries no chunk.
    Item* findChunkItem(uint32_t itemID) const;

    uint8_t getOpaqueFlag() const { return m_uOpaqueFlag; }
    void setOpaqueFlag(uint8_t flag) { m_uOpaqueFlag = flag; }

private:
    uint8_t m_uOpaqueFlag = 0;  // stored as a byte; any value kept as read
};

}  // namespace ZT::SOUND
