/*
 * Keeps a subtree that may be stored packed, followed by a data version and one flag byte that
 * decides whether packed bytes are decoded on loading. SubtreeItem does the packing and the
 * storing of the subtree; this class adds the frame around it and the flag. Packed bytes with flag
 * 0 are unpacked as soon as the flag is read, while those with another flag are left packed.
 */
#include "EncryptionItem_SOUND.h"

#include "ClassFrame_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "ReadContext_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

EncryptionItem::EncryptionItem()
{
    m_bUseCompression = false;
}

EncryptionItem::EncryptionItem(const EncryptionItem& other) : SubtreeItem(other), m_uOpaqueFlag(other.m_uOpaqueFlag) {}

EncryptionItem::~EncryptionItem() = default;

uint32_t EncryptionItem::getItemID() const
{
    return eItemIDEncryptionItem;
}

std::unique_ptr<Item> EncryptionItem::clone() const
{
    auto copy = std::make_unique<EncryptionItem>(*this);
    // Set directly, since setUseCompression would also call showSubtree on the copy.
    copy->m_bUseCompression = false;
    return copy;
}

bool EncryptionItem::setUseCompression(bool use)
{
    m_bUseCompression = use;
    return use ? hideSubtree() : showSubtree();
}

bool EncryptionItem::decompressOnRead(const ReadContext&) const
{
    // The deciding flag is stored behind the subtree and is still unknown while the subtree is
    // read, so readItem unpacks afterwards.
    return false;
}

Item* EncryptionItem::findChunkItem(uint32_t itemID) const
{
    // With no visible children the search moves to the hidden holder, so a chunk is found in
    // either state. Only the first child is considered.
    const Item* holder = getNumChildItems() != 0 ? static_cast<const Item*>(this) : m_pHidden.get();
    Item* chunk = holder->getChildItemAtPos(0);
    return chunk != nullptr && chunk->isDerivedFrom(itemID, kDomainZTSD) ? chunk : nullptr;
}

ResultType EncryptionItem::writeItem(Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDEncryptionItem);
    bool wroteKept = false;
    const ResultType result = writeSubtreeFrame(stream, ctx, wroteKept);
    if (!result)
        return result;
    frame.writeDataVersion();
    // Bytes packed here are plain FastLZ: they carry flag 0 so that a reader decodes them
    // again. Kept bytes go back with the flag they came with.
    stream.writeU8(m_bUseCompression && !wroteKept ? 0 : m_uOpaqueFlag);
    return ResultType::eOk;
}

ResultType EncryptionItem::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    ResultType result = frame.readHead();
    if (!result)
        return result;
    bool wasCompressed = false;
    result = readSubtreeFrame(stream, ctx, wasCompressed);
    if (!result)
        return result;
    result = frame.readDataVersion(5);
    if (!result)
        return result;
    m_uOpaqueFlag = stream.readU8();
    // Both conditions are needed: an unpacked subtree has nothing to decode, and a packed one with
    // flag 1, for example, is not plain FastLZ.
    if (wasCompressed && m_uOpaqueFlag == 0) {
        result = decompressInputStream(ctx);
        if (!result)
            return result;
    }
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
