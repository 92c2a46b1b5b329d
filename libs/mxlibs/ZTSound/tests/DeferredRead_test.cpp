// Deferring the frames of chosen classes while reading, and reading them later.
#include "ContextListener_SOUND.h"
#include "SoundTestSupport.h"

namespace ZT::SOUND::TEST {
namespace {

// Checks that a read can leave the class frames of chosen items unread, record where they lie, and
// fetch them later. The tree tests write makeTree() to bytes, read it into a ReadTree with a
// filter set in the ReadContext, and let collect() flatten the result so that items can be checked
// by index. The read fills the context's m_pItemStreamInfoMap with a record per deferred item.
// applyDeferredRead() then needs those records, a stream with the frames at the recorded
// positions, and a filter mode that no longer defers. Counter tallies the listener calls, which
// tells frames being read apart from children being visited.
class Counter : public ReadContextListener {
public:
    void onItemReadInitiated(Item&, ReadContext&) override { ++m_iItemInit; }
    void onChildrenReadInitiated(Item&, ReadContext&) override { ++m_iChildInit; }
    void onChildrenReadCompleted(Item&, ReadContext&) override { ++m_iChildDone; }
    void onItemReadCompleted(Item&, ReadContext&) override { ++m_iItemDone; }
    bool takesChunkPayload() override { return false; }
    bool readChunkPayload(ZT::GP::Stream&, uint64_t) override { return false; }
    int m_iItemInit = 0, m_iChildInit = 0, m_iChildDone = 0, m_iItemDone = 0;
};

// Root with three ValueItems (class 101) among seven items:
//   root: 0 -> Value(1) { 0 -> Item }, 1 -> Item { 0 -> Value(2) }, 2 -> Value(3)
std::unique_ptr<KeyedItem> makeTree()
{
    auto root = std::make_unique<KeyedItem>();
    // The raw pointers stay usable after appendChildItem(), so v1 and mid can be given their own
    // children once they hang below the root.
    auto* v1 = new ValueItem(1);
    auto* mid = new KeyedItem;
    EXPECT_TRUE(root->appendChildItem(v1));
    EXPECT_TRUE(root->appendChildItem(mid));
    EXPECT_TRUE(root->appendChildItem(new ValueItem(3)));
    EXPECT_TRUE(v1->appendChildItem(new KeyedItem));
    EXPECT_TRUE(mid->appendChildItem(new ValueItem(2)));
    return root;
}

// A parent goes in before its children, so for makeTree() index 1 is v1, 4 is v2 and 5 is v3, and
// the tests depend on these positions. The pointers are borrowed from the tree.
void collect(Item& item, std::vector<Item*>& out)
{
    out.push_back(&item);
    for (uint32_t i = 0; i < item.getNumChildItems(); ++i)
        collect(*item.getChildItemAtPos(i), out);
}

// The list stays empty until collect() fills it after the read, and until then notLoaded() returns
// 0 whatever was deferred.
struct ReadTree {
    explicit ReadTree(const Bytes& bytes) : in(bytes) {}
    ByteReader in;
    KeyedItem root;
    std::vector<Item*> items;  // depth first: root, v1, v1's item, mid, v2, v3
    int notLoaded() const
    {
        int n = 0;
        for (Item* i : items)
            n += i->isLoaded() ? 0 : 1;
        return n;
    }
};

using DeferredReadTest = SoundTest;

TEST_F(DeferredReadTest, FilterModesDeferTheChosenItems)
{
    const Bytes bytes = writeToBytes(*makeTree());
    struct Case {
        const char* name;
        uint32_t mode;
        ReadContext::ClassList classes;
        int deferred;
        bool rootDeferred;
    };
    // Mode 1 defers the items that match the list, mode 2 those that match nothing in it, and
    // modes 0 and 7 defer nothing. Base classes match too: 106 finds the three ValueItems, and
    // every item derives from class 1, so mode 2 with that entry defers none.
    const std::vector<Case> cases = {
        {"mode 1 presets", 1, {{101, kDomainZTSD}}, 3, false},
        {"mode 1 preset base", 1, {{106, kDomainZTSD}}, 3, false},
        {"mode 1 other domain", 1, {{101, fourCC("ZTSE")}}, 0, false},
        {"mode 1 empty list", 1, {}, 0, false},
        {"mode 2 empty list", 2, {}, 6, true},
        {"mode 2 presets", 2, {{101, kDomainZTSD}}, 3, true},
        {"mode 2 item", 2, {{1, kDomainZTSD}}, 0, false},
        {"mode 0", 0, {{101, kDomainZTSD}}, 0, false},
        {"mode 7", 7, {{101, kDomainZTSD}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadTree t(bytes);
        ReadContext ctx;
        ctx.m_uFilterMode = c.mode;
        ctx.m_collClasses = c.classes;
        Counter counter;
        ctx.m_pContextListener = &counter;
        ASSERT_EQ(t.root.read(t.in.stream(), ctx), ResultType::eOk);
        // Skipped frames must still be stepped over by their exact length, or the children behind
        // them would be read from the wrong place.
        EXPECT_EQ(t.in.pos(), int64_t(bytes.size()));
        collect(t.root, t.items);
        ASSERT_EQ(t.items.size(), 6u);  // deferring frames never skips children
        EXPECT_EQ(t.notLoaded(), c.deferred);
        EXPECT_EQ(!t.root.isLoaded(), c.rootDeferred);
        // The map must agree with the items' own loaded flags: one record for a deferred item and
        // none for a loaded one.
        EXPECT_EQ(ctx.m_pItemStreamInfoMap->size(), size_t(c.deferred));
        for (Item* i : t.items)
            EXPECT_EQ(ctx.m_pItemStreamInfoMap->count(i), i->isLoaded() ? 0u : 1u);
        // Notifications run for every item, deferred or not.
        EXPECT_EQ(counter.m_iItemInit, 6);
        EXPECT_EQ(counter.m_iItemDone, 6);
        EXPECT_EQ(counter.m_iChildInit, 6);
    }
}

TEST_F(DeferredReadTest, DeferredPresetsReadLaterGiveTheSameTreeAndBytes)
{
    const Bytes bytes = writeToBytes(*makeTree());
    ReadTree t(bytes);
    ReadContext ctx;
    ctx.m_uFilterMode = ReadContext::eDeferListed;
    ctx.m_collClasses = {{101, kDomainZTSD}};
    ASSERT_EQ(t.root.read(t.in.stream(), ctx), ResultType::eOk);
    collect(t.root, t.items);
    auto* v1 = dynamic_cast<ValueItem*>(t.items[1]);
    ASSERT_NE(v1, nullptr);
    EXPECT_FALSE(v1->isLoaded());
    EXPECT_EQ(v1->m_uValue, 0u);  // its frames were skipped
    const ItemStreamInfo& info = ctx.m_pItemStreamInfoMap->at(v1);
    // The frame is 52 bytes: a 20-byte head, Item's 24-byte frame, a 4-byte data version and 4
    // more bytes. The head is already read when the skip begins, which leaves 32.
    EXPECT_EQ(info.m_iSkipLength, 52 - 20);
    EXPECT_EQ(info.m_uDepth, 2u);
    EXPECT_TRUE(info.m_header.m_uuid == v1->getUuid());
    ResultType r;
    // The three unread values are not in memory, so a write at this point has to report
    // eNotLoaded.
    writeToBytes(t.root, &r);
    EXPECT_EQ(r, ResultType::eNotLoaded);

    // Later: read every deferred frame with a context that no longer defers, from a copy of the map.
    ReadContext later(*ctx.m_pItemStreamInfoMap);
    Counter counter;
    later.m_pContextListener = &counter;
    later.m_uMaxDepth = 5;
    EXPECT_EQ(t.root.applyDeferredRead(t.in.stream(), later, 0xFFFFFFFF), ResultType::eOk);
    EXPECT_EQ(t.notLoaded(), 0);
    EXPECT_EQ(v1->m_uValue, 1u);
    EXPECT_EQ(dynamic_cast<ValueItem*>(t.items[4])->m_uValue, 2u);
    // Only the three deferred items still have frames to read, while the walk passes through the
    // children of all six.
    EXPECT_EQ(counter.m_iItemInit, 3);
    EXPECT_EQ(counter.m_iItemDone, 3);
    EXPECT_EQ(counter.m_iChildInit, 6);
    EXPECT_EQ(counter.m_iChildDone, 6);
    EXPECT_EQ(later.m_uMaxDepth, 5u);  // the caller's value survives the call
    EXPECT_EQ(later.m_uDepth, 0u);
    EXPECT_EQ(later.m_pCurrentHeader, nullptr);
    EXPECT_EQ(later.m_pItemStreamInfoMap->size(), 3u);  // records stay

    EXPECT_EQ(writeToBytes(t.root, &r), bytes);
    EXPECT_EQ(r, ResultType::eOk);
}

TEST_F(DeferredReadTest, ContextStillDeferringLeavesFramesUnreadAndLevelsLimitTheWalk)
{
    const Bytes bytes = writeToBytes(*makeTree());
    ReadTree t(bytes);
    ReadContext ctx;
    ctx.m_uFilterMode = ReadContext::eDeferListed;
    ctx.m_collClasses = {{101, kDomainZTSD}};
    ASSERT_EQ(t.root.read(t.in.stream(), ctx), ResultType::eOk);
    collect(t.root, t.items);
    // The walk itself succeeds, but the filter still matches the same three items, so their frames
    // stay unread.
    EXPECT_EQ(t.root.applyDeferredRead(t.in.stream(), ctx, 0xFFFFFFFF), ResultType::eOk);
    EXPECT_EQ(t.notLoaded(), 3);

    ctx.m_uFilterMode = ReadContext::eReadAll;
    // Levels 1 reaches the root's children: v1 and v3, not v2 below mid.
    EXPECT_EQ(t.root.applyDeferredRead(t.in.stream(), ctx, 1), ResultType::eOk);
    EXPECT_TRUE(t.items[1]->isLoaded());
    EXPECT_FALSE(t.items[4]->isLoaded());
    EXPECT_TRUE(t.items[5]->isLoaded());
}

TEST_F(DeferredReadTest, LoadedItemRunsOnlyChildrenNotificationsForLevelsAboveZero)
{
    KeyedItem root;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(root.appendChildItem(new KeyedItem));
    // An empty stream is enough, because a loaded item has no frames left to fetch.
    ZT::GP::MemoryStream stream;
    ReadContext ctx;
    Counter counter;
    ctx.m_pContextListener = &counter;
    EXPECT_EQ(root.applyDeferredRead(stream, ctx, 0), ResultType::eOk);
    EXPECT_EQ(counter.m_iChildInit + counter.m_iChildDone + counter.m_iItemInit + counter.m_iItemDone, 0);
    // The three children are visited with no levels left, so they stay silent and the counts are 1
    // rather than 4.
    EXPECT_EQ(root.applyDeferredRead(stream, ctx, 1), ResultType::eOk);
    EXPECT_EQ(counter.m_iChildInit, 1);
    EXPECT_EQ(counter.m_iChildDone, 1);
    EXPECT_EQ(counter.m_iItemInit, 0);
    EXPECT_EQ(counter.m_iItemDone, 0);
}

TEST_F(DeferredReadTest, NotLoadedItemWithoutRecordAnswersFourteen)
{
    Item item;
    item.setNotLoaded(true);
    ZT::GP::MemoryStream stream;
    ReadContext ctx;
    EXPECT_EQ(item.applyDeferredRead(stream, ctx, 0), ResultType::eNoStreamPosition);
    ItemStreamInfoMap* own = ctx.m_pItemStreamInfoMap;
    // A null map pointer must give the same answer as a map without a record for the item.
    ctx.m_pItemStreamInfoMap = nullptr;
    EXPECT_EQ(item.applyDeferredRead(stream, ctx, 0), ResultType::eNoStreamPosition);
    // The context gets its own map back before it is destroyed.
    ctx.m_pItemStreamInfoMap = own;
}

TEST_F(DeferredReadTest, OverwrittenFramesGiveWhatTheFrameReaderFinds)
{
    Bytes bytes = writeToBytes(*makeTree());
    ReadTree t(bytes);
    ReadContext ctx;
    ctx.m_uFilterMode = ReadContext::eDeferListed;
    ctx.m_collClasses = {{101, kDomainZTSD}};
    ASSERT_EQ(t.root.read(t.in.stream(), ctx), ResultType::eOk);
    collect(t.root, t.items);
    const ItemStreamInfo& info = ctx.m_pItemStreamInfoMap->at(t.items[1]);

    Bytes changed = bytes;
    putU32At(changed, size_t(info.m_iFramePos) + 20 + 24, 9);  // v1's data version
    ByteReader other(changed);
    ctx.m_uFilterMode = ReadContext::eReadAll;
    EXPECT_EQ(t.items[1]->applyDeferredRead(other.stream(), ctx, 0), ResultType::eBadFormatVersion);
    // A failed read leaves the item deferred, so the same item and record can serve the next two
    // attempts.
    EXPECT_FALSE(t.items[1]->isLoaded());

    putU64At(changed, size_t(info.m_iFramePos), 4);  // a frame smaller than its head
    ByteReader broken(changed);
    EXPECT_EQ(t.items[1]->applyDeferredRead(broken.stream(), ctx, 0), ResultType::eFailed);

    // The stream ends 10 bytes into the frame, halfway through its 20-byte head.
    ByteReader truncated(Bytes(bytes.begin(), bytes.begin() + info.m_iFramePos + 10));
    EXPECT_EQ(t.items[1]->applyDeferredRead(truncated.stream(), ctx, 0), ResultType::eFailed);
}

TEST_F(DeferredReadTest, ContextBuiltFromMapOwnsItsCopy)
{
    Item a, b;
    auto map = std::make_unique<ItemStreamInfoMap>();
    (*map)[&a].m_iFramePos = 40;
    // The later changes to the source map and its destruction must not show here: the context
    // still has one record, for a, with position 40.
    ReadContext ctx(*map);
    (*map)[&b].m_iFramePos = 80;
    (*map)[&a].m_iFramePos = 1;
    map.reset();
    ASSERT_EQ(ctx.m_pItemStreamInfoMap->size(), 1u);
    EXPECT_EQ(ctx.m_pItemStreamInfoMap->at(&a).m_iFramePos, 40);
    EXPECT_TRUE(ctx.m_bOwnsMap);
}

}  // namespace
}  // namespace ZT::SOUND::TEST
