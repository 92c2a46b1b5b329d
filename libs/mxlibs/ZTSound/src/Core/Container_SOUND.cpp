/*
 * Keeps an item's children in a vector for order and their keys in a set for quick look-ups. Both
 * must change together: append, remove and clear keep them in step, and append undoes its first
 * half when the second fails. Writing goes down the tree through each child's write. Reading asks
 * the factory for an object per entry, lets it read itself, and appends it, dropping everything
 * gathered so far on the first failure.
 */
#include "Container_SOUND.h"

#include <new>

#include "ItemFactory_SOUND.h"
#include "ItemFrameStack_SOUND.h"
#include "ItemHeader_SOUND.h"
#include "Item_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"
#include "WriteContext_SOUND.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

Container::Container() = default;

Container::Container(const Container& other)
{
    m_aEntries.reserve(other.m_aEntries.size());
    for (const Entry& e : other.m_aEntries) {
        // Checked before cloning, because append would refuse the key and the refusal would be
        // thrown below as bad_alloc.
        if (containsKey(e.m_uKey))
            continue;
        std::unique_ptr<Item> copy = e.m_pItem->clone();
        if (!append(e.m_uKey, copy))
            throw std::bad_alloc();
    }
}

Container::~Container() = default;

Item* Container::findItem(uint32_t key) const
{
    // The set answers a miss at once; the vector is scanned when the key is known to be present.
    if (!containsKey(key))
        return nullptr;
    for (const Entry& e : m_aEntries)
        if (e.m_uKey == key)
            return e.m_pItem.get();
    return nullptr;
}

// Compares addresses, not contents or keys.
int64_t Container::findPos(const Item* item) const
{
    for (size_t i = 0; i < m_aEntries.size(); ++i)
        if (m_aEntries[i].m_pItem.get() == item)
            return int64_t(i);
    return -1;
}

bool Container::append(uint32_t key, std::unique_ptr<Item>& item) noexcept
{
    if (!item || containsKey(key))
        return false;
    // The key goes in first and is taken out again if the vector cannot grow. The item is moved
    // last, so the caller still holds it after any failure.
    try {
        m_collKeys.insert(key);
    } catch (...) {
        return false;
    }
    try {
        // Capacity goes 4, 8, 16 and so on. Growing here, apart from push_back, confines the
        // allocation to a place where it can be undone.
        if (m_aEntries.size() == m_aEntries.capacity())
            m_aEntries.reserve(m_aEntries.empty() ? 4 : m_aEntries.size() * 2);
    } catch (...) {
        m_collKeys.erase(key);
        return false;
    }
    m_aEntries.push_back(Entry{key, std::move(item)});  // room reserved: cannot throw
    return true;
}

std::unique_ptr<Item> Container::remove(const Item* item, uint32_t* key)
{
    const int64_t pos = findPos(item);
    if (pos < 0)
        return nullptr;
    Entry& e = m_aEntries[size_t(pos)];
    if (key != nullptr)
        *key = e.m_uKey;
    // The pointer is taken out before the erase, which would otherwise destroy the item. The
    // reference e is invalid after the erase, so the key is used before it.
    std::unique_ptr<Item> owned = std::move(e.m_pItem);
    m_collKeys.erase(e.m_uKey);
    m_aEntries.erase(m_aEntries.begin() + pos);
    return owned;
}

void Container::clear()
{
    m_aEntries.clear();
    m_collKeys.clear();
}

ResultType Container::writeContainer(Stream& stream, WriteContext& ctx) const
{
    stream.writeU32(1);
    stream.writeU32(getNumEntries());
    for (const Entry& e : m_aEntries) {
        stream.writeU32(e.m_uKey);
        stream.writeU32(e.m_pItem->getDomainID());
        stream.writeU32(e.m_pItem->getItemID());
        const ResultType result = e.m_pItem->write(stream, ctx);
        if (!result)
            return result;
    }
    return ResultType::eOk;
}

ResultType Container::readContainer(Stream& stream, ReadContext& ctx)
{
    // Old children go first, even if the block then turns out to be unreadable.
    clear();
    try {
        if (ctx.getRemainingBytes(stream) < kChildrenBlockHead)
            return ResultType::eFailed;
        if (stream.readU32() != 1)
            return ResultType::eBadFormatVersion;
        const uint32_t count = stream.readU32();
        if (count == 0)
            return ResultType::eOk;
        // Every child takes at least its entry head and the smallest item: a count that cannot
        // fit in the bytes left is damage, found before anything is allocated for it.
        if (count > ctx.getRemainingBytes(stream) / kMinChildSize)
            return ResultType::eFailed;
        // The smallest child is 12 + 40 + 24 + 8 = 84 bytes, so with 1000 bytes left a count of 11
        // gets here and 12 has already failed.
        m_aEntries.reserve(count);
        m_collKeys.reserve(count);

        ItemFactory* factory = ItemFactory::getInstance();
        ResultType result;
        for (uint32_t i = 0; i < count; ++i) {
            // Checked again for each child, since earlier ones may have used more than the
            // minimum.
            if (ctx.getRemainingBytes(stream) < kMinChildSize) {
                result = ResultType::eFailed;
                break;
            }
            const uint32_t key = stream.readU32();
            const uint32_t domainID = stream.readU32();
            const uint32_t itemID = stream.readU32();
            std::unique_ptr<Item> child;
            if (factory != nullptr) {
                child = factory->createItem(itemID, domainID);
                if (!child) {
                    ItemFrameStack frames;
                    // peek wants an absolute end position, so the bytes left are added to the
                    // current position. It also returns the stream to the child's start for the
                    // read below.
                    frames.peek(stream, DETAIL::getStreamPos(stream) + int64_t(ctx.getRemainingBytes(stream)));
                    child = factory->createGenericItem(frames);
                    // A generic item writes back the class of its outermost frame: an entry
                    // naming another class would be read as a different item next time.
                    if (!frames.empty() &&
                        (frames.front().m_uDomainID != domainID || frames.front().m_uItemID != itemID))
                        child.reset();
                }
            }
            // Also reached when there is no factory at all.
            if (!child) {
                result = ResultType::eCannotCreateItem;
                break;
            }
            // The child is read before its key is checked, so the stream moves past a duplicate as
            // well.
            result = child->read(stream, ctx);
            if (!result)
                break;
            result = ResultType::eOk;  // a child at the depth limit is a success of its own
            // A key met twice keeps its first child; the second is discarded.
            if (!containsKey(key) && !append(key, child)) {
                result = ResultType::eFailed;
                break;
            }
        }
        // Children already read are destroyed too: a caller sees the whole list or an empty one.
        if (!result)
            clear();
        return result;
    } catch (...) {
        clear();
        return ResultType::eFailed;
    }
}

}  // namespace ZT::SOUND
