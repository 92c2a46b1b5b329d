/*
 * Implements the base node of the item tree: ownership links, and writing, reading and deferred
 * reading. write and read turn exceptions into eFailed around their Impl methods, which handle the
 * item header, call writeItem or readItem for the class frames, and then pass the children to the
 * Container, which calls back into each child. The contexts carry depth, current header and limits
 * between levels, and scoped objects put them back. A deferred item leaves its position in the
 * ItemStreamInfoMap, so applyDeferredRead needs the same stream and the same map.
 */
#include "Item_SOUND.h"

#include <functional>
#include <limits>

#include "ContextListener_SOUND.h"
#include "IStorage_GP.h"
#include "ItemHeader_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "ScopedObject_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "StreamSizePatcher_SOUND.h"
#include "Stream_GP.h"
#include "WriteContext_SOUND.h"

namespace ZT::SOUND {

using ZT::GP::IStorage;
using ZT::GP::Stream;

namespace {

// The deepest depth counter value an item may be read or written at: the top item is 1.
constexpr uint32_t kMaxDepthValue = kMaxLevelsBelowTop + 1;

// Restores a counter or pointer when the scope ends, whatever way it ends.
template <class T>
class Restore {
public:
    explicit Restore(T& ref) : m_ref(ref), m_saved(ref) {}
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;
    ~Restore() { m_ref = m_saved; }

private:
    T& m_ref;
    T m_saved;
};

}  // namespace

Item::Item() = default;

// The copy draws a fresh identity instead of sharing the source's.
Item::Item(const Item& other)
    : m_pParent(other.m_pParent), m_children(other.m_children), m_uFlags(other.m_uFlags), m_uuid()
{
    // A cloned child brings along the parent pointer of its source, so it is pointed at this copy
    // here.
    for (uint32_t i = 0; i < m_children.getNumEntries(); ++i)
        m_children.getEntryAtPos(i).m_pItem->m_pParent = this;
}

Item::~Item() = default;

uint32_t Item::getDomainID() const
{
    return kDomainZTSD;
}

uint32_t Item::getItemID() const
{
    return eItemIDItem;
}

const std::string& Item::getItemName() const
{
    return getItemTypeName(getItemID());
}

bool Item::isDerivedFrom(uint32_t itemID, uint32_t domainID) const
{
    // Both domains must match: this line checks the item's own, the table function the one asked
    // for. An item of another domain could carry the same id number without being related.
    return getDomainID() == kDomainZTSD && isItemTypeDerivedFrom(getItemID(), itemID, domainID);
}

std::unique_ptr<Item> Item::clone() const
{
    return std::make_unique<Item>(*this);
}

void Item::exportProperties(Properties&) const {}

void Item::importProperties(const Properties&) {}

bool Item::isSelfOrAncestor(const Item* other) const
{
    // Follows parent links up to the root, so it ends only while the tree has no cycle. The
    // callers refuse links that would make one.
    for (const Item* p = this; p != nullptr; p = p->m_pParent)
        if (p == other)
            return true;
    return false;
}

bool Item::appendChildItem(Item* child)
{
    // A child with a parent is owned there; this item or an ancestor would make a cycle.
    if (child == nullptr || child->m_pParent != nullptr || isSelfOrAncestor(child))
        return false;
    // The search starts at the child count, which is free when keys run 0, 1, 2. With keys 0 and 2
    // the count is 2, which is taken, so the child gets 3.
    uint32_t key = getNumChildItems();
    while (m_children.containsKey(key)) {
        ++key;
        if (key == 0xFFFFFFFF)
            return false;
    }
    // append takes a unique_ptr, so the raw pointer is wrapped for the call. On failure it must be
    // released again, or the caller's item would be destroyed here.
    std::unique_ptr<Item> owned(child);
    if (!m_children.append(key, owned)) {
        (void)owned.release();  // allocation failed: the caller keeps it
        return false;
    }
    child->m_pParent = this;
    return true;
}

// Works as appendChildItem does, but the caller picks the key, and a key already in use is
// refused. This item owns the child after true; after false its ownership is unchanged.
bool Item::insertChildItem(uint32_t key, Item* child)
{
    if (child == nullptr || child->m_pParent != nullptr || isSelfOrAncestor(child))
        return false;
    std::unique_ptr<Item> owned(child);
    if (!m_children.append(key, owned)) {
        (void)owned.release();
        return false;
    }
    child->m_pParent = this;
    return true;
}

uint32_t Item::getNumChildItems() const
{
    return m_children.getNumEntries();
}

Item* Item::getChildItemAtPos(uint32_t pos) const
{
    return pos < m_children.getNumEntries() ? m_children.getEntryAtPos(pos).m_pItem.get() : nullptr;
}

bool Item::reparent(Item* item, Item* newParent)
{
    if (item == nullptr)
        return false;
    // Tested before anything is removed, so a move that would make a cycle leaves the tree as it
    // was.
    if (newParent != nullptr && newParent->isSelfOrAncestor(item))
        return false;
    std::unique_ptr<Item> owned;
    uint32_t key = 0;
    const bool hadKey = item->m_pParent != nullptr;
    if (hadKey) {
        // The key is fetched along with the item because the item keeps it under the new parent.
        owned = item->m_pParent->m_children.remove(item, &key);
        if (!owned)
            return false;
        item->m_pParent = nullptr;
    }
    if (newParent == nullptr) {
        (void)owned.release();  // detached: the caller owns it now
        return true;
    }
    // An item that had no parent has no key to keep, so appendChildItem chooses one.
    if (!hadKey)
        return newParent->appendChildItem(item);
    // An item with key 7 is refused by a parent that already has a key 7. By now it has left its
    // old parent and is not put back there.
    if (newParent->m_children.containsKey(key) || !newParent->m_children.append(key, owned)) {
        (void)owned.release();  // stays detached, owned by the caller
        return false;
    }
    item->m_pParent = newParent;
    return true;
}

// ---- notifications ------------------------------------------------------------------------

void Item::onItemWriteInitiated(Stream&, WriteContext& ctx) const
{
    // Each listener is optional. The context listener is told before the item listener, an order
    // shared by the other notifications below.
    if (ctx.m_pContextListener)
        ctx.m_pContextListener->onItemWriteInitiated(*this, ctx);
    if (ctx.m_pItemListener)
        ctx.m_pItemListener->onItemWriteInitiated(*this);
}

void Item::onItemWriteCompleted(Stream&, WriteContext& ctx) const
{
    if (ctx.m_pContextListener)
        ctx.m_pContextListener->onItemWriteCompleted(*this, ctx);
    if (ctx.m_pItemListener)
        ctx.m_pItemListener->onItemWriteCompleted(*this);
}

void Item::onChildrenWriteInitiated(Stream&, WriteContext& ctx) const
{
    if (ctx.m_pContextListener)
        ctx.m_pContextListener->onChildrenWriteInitiated(*this, ctx);
    if (ctx.m_pItemListener)
        ctx.m_pItemListener->onChildrenWriteInitiated(*this);
}

void Item::onChildrenWriteCompleted(Stream&, WriteContext& ctx) const
{
    if (ctx.m_pContextListener)
        ctx.m_pContextListener->onChildrenWriteCompleted(*this, ctx);
    if (ctx.m_pItemListener)
        ctx.m_pItemListener->onChildrenWriteCompleted(*this);
}

void Item::onItemReadInitiated(Stream&, ReadContext& ctx)
{
    if (ctx.m_pContextListener)
        ctx.m_pContextListener->onItemReadInitiated(*this, ctx);
    if (ctx.m_pItemListener)
        ctx.m_pItemListener->onItemReadInitiated(*this);
}

void Item::onItemReadCompleted(Stream&, ReadContext& ctx)
{
    if (ctx.m_pContextListener)
        ctx.m_pContextListener->onItemReadCompleted(*this, ctx);
    if (ctx.m_pItemListener)
        ctx.m_pItemListener->onItemReadCompleted(*this);
}

void Item::onChildrenReadInitiated(Stream&, ReadContext& ctx)
{
    if (ctx.m_pContextListener)
        ctx.m_pContextListener->onChildrenReadInitiated(*this, ctx);
    if (ctx.m_pItemListener)
        ctx.m_pItemListener->onChildrenReadInitiated(*this);
}

void Item::onChildrenReadCompleted(Stream&, ReadContext& ctx)
{
    if (ctx.m_pContextListener)
        ctx.m_pContextListener->onChildrenReadCompleted(*this, ctx);
    if (ctx.m_pItemListener)
        ctx.m_pItemListener->onChildrenReadCompleted(*this);
}

// ---- frames -------------------------------------------------------------------------------

ResultType Item::writeItem(Stream& stream, WriteContext&) const
{
    // Scope end fills in the size: 8 + 4 + 4 + 4 + 4 = 24 bytes, which equals kMinFrameSize.
    StreamSizePatcher frame(stream);
    stream.writeU32(kDomainZTSD);
    stream.writeU32(eItemIDItem);
    stream.writeU32(1);  // frame version
    stream.writeU32(1);  // data version
    return ResultType::eOk;
}

ResultType Item::readFrameHead(Stream& stream, ReadContext& ctx, uint64_t& frameSize, int64_t& frameEnd)
{
    const int64_t framePos = DETAIL::getStreamPos(stream);
    // Position and bytes left are taken before the size field is read, because the size counts
    // itself. With 100 bytes left, a size of 100 passes and 101 fails.
    const uint64_t available = ctx.getRemainingBytes(stream);
    frameSize = stream.readU64();
    stream.readU32();  // domain id, item id and frame version are not interpreted
    stream.readU32();
    stream.readU32();
    if (frameSize < kMinFrameSize || frameSize > available)
        return ResultType::eFailed;
    // Set only on success, so a caller must not use frameEnd after a failure.
    frameEnd = framePos + int64_t(frameSize);
    return ResultType::eOk;
}

ResultType Item::readItem(Stream& stream, ReadContext& ctx)
{
    uint64_t frameSize = 0;
    int64_t frameEnd = 0;
    const ResultType head = readFrameHead(stream, ctx, frameSize, frameEnd);
    if (!head)
        return head;
    if (stream.readU32() != 1)
        return ResultType::eBadFormatVersion;
    // Cleared only once the version has matched, so a failed read does not mark the item as
    // loaded.
    setNotLoaded(false);
    return ResultType::eOk;
}

// ---- writing ------------------------------------------------------------------------------

ResultType Item::write(Stream& stream, WriteContext& ctx) const
{
    try {
        return writeImpl(stream, ctx);
    } catch (...) {
        return ResultType::eFailed;
    }
}

ResultType Item::writeImpl(Stream& stream, WriteContext& ctx) const
{
    // Declared outside the inner block, so the completed notification comes on failure as well and
    // after the header writer has finished.
    ScopedObject hooks(std::bind(&Item::onItemWriteInitiated, this, std::ref(stream), std::ref(ctx)),
                       std::bind(&Item::onItemWriteCompleted, this, std::ref(stream), std::ref(ctx)));
    ResultType result;
    {
        ItemHeaderWriter header(stream, m_uuid, &ctx);
        // The depth comes back on every path, failures included.
        Restore<uint32_t> depth(ctx.m_uDepth);
        // The top item counts as 1 and the limit is 257, so a chain of 257 nested items can be
        // written and the next level fails.
        ++ctx.m_uDepth;
        if (ctx.m_uDepth > kMaxDepthValue)
            result = ResultType::eFailed;  // a file we could not read back
        else if (!isLoaded())
            result = ResultType::eNotLoaded;
        else {
            // Children follow the class frames directly, and are written only when those
            // succeeded.
            result = writeItem(stream, ctx);
            if (result)
                result = writeChildren(stream, ctx);
        }
    }  // the item size is patched here, before the completed notification
    if (result && !DETAIL::isStreamGood(stream))
        result = ResultType::eFailed;  // the storage refused bytes: not a success
    return result;
}

ResultType Item::writeChildren(Stream& stream, WriteContext& ctx) const
{
    try {
        return writeChildrenImpl(stream, ctx);
    } catch (...) {
        return ResultType::eFailed;
    }
}

ResultType Item::writeChildrenImpl(Stream& stream, WriteContext& ctx) const
{
    ScopedObject hooks(std::bind(&Item::onChildrenWriteInitiated, this, std::ref(stream), std::ref(ctx)),
                       std::bind(&Item::onChildrenWriteCompleted, this, std::ref(stream), std::ref(ctx)));
    return m_children.writeContainer(stream, ctx);
}

// ---- reading ------------------------------------------------------------------------------

ResultType Item::read(Stream& stream, ReadContext& ctx)
{
    try {
        return readImpl(stream, ctx);
    } catch (...) {
        return ResultType::eFailed;
    }
}

ResultType Item::readImpl(Stream& stream, ReadContext& ctx)
{
    // The header record lives here; the context points at it only while this item is read.
    Restore<const ItemHeader*> currentHeader(ctx.m_pCurrentHeader);
    // Locals end in reverse order, so the completed notification still finds this header alive
    // through the context. Only then does the header go, and the context gets its former pointer
    // back.
    ItemHeader header;
    ScopedObject hooks(std::bind(&Item::onItemReadInitiated, this, std::ref(stream), std::ref(ctx)),
                       std::bind(&Item::onItemReadCompleted, this, std::ref(stream), std::ref(ctx)));
    // On the first item of a stream this bounds the read by the end of the stream's data.
    ReadContext::ExtentScope streamExtent(ctx, stream, std::numeric_limits<int64_t>::max());

    // Taken before the first field, because the item size counts from the start of its own size
    // field.
    const int64_t start = DETAIL::getStreamPos(stream);
    const uint64_t available = ctx.getRemainingBytes(stream);
    header.m_uItemSize = stream.readU64();
    header.m_uWord1 = stream.readU32();
    if (stream.readU32() != kItemHeaderMagic)
        return ResultType::eBadMagic;
    header.m_uWord2 = stream.readU32();
    header.m_uWord3 = stream.readU32();
    header.m_uuid.read(stream);
    // The smallest item is a header, the frame of Item and an empty children block; no item
    // reaches past what holds it.
    if (header.m_uItemSize < kMinItemSize || header.m_uItemSize > available)
        return ResultType::eFailed;
    // The identity is taken over once the magic and the size have passed, so a later failure
    // leaves the new one in place.
    m_uuid = header.m_uuid;

    Restore<uint32_t> depth(ctx.m_uDepth);
    ++ctx.m_uDepth;
    if (ctx.m_uDepth > kMaxDepthValue)
        return ResultType::eFailed;
    ctx.m_pCurrentHeader = &header;
    const int64_t itemEnd = start + int64_t(header.m_uItemSize);
    // From here getRemainingBytes is bounded by this item, so no frame or child inside can claim
    // bytes of the next sibling.
    ReadContext::ExtentScope itemExtent(ctx, stream, itemEnd);

    ResultType result;
    // shouldDefer decides whether the class frames are read now or only skipped. The children are
    // handled the same way in both cases.
    if (!ctx.shouldDefer(*this)) {
        result = readItem(stream, ctx);
        if (!result)
            return result;
    } else {
        const int64_t framePos = DETAIL::getStreamPos(stream);
        uint64_t frameSize = 0;
        int64_t frameEnd = 0;
        result = readFrameHead(stream, ctx, frameSize, frameEnd);
        if (!result)
            return result;
        // The head's 20 bytes are already consumed, so a frame of 100 bytes needs a skip of 80.
        // That lands on the children block.
        stream.getStorage()->seek64(int64_t(frameSize - kFrameHeadSize), IStorage::eSeekCurrent);
        setNotLoaded(true);
        if (ctx.m_pItemStreamInfoMap != nullptr) {
            ItemStreamInfo info;
            info.m_iFramePos = framePos;
            info.m_iSkipLength = int64_t(frameSize - kFrameHeadSize);
            info.m_header = header;
            info.m_uDepth = ctx.m_uDepth;
            // try_emplace keeps an entry that is already there for this address instead of
            // replacing it.
            ctx.m_pItemStreamInfoMap->try_emplace(this, info);
        }
    }
    // Catches short data and class fields that ran past the item's end before the children block
    // is looked for there.
    if (!DETAIL::isStreamGood(stream) || DETAIL::getStreamPos(stream) > itemEnd)
        return ResultType::eFailed;

    // With a maximum depth of 1 the top item has depth 1, so its children are skipped; with 2 they
    // are read but theirs are not.
    if (ctx.m_uDepth < ctx.m_uMaxDepth) {
        result = readChildren(stream, ctx);
    } else {
        // Leaves the stream where a following sibling begins, even though this item's children
        // were not read.
        stream.getStorage()->seek64(itemEnd, IStorage::eSeekStart);
        result = ResultType::eOkDepthLimit;
    }
    return result;
}

ResultType Item::readChildren(Stream& stream, ReadContext& ctx)
{
    try {
        return readChildrenImpl(stream, ctx);
    } catch (...) {
        // An exception can come after the list was filled, for instance from a listener, so the
        // children are dropped to match the failure.
        m_children.clear();
        return ResultType::eFailed;
    }
}

ResultType Item::readChildrenImpl(Stream& stream, ReadContext& ctx)
{
    ScopedObject hooks(std::bind(&Item::onChildrenReadInitiated, this, std::ref(stream), std::ref(ctx)),
                       std::bind(&Item::onChildrenReadCompleted, this, std::ref(stream), std::ref(ctx)));
    const ResultType result = m_children.readContainer(stream, ctx);
    if (result) {
        // The links are set after the whole block has been read but before the completed
        // notification, so a listener finds them in place by then.
        for (uint32_t i = 0; i < m_children.getNumEntries(); ++i)
            m_children.getEntryAtPos(i).m_pItem->m_pParent = this;
    }
    return result;
}

// ---- deferred reading ---------------------------------------------------------------------

ResultType Item::applyDeferredRead(Stream& stream, ReadContext& ctx, uint32_t levels)
{
    // levels counts the generations below this item: 0 covers the item alone, 1 its children too.
    try {
        return applyDeferredReadImpl(stream, ctx, levels, 0);
    } catch (...) {
        return ResultType::eFailed;
    }
}

ResultType Item::applyDeferredReadImpl(Stream& stream, ReadContext& ctx, uint32_t levels, uint32_t level)
{
    // Bounds the recursion on its own, since levels comes from the caller and may be far larger.
    if (level > kMaxLevelsBelowTop)
        return ResultType::eFailed;
    // The caller's context is as it was when this returns.
    Restore<uint32_t> depth(ctx.m_uDepth);
    Restore<uint32_t> maxDepth(ctx.m_uMaxDepth);
    Restore<const ItemHeader*> currentHeader(ctx.m_pCurrentHeader);

    bool loadedNow = false;
    // An item that is already loaded skips to its children, because deferred items may sit below
    // it.
    if (!isLoaded()) {
        if (ctx.m_pItemStreamInfoMap == nullptr)
            return ResultType::eNoStreamPosition;
        const auto it = ctx.m_pItemStreamInfoMap->find(this);
        if (it == ctx.m_pItemStreamInfoMap->end())
            return ResultType::eNoStreamPosition;
        const ItemStreamInfo& info = it->second;
        // Gives shouldDefer and readItem the depth and header this item had when it was first
        // read, not those of the current call.
        ctx.m_uDepth = info.m_uDepth;
        ctx.m_pCurrentHeader = &info.m_header;
        ctx.m_uMaxDepth = levels;
        // If the item is still to be deferred it stays not loaded, which is no error, and its
        // children are visited all the same.
        if (!ctx.shouldDefer(*this)) {
            onItemReadInitiated(stream, ctx);
            // The map keeps the position of the class frame, which follows the 40-byte header. A
            // frame at 140 means the item starts at 100, and with a size of 200 its extent ends at
            // 300.
            const int64_t itemStart = info.m_iFramePos - int64_t(kItemHeaderSize);
            // Ensures that the end position computed below neither starts from a negative value
            // nor overflows.
            if (itemStart < 0 || info.m_header.m_uItemSize > uint64_t(std::numeric_limits<int64_t>::max() - itemStart))
                return ResultType::eFailed;
            ReadContext::ExtentScope itemExtent(ctx, stream, itemStart + int64_t(info.m_header.m_uItemSize));
            stream.getStorage()->seek64(info.m_iFramePos, IStorage::eSeekStart);
            ResultType result = readItem(stream, ctx);
            // readItem can report success although the storage ran short, so the stream is checked
            // separately.
            if (result && !DETAIL::isStreamGood(stream))
                result = ResultType::eFailed;
            if (!result) {
                // Base frames may have cleared the flag before a later frame failed: the item
                // stays not loaded, so its half-read fields are never written.
                setNotLoaded(true);
                return result;
            }
            loadedNow = true;
        }
    }
    if (levels != 0) {
        onChildrenReadInitiated(stream, ctx);
        // No children block is read here: the loop visits the children that the first read
        // created. The first failure stops it, and items loaded before that stay loaded.
        for (uint32_t i = 0; i < m_children.getNumEntries(); ++i) {
            const ResultType result =
                m_children.getEntryAtPos(i).m_pItem->applyDeferredReadImpl(stream, ctx, levels - 1, level + 1);
            if (!result)
                return result;
        }
        onChildrenReadCompleted(stream, ctx);
    }
    // Sent only when this call loaded the item, and after its children, which gives the same
    // nesting of notifications as a direct read.
    if (loadedNow)
        onItemReadCompleted(stream, ctx);
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
