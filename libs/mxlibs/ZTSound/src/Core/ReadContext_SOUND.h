#pragma once
// State carried through every item of one read of a tree: which items have their frames
// deferred, how deep children are read, the listeners and the record of deferred items.
// One thread at a time, together with the tree and the stream.
#include <cstdint>
#include <set>
#include <utility>

#include "ItemHeader_SOUND.h"
#include "ItemStreamInfoMap_SOUND.h"

namespace ZT::GP {
class IStorage;
class Stream;
}  // namespace ZT::GP

namespace ZT::SOUND {

class Item;
class ReadContextListener;
class ReadItemListener;

class ReadContext {
public:
    enum eFilterMode : uint32_t {
        eReadAll = 0,
        eDeferListed = 1,    // defer items derived from a class of the list
        eDeferUnlisted = 2,  // defer items derived from none of the classes of the list
    };
    using ClassList = std::set<std::pair<uint32_t, uint32_t>>;  // (item id, domain id)

    // An empty map of its own.
    ReadContext();
    // A copy of the map, owned.
    explicit ReadContext(const ItemStreamInfoMap& map);
    ReadContext(const ReadContext&) = delete;
    ReadContext& operator=(const ReadContext&) = delete;
    ~ReadContext();

    // Whether the filter mode and class list leave the item's frames unread for now.
    bool shouldDefer(const Item& item) const;

    // Bytes between the stream position and the end of the item being read (the end of the
    // stream outside a read). Item types check every size and count they read against it.
    uint64_t getRemainingBytes(ZT::GP::Stream& stream) const;

    // Narrows the bytes a read may use to end at `end` (never widens), for the scope's life.
    // Readers of frames and payloads use it to hold nested data inside its parent.
    class ExtentScope {
    public:
        ExtentScope(ReadContext& ctx, ZT::GP::Stream& stream, int64_t end);
        ExtentScope(const ExtentScope&) = delete;
        ExtentScope& operator=(const ExtentScope&) = delete;
        ~ExtentScope();

    private:
        ReadContext& m_ctx;
        const ZT::GP::IStorage* m_pSavedStorage;
        int64_t m_iSavedEnd;
    };

    uint32_t m_uFilterMode = eReadAll;
    ClassList m_collClasses;
    uint32_t m_uMaxDepth = 0xFFFFFFFF;  // children read while depth < this (unsigned)
    uint32_t m_uDepth = 0;              // the top item is read at depth 1
    const ItemHeader* m_pCurrentHeader = nullptr;
    ReadContextListener* m_pContextListener = nullptr;  // not owned
    ReadItemListener* m_pItemListener = nullptr;        // not owned
    ItemStreamInfoMap* m_pItemStreamInfoMap;
    bool m_bOwnsMap = true;

private:
    // The end of the current extent on the given stream's storage; the stream's end when no
    // extent has been set on that storage (a top-level read, or a nested stream).
    int64_t getExtentEnd(ZT::GP::Stream& stream) const;

    const ZT::GP::IStorage* m_pExtentStorage = nullptr;
    int64_t m_iExtentEnd = 0;
};

}  // namespace ZT::SOUND
