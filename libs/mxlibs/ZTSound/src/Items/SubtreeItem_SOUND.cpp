/*
 * Stores an item tree inside one item's frame, inline or as a FastLZ block, with a hidden item as
 * the tree's root. Writing serializes the hidden item to memory and packs it; reading first loads
 * the packed bytes into m_payload and then, as a separate step, decodes them into the hidden item.
 * While m_payload is open, its bytes are what gets written, not the hidden item. A successful
 * decode closes it, and a failed one leaves it open so the stored tree is not lost.
 */
#include "SubtreeItem_SOUND.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "ClassFrame_SOUND.h"
#include "IStorage_GP.h"
#include "ItemFactory_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "Stream_GP.h"
#include "WriteContext_SOUND.h"
#include "fastlz.h"

namespace ZT::SOUND {

using ZT::GP::IStorage;
using ZT::GP::Stream;

namespace {

// Packed sub-trees nest: each decoded level holds its buffer while the levels inside it are
// decoded. This bounds what one thread holds at once, whatever the nesting.
constexpr uint64_t kMaxDecodeBytesInFlight = 256u << 20;
// Per thread, because nested decodes run on one call stack; no locking is needed and threads do
// not use up each other's budget.
thread_local uint64_t s_uDecodeBytesInFlight = 0;

// Reserves bytes for the lifetime of the object. Four nested levels of 64 MiB reach exactly 256
// MiB and are granted; a fifth level of even one byte is refused until an outer one ends.
class DecodeBudget {
public:
    explicit DecodeBudget(uint64_t bytes) : m_uBytes(bytes)
    {
        m_bGranted = s_uDecodeBytesInFlight + bytes <= kMaxDecodeBytesInFlight;
        if (m_bGranted)
            s_uDecodeBytesInFlight += bytes;
    }
    // A copy would give the same bytes back twice and make the thread's total too small.
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;
    ~DecodeBudget()
    {
        // A refused request added nothing, so it must subtract nothing, or the unsigned total
        // would wrap.
        if (m_bGranted)
            s_uDecodeBytesInFlight -= m_uBytes;
    }
    bool granted() const { return m_bGranted; }

private:
    uint64_t m_uBytes;
    bool m_bGranted;
};

}  // namespace

// Falls back to a plain Item when there is no factory or it makes nothing, so the result is not
// null. The other methods dereference m_pHidden without a check and rely on this.
std::unique_ptr<Item> SubtreeItem::createHiddenItem()
{
    ItemFactory* factory = ItemFactory::getInstance();
    std::unique_ptr<Item> item = factory ? factory->createItem(eItemIDItem, kDomainZTSD) : nullptr;
    return item ? std::move(item) : std::make_unique<Item>();
}

SubtreeItem::SubtreeItem() : m_pHidden(createHiddenItem()) {}

SubtreeItem::SubtreeItem(const SubtreeItem& other)
    : Item(other), m_pHidden(other.m_pHidden->clone()), m_bUseCompression(other.m_bUseCompression)
{
    // Kept bytes are copied into storage of their own, so either item can release its payload
    // without affecting the other. Without a kept payload both sizes stay 0.
    if (other.hasKeptPayload()) {
        m_payload.m_storage.init(IStorage::eReadWrite, std::max<size_t>(other.m_uPackedSize, 1), 0.0f);
        std::memcpy(m_payload.getData(), other.m_payload.getData(), other.m_uPackedSize);
        m_uPackedSize = other.m_uPackedSize;
        m_uRawSize = other.m_uRawSize;
    }
}

SubtreeItem::~SubtreeItem() = default;

uint32_t SubtreeItem::getItemID() const
{
    return eItemIDSubtreeItem;
}

std::unique_ptr<Item> SubtreeItem::clone() const
{
    return std::make_unique<SubtreeItem>(*this);
}

// The count covers decoded children; a tree still held as packed bytes does not add to it.
void SubtreeItem::exportProperties(Properties& props) const
{
    m_pHidden->exportProperties(props);
    props.append("num-hidden-items", m_pHidden->getNumChildItems());
}

void SubtreeItem::importProperties(const Properties& props)
{
    m_pHidden->importProperties(props);
}

// Closing the storage is what makes hasKeptPayload false; the sizes are cleared with it so they
// never describe bytes that are gone.
void SubtreeItem::releasePayload()
{
    m_payload.m_storage.deInit();
    m_uPackedSize = 0;
    m_uRawSize = 0;
}

// Takes the entry at position 0 each time, since every successful move removes it from the source.
// There is no rollback: if the source holds keys 7, 8, 9 in that order and the target already has
// 8, then 7 moves, 8 and 9 stay, and the result is false.
bool SubtreeItem::moveChildren(Item& from, Item& to)
{
    const uint32_t n = from.getNumChildItems();
    for (uint32_t i = 0; i < n; ++i) {
        const Container::Entry& first = from.getChildren().getEntryAtPos(0);
        if (to.getChildren().containsKey(first.m_uKey))
            return false;
        Item* child = first.m_pItem.get();
        if (!Item::reparent(child, &to)) {
            // Only memory can fail here; the child goes back rather than being lost.
            Item::reparent(child, &from);
            return false;
        }
    }
    return true;
}

// An item without children succeeds even while packed bytes are kept, as there is nothing to move.
bool SubtreeItem::hideSubtree()
{
    if (hasKeptPayload() && getNumChildItems() != 0)
        return false;
    return moveChildren(*this, *m_pHidden);
}

// Works on decoded children only. With packed bytes still kept and the hidden item empty it
// returns true having moved nothing, so decode first.
bool SubtreeItem::showSubtree()
{
    return moveChildren(*m_pHidden, *this);
}

// Takes effect at the next write; nothing is packed or unpacked here, and a kept payload is still
// written packed.
bool SubtreeItem::setUseCompression(bool use)
{
    m_bUseCompression = use;
    return true;
}

bool SubtreeItem::getUseCompression() const
{
    return m_bUseCompression;
}

// An override returning false makes readItem stop with the payload kept, to be decoded later
// through decompressInputStream.
bool SubtreeItem::decompressOnRead(const ReadContext&) const
{
    return true;
}

// 20 raw bytes scale to about 21 and get the floor of 66, while 1000 get about 1050. Callers stay
// within kMaxRawSize, so narrowing to 32 bits loses nothing.
uint32_t SubtreeItem::getPackedBufferSize(uint32_t rawSize)
{
    // Enough for FastLZ's worst case, a literal run costing one byte per 32 (from 54 bytes on
    // 5 % covers it; below, the 66-byte floor does).
    const auto scaled = static_cast<uint64_t>(static_cast<float>(rawSize) * 1.05f);
    return uint32_t(std::max<uint64_t>(scaled, 66));
}

uint32_t SubtreeItem::compressData(const uint8_t* src, uint32_t rawSize, uint8_t* dst) const
{
    // FastLZ takes int lengths, and a larger size would turn negative. 0 reports failure, which
    // the writer turns into eFailed.
    if (rawSize > uint32_t(INT_MAX))
        return 0;
    const int packed = fastlz_compress(src, int(rawSize), dst);
    return packed > 0 ? uint32_t(packed) : 0;
}

uint32_t SubtreeItem::decompressData(const uint8_t* src, uint32_t packedSize, uint8_t* dst, uint32_t capacity) const
{
    if (packedSize > uint32_t(INT_MAX) || capacity > uint32_t(INT_MAX))
        return 0;
    const int produced = fastlz_decompress(src, int(packedSize), dst, int(capacity));
    return produced > 0 ? uint32_t(produced) : 0;
}

// ---- writing ------------------------------------------------------------------------------

ResultType SubtreeItem::writeItem(Stream& stream, WriteContext& ctx) const
{
    bool wroteKept = false;
    return writeSubtreeFrame(stream, ctx, wroteKept);
}

// wroteKept becomes true only when kept bytes were copied out unchanged; a freshly packed tree
// leaves it false.
ResultType SubtreeItem::writeSubtreeFrame(Stream& stream, WriteContext& ctx, bool& wroteKept) const
{
    wroteKept = false;
    DETAIL::ClassFrameWriter frame(stream, eItemIDSubtreeItem);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;

    // Kept bytes are the only copy of their tree: they are written packed even when the switch
    // was turned off, rather than the empty hidden sub-item.
    const bool kept = hasKeptPayload();
    if (!m_bUseCompression && !kept) {
        stream.writeU8(0);
        return m_pHidden->write(stream, ctx);
    }
    stream.writeU8(1);
    if (kept) {
        stream.writeU32(m_uRawSize);
        stream.writeU32(m_uPackedSize);
        stream.writeRaw(m_payload.getData(), m_uPackedSize);
        wroteKept = true;
        return ResultType::eOk;
    }

    // The tree is serialized to memory first because its raw size has to precede the packed bytes
    // in the frame.
    ZT::GP::MemoryStream serialized;
    try {
        serialized.m_storage.init(IStorage::eReadWrite, size_t(1024), 1.0f);
    } catch (const std::bad_alloc&) {
        return ResultType::eFailed;
    }
    const ResultType inner = m_pHidden->write(serialized, ctx);
    if (!inner)
        return inner;
    const int64_t rawLength = serialized.getDataLength();
    // Our own reader refuses larger sub-trees, so none is written.
    if (rawLength <= 0 || uint64_t(rawLength) > kMaxRawSize)
        return ResultType::eFailed;
    const auto rawSize = uint32_t(rawLength);
    stream.writeU32(rawSize);

    std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[getPackedBufferSize(rawSize)]);
    if (!packed)
        return ResultType::eFailed;
    const uint32_t packedSize = compressData(serialized.getData(), rawSize, packed.get());
    if (packedSize == 0)
        return ResultType::eFailed;
    stream.writeU32(packedSize);
    stream.writeRaw(packed.get(), packedSize);
    return ResultType::eOk;
}

// ---- reading ------------------------------------------------------------------------------

ResultType SubtreeItem::readItem(Stream& stream, ReadContext& ctx)
{
    bool wasCompressed = false;
    const ResultType result = readSubtreeFrame(stream, ctx, wasCompressed);
    if (!result || !wasCompressed || !decompressOnRead(ctx))
        return result;
    return decompressInputStream(ctx);
}

// Leaves the item in one of two states: an inline tree already read into the hidden item, or
// packed bytes held in m_payload with wasCompressed set. Decoding is left to the caller.
ResultType SubtreeItem::readSubtreeFrame(Stream& stream, ReadContext& ctx, bool& wasCompressed)
{
    wasCompressed = false;
    DETAIL::ClassFrameReader frame(stream, ctx);
    ResultType result = frame.readHead();
    if (!result)
        return result;
    // The qualified call reads just the base frame; a virtual call would come back into this
    // class's own readItem.
    result = Item::readItem(stream, ctx);
    if (!result)
        return result;
    // 5 is the u32 version plus the u8 flag read next.
    result = frame.readDataVersion(5);
    if (!result)
        return result;
    m_bUseCompression = stream.readU8() != 0;
    // Dropped before either branch: after an inline read, old packed bytes would otherwise still
    // be open and be written in place of the new tree.
    releasePayload();
    if (!m_bUseCompression)
        return m_pHidden->read(stream, ctx);

    if (ctx.getRemainingBytes(stream) < 8)
        return ResultType::eFailed;
    // The raw size is not judged here. It is checked when decoding, so a payload left packed keeps
    // the stated value.
    const uint32_t rawSize = stream.readU32();
    const uint32_t packedSize = stream.readU32();
    // The packed bytes lie inside this frame: a larger count is damage, found before the
    // buffer for it is allocated.
    if (packedSize > ctx.getRemainingBytes(stream))
        return ResultType::eFailed;
    m_pHidden->getChildren().clear();  // the stored tree replaces whatever was hidden
    try {
        m_payload.m_storage.init(IStorage::eReadWrite, std::max<size_t>(packedSize, 1), 0.0f);
    } catch (const std::bad_alloc&) {
        return ResultType::eFailed;
    }
    if (stream.getStorage()->read(m_payload.getData(), packedSize) != packedSize) {
        // The storage is already open at this point, so without the release a partial block would
        // count as a kept payload.
        releasePayload();
        return ResultType::eFailed;
    }
    m_uPackedSize = packedSize;
    m_uRawSize = rawSize;
    wasCompressed = true;
    return ResultType::eOk;
}

// The size limits are tested before memory is taken: 100 packed bytes may claim at most 100 * 256
// = 25,600 raw bytes, and a claim of 25,601 returns eSizeMismatch.
ResultType SubtreeItem::decompressInputStream(ReadContext& ctx)
{
    if (!hasKeptPayload())
        return ResultType::eFailed;
    // No block of this many packed bytes decodes to the stated size.
    if (m_uRawSize > kMaxRawSize || uint64_t(m_uRawSize) > uint64_t(m_uPackedSize) * kMaxExpansion)
        return ResultType::eSizeMismatch;
    // Lives until the function returns, so it still counts while the hidden item's read below
    // decodes packed sub-trees nested inside this one.
    DecodeBudget budget(m_uRawSize);
    if (!budget.granted())
        return ResultType::eFailed;
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[std::max<uint32_t>(m_uRawSize, 1)]);
    if (!raw)
        return ResultType::eFailed;
    if (decompressData(m_payload.getData(), m_uPackedSize, raw.get(), m_uRawSize) != m_uRawSize)
        return ResultType::eSizeMismatch;

    ZT::GP::MemoryStorage storage;
    storage.init(IStorage::eRead, raw.get(), m_uRawSize);
    Stream in(&storage);
    // Positions recorded for deferred frames would name this temporary buffer, which is gone
    // when they are applied: a packed sub-tree is read whole.
    const uint32_t savedMode = ctx.m_uFilterMode;
    ctx.m_uFilterMode = ReadContext::eReadAll;
    const ResultType result = m_pHidden->read(in, ctx);
    // The context is shared with the outer read, so its mode is put back on success and failure
    // alike, before the result is looked at.
    ctx.m_uFilterMode = savedMode;
    // After a failed read the hidden item may hold part of the tree, but the open payload still
    // takes precedence when writing.
    if (result)
        releasePayload();
    return result;
}

}  // namespace ZT::SOUND
