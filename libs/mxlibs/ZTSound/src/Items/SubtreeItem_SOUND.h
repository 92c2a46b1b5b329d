#pragma once
// An item that stores a whole item tree inside its own class frame, inline or packed with
// FastLZ. The stored tree is the children of a hidden sub-item (a plain Item); hideSubtree and
// showSubtree move the item's own children there and back.
//
// Class frame after the head and Item's frame: u32 1, u8 compressed, then either u32 raw size,
// u32 packed size and the packed bytes of the serialized hidden sub-item, or the hidden
// sub-item written inline as a complete item.
//
// Payload states: Decoded (nothing kept, the hidden sub-item holds the tree) and Kept (packed
// bytes read and not decoded, held with both sizes and written back unchanged). One thread at
// a time, like the tree.
#include <cstdint>
#include <memory>

#include "Item_SOUND.h"
#include "MemoryStream_GP.h"

namespace ZT::SOUND {

class SubtreeItem : public Item {
public:
    // Raw sizes above this are refused before anything is allocated for them.
    static constexpr uint32_t kMaxRawSize = 64u << 20;
    // A FastLZ block produces at most this many bytes per packed byte (level 2 match runs).
    static constexpr uint64_t kMaxExpansion = 256;

    SubtreeItem();
    SubtreeItem(const SubtreeItem& other);
    ~SubtreeItem() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;

    // The hidden sub-item's properties, then "num-hidden-items".
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    // Moves every child into the hidden sub-item, keys kept. False when a key is taken there
    // (that child and the later ones stay), and, with nothing moved, while packed bytes are
    // kept: the hidden children would have no place in the written frame.
    virtual bool hideSubtree();
    // Moves every child of the hidden sub-item back; false when a key is taken here.
    virtual bool showSubtree();
    virtual bool setUseCompression(bool use);
    virtual bool getUseCompression() const;
    // Whether readItem decodes packed bytes at once; the context is not consulted.
    virtual bool decompressOnRead(const ReadContext& ctx) const;
    // FastLZ with the level chosen by size (1 below 65,536 bytes, 2 from there); `dst` holds
    // at least getPackedBufferSize(rawSize) bytes. Returns the packed size.
    virtual uint32_t compressData(const uint8_t* src, uint32_t rawSize, uint8_t* dst) const;
    // Returns the bytes produced; 0 for a malformed block or one that does not fit.
    virtual uint32_t decompressData(const uint8_t* src, uint32_t packedSize, uint8_t* dst, uint32_t capacity) const;

    // Decodes the kept payload into the hidden sub-item: 8 with nothing kept, 13 when the
    // block does not decode to the raw size (the payload stays kept), else the sub-item read's
    // result (kept on a failure, released on success).
    ResultType decompressInputStream(ReadContext& ctx);

    // raw size x 1.05 (float, truncated), never fewer than 66 bytes: FastLZ's least output room.
    static uint32_t getPackedBufferSize(uint32_t rawSize);

    Item& getHiddenItem() const { return *m_pHidden; }
    bool hasKeptPayload() const { return m_payload.m_storage.isOpen(); }
    uint32_t getKeptPackedSize() const { return m_uPackedSize; }
    uint32_t getKeptRawSize() const { return m_uRawSize; }
    const uint8_t* getKeptPayload() const { return m_payload.getData(); }

protected:
    // The frame of this class (head with item id 115 included), shared by derived classes.
    ResultType writeSubtreeFrame(ZT::GP::Stream& stream, WriteContext& ctx, bool& wrotePacked) const;
    ResultType readSubtreeFrame(ZT::GP::Stream& stream, ReadContext& ctx, bool& wasCompressed);
    void releasePayload();

    std::unique_ptr<Item> m_pHidden;
    bool m_bUseCompression = true;
    mutable ZT::GP::MemoryStream m_payload;  // open exactly while packed bytes are kept
    uint32_t m_uPackedSize = 0;
    uint32_t m_uRawSize = 0;

private:
    static std::unique_ptr<Item> createHiddenItem();
    static bool moveChildren(Item& from, Item& to);
};

}  // namespace ZT::SOUND
