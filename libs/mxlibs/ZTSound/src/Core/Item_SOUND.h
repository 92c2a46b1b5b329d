#pragma once
// The base of every item of a sound container: identity, child list, the not-loaded flag, and
// the writing and reading of an item with its sub-tree. Stream layout of one item:
//   header   u64 item size (counts itself, children included), u32 1, "hstz", u32 1, u32 0,
//            16-byte identity
//   frame    the class frame of the most derived class, nesting its base classes' frames:
//            u64 frame size, u32 domain id, u32 item id, u32 1, base frame, u32 1, own fields
//   children u32 1, u32 count, then per child: u32 key, u32 domain id, u32 item id, the item
// All little-endian; sizes are written as placeholders and patched, so the stream must seek.
//
// Reading treats the stream as untrusted: every size is checked against the bytes of the item
// or stream that holds it before it is used, counts against the bytes they need, and the depth
// is bounded (kMaxLevelsBelowTop). No exception leaves write, read or applyDeferredRead.
// A tree, its contexts and its stream are used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "Container_SOUND.h"
#include "ItemUuid_SOUND.h"
#include "ResultType_SOUND.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class Properties;
class ReadContext;
class WriteContext;

namespace DETAIL {
class ClassFrameReader;
}

class Item {
public:
    enum eFlags : uint32_t {
        eFlagNotLoaded = 1u << 0,  // class frames not read yet (deferred reading)
    };

    // No parent, no children, flags 0, a fresh identity.
    Item();
    // Takes the parent link and the flags, draws a new identity, clones the children (their
    // parent is the copy). The copy is not entered in the parent's list.
    Item(const Item& other);
    Item& operator=(const Item&) = delete;

    // Class identity.
    virtual uint32_t getDomainID() const;
    virtual uint32_t getItemID() const;
    virtual const std::string& getItemName() const;
    virtual bool isDerivedFrom(uint32_t itemID, uint32_t domainID) const;
    virtual std::unique_ptr<Item> clone() const;

    // Fields as named texts; Item has none.
    virtual void exportProperties(Properties& props) const;
    virtual void importProperties(const Properties& props);

    // Takes ownership of the child under the first free key counting up from the number of
    // children. False (ownership stays with the caller) for null, for an item that already
    // has a parent, for this item or one of its ancestors, and when no key is free.
    virtual bool appendChildItem(Item* child);
    virtual uint32_t getNumChildItems() const;

    virtual ~Item();

    // The class frame chain. Every class writes its frame head, its base class's frame (stop
    // at a result of 2 or more), u32 1 and its own fields; readers read the same and answer 6
    // for a data version other than 1. Item's frame is 24 bytes and carries no fields.
    virtual ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const;
    virtual ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx);

    // Notifications around writes and reads; the defaults forward to the context's listeners.
    virtual void onItemWriteInitiated(ZT::GP::Stream& stream, WriteContext& ctx) const;
    virtual void onItemWriteCompleted(ZT::GP::Stream& stream, WriteContext& ctx) const;
    virtual void onItemReadInitiated(ZT::GP::Stream& stream, ReadContext& ctx);
    virtual void onItemReadCompleted(ZT::GP::Stream& stream, ReadContext& ctx);
    virtual void onChildrenWriteInitiated(ZT::GP::Stream& stream, WriteContext& ctx) const;
    virtual void onChildrenWriteCompleted(ZT::GP::Stream& stream, WriteContext& ctx) const;
    virtual void onChildrenReadInitiated(ZT::GP::Stream& stream, ReadContext& ctx);
    virtual void onChildrenReadCompleted(ZT::GP::Stream& stream, ReadContext& ctx);

    // The item with header, frames and sub-tree. A not-loaded item writes only its header and
    // answers 12.
    ResultType write(ZT::GP::Stream& stream, WriteContext& ctx) const;
    // Reads the item whose header starts at the stream position into this item.
    ResultType read(ZT::GP::Stream& stream, ReadContext& ctx);
    ResultType writeChildren(ZT::GP::Stream& stream, WriteContext& ctx) const;
    // Replaces the children by the children block at the stream position.
    ResultType readChildren(ZT::GP::Stream& stream, ReadContext& ctx);

    // The child at the position in list order, or null.
    Item* getChildItemAtPos(uint32_t pos) const;
    // Reads the frames of this item (when it is not loaded and the context no longer defers
    // it) and of its descendants down to `levels` levels, from the positions recorded in the
    // context's map when the tree was read. 14 for a not-loaded item without a record. The
    // context's depth, maximum depth and current header are as before when it returns.
    ResultType applyDeferredRead(ZT::GP::Stream& stream, ReadContext& ctx, uint32_t levels);

    // Moves an item under a new parent keeping its key (null: detaches it, the caller owns it).
    // False when the key is taken there (the item is then detached and the caller owns it),
    // and, with nothing changed, when the new parent is the item or lies below it.
    static bool reparent(Item* item, Item* newParent);

    Item* getParent() const { return m_pParent; }
    const Container& getChildren() const { return m_children; }
    Container& getChildren() { return m_children; }
    uint32_t getFlags() const { return m_uFlags; }
    bool isLoaded() const { return (m_uFlags & eFlagNotLoaded) == 0; }
    void setNotLoaded(bool notLoaded)
    {
        m_uFlags = notLoaded ? (m_uFlags | eFlagNotLoaded) : (m_uFlags & ~uint32_t(eFlagNotLoaded));
    }
    const ItemUuid& getUuid() const { return m_uuid; }
    void setUuid(const ItemUuid& uuid) { m_uuid = uuid; }

    // True when `other` is this item or one of its ancestors.
    bool isSelfOrAncestor(const Item* other) const;

protected:
    // Takes ownership of the child under the given key, for classes whose children have fixed
    // keys or their own numbering. Same refusals as appendChildItem, and a taken key.
    bool insertChildItem(uint32_t key, Item* child);

    // Reads a class frame head and checks that the frame holds at least a head and a data
    // version and ends inside the bytes the context leaves: 8 otherwise. Sets frameEnd.
    static ResultType readFrameHead(ZT::GP::Stream& stream, ReadContext& ctx, uint64_t& frameSize, int64_t& frameEnd);

private:
    ResultType writeImpl(ZT::GP::Stream& stream, WriteContext& ctx) const;
    ResultType readImpl(ZT::GP::Stream& stream, ReadContext& ctx);
    ResultType writeChildrenImpl(ZT::GP::Stream& stream, WriteContext& ctx) const;
    ResultType readChildrenImpl(ZT::GP::Stream& stream, ReadContext& ctx);
    ResultType applyDeferredReadImpl(ZT::GP::Stream& stream, ReadContext& ctx, uint32_t levels, uint32_t level);

    friend class Container;                // sets the parent of children it reads
    friend class DETAIL::ClassFrameReader;  // reads the frame head for every class

    Item* m_pParent = nullptr;
    Container m_children;
    uint32_t m_uFlags = 0;
    ItemUuid m_uuid;
};

}  // namespace ZT::SOUND
