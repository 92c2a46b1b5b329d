// Writing and reading item trees: exact bytes, round trips, result codes and damaged input.
#include <functional>
#include <new>
#include <stdexcept>

#include "ContextListener_SOUND.h"
#include "SoundTestSupport.h"

namespace ZT::SOUND::TEST {
namespace {

// Compares two trees by keys, classes, identities and values.
void expectSameTree(const Item& a, const Item& b)
{
    EXPECT_EQ(a.getItemID(), b.getItemID());
    EXPECT_TRUE(a.getUuid() == b.getUuid());
    if (auto* va = dynamic_cast<const ValueItem*>(&a)) {
        // The cast to a reference throws std::bad_cast when b is of another class, so a class
        // mismatch cannot pass as an equal value.
        EXPECT_EQ(va->m_uValue, dynamic_cast<const ValueItem&>(b).m_uValue);
    }
    ASSERT_EQ(a.getNumChildItems(), b.getNumChildItems());
    for (uint32_t i = 0; i < a.getNumChildItems(); ++i) {
        EXPECT_EQ(a.getChildren().getEntryAtPos(i).m_uKey, b.getChildren().getEntryAtPos(i).m_uKey);
        // Reading must set each child's parent link to the object that now holds it, which the
        // bytes themselves do not carry.
        EXPECT_EQ(b.getChildItemAtPos(i)->getParent(), &b);
        expectSameTree(*a.getChildItemAtPos(i), *b.getChildItemAtPos(i));
    }
}

// Root, two children (keys 3 and 100), grandchildren below the first and a ValueItem at level 4.
std::unique_ptr<KeyedItem> makeTree()
{
    // The tree has six items, a number the listener tests rely on. Inserted children belong to
    // their parent from then on. Failures are reported with EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    auto root = std::make_unique<KeyedItem>();
    auto* a = new ValueItem(0xA1);
    auto* b = new KeyedItem;
    EXPECT_TRUE(root->insertChildItem(3, a));
    EXPECT_TRUE(root->insertChildItem(100, b));
    auto* a1 = new KeyedItem;
    EXPECT_TRUE(a->insertChildItem(7, a1));
    EXPECT_TRUE(a->appendChildItem(new ValueItem(0xB2)));  // key 1: one child already
    // This parent has no children yet, so the new one gets key 0.
    EXPECT_TRUE(a1->appendChildItem(new ValueItem(0xC3)));
    return root;
}

using ItemTreeTest = SoundTest;

TEST_F(ItemTreeTest, WritesEmptyItemAsSeventyTwoExactBytes)
{
    Item item;
    item.setUuid(makeUuid(1, 2, 3, 4));
    ResultType r;
    const Bytes bytes = writeToBytes(item, &r);
    EXPECT_EQ(r, ResultType::eOk);
    // The 72 bytes are the 40-byte header, the 24-byte Item frame, and the children block's format
    // word 1 and count 0. The frame is a 20-byte head followed by a 4-byte data version.
    const Bytes expected = ByteBuilder().header(72, 1).itemFrame().u32(1).u32(0).get();
    ASSERT_EQ(expected.size(), 72u);
    EXPECT_EQ(bytes, expected);
    // The magic and the domain id as they lie in the stream.
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "hstz");
    EXPECT_EQ(std::string(bytes.begin() + 48, bytes.begin() + 52), "DSTZ");
}

TEST_F(ItemTreeTest, WritesSmallTreeWithNestedFramesAsExactBytes)
{
    KeyedItem root;
    root.setUuid(makeUuid(1, 2, 3, 4));
    auto* plain = new KeyedItem;
    plain->setUuid(makeUuid(10, 2, 3, 20));
    auto* value = new ValueItem(0x11223344);
    value->setUuid(makeUuid(11, 2, 3, 30));
    ASSERT_TRUE(root.insertChildItem(0, plain));
    ASSERT_TRUE(root.insertChildItem(7, value));

    const Bytes plainBytes = ByteBuilder().header(72, 10, 20).itemFrame().u32(1).u32(0).get();
    // Own frame: head, the Item frame, data version, field: 20 + 24 + 4 + 4 = 52.
    const Bytes valueBytes = ByteBuilder()
                                 .header(40 + 52 + 8, 11, 30)
                                 .u64(52).text("DSTZ").u32(101).u32(1)
                                 .itemFrame()
                                 .u32(1).u32(0x11223344)
                                 .u32(1).u32(0)
                                 .get();
    // Each child is preceded by a 12-byte entry of key, domain and item id. The total is 40 + 24 +
    // 8 + 12 + 72 + 12 + 100 = 268, and the header's size covers the children too. This is what
    // lets a reader skip an item whole.
    const Bytes expected = ByteBuilder()
                               .header(40 + 24 + 8 + 12 + 72 + 12 + 100, 1)
                               .itemFrame()
                               .u32(1).u32(2)
                               .u32(0).text("DSTZ").u32(1).bytes(plainBytes)
                               .u32(7).text("DSTZ").u32(101).bytes(valueBytes)
                               .get();
    ResultType r;
    EXPECT_EQ(writeToBytes(root, &r), expected);
    EXPECT_EQ(r, ResultType::eOk);
}

TEST_F(ItemTreeTest, RoundTripsMultiLevelTreeWithKeysAndRewritesSameBytes)
{
    auto tree = makeTree();
    const Bytes bytes = writeToBytes(*tree);

    ByteReader in(bytes);
    KeyedItem back;
    ReadContext ctx;
    EXPECT_EQ(back.read(in.stream(), ctx), ResultType::eOk);
    // The read must end exactly at the last byte, and the context must be back at depth 0 with no
    // current header, so that it can be used again.
    EXPECT_EQ(in.pos(), int64_t(bytes.size()));
    EXPECT_EQ(ctx.m_uDepth, 0u);
    EXPECT_EQ(ctx.m_pCurrentHeader, nullptr);
    expectSameTree(*tree, back);
    // Identities are taken from the stream and not drawn anew; otherwise the second writing would
    // differ.
    EXPECT_EQ(writeToBytes(back), bytes);
}

TEST_F(ItemTreeTest, CloneDrawsNewIdentityAndCopiesFlagsAndChildren)
{
    auto tree = makeTree();
    Item* a = tree->getChildItemAtPos(0);
    // The flag is set before cloning to show that the clone carries it over.
    a->setNotLoaded(true);
    std::unique_ptr<Item> copy = a->clone();
    EXPECT_FALSE(copy->getUuid() == a->getUuid());
    EXPECT_FALSE(copy->isLoaded());
    EXPECT_EQ(copy->getParent(), tree.get());  // parent link taken over, not entered there
    EXPECT_EQ(tree->getNumChildItems(), 2u);
    EXPECT_EQ(dynamic_cast<ValueItem&>(*copy).m_uValue, 0xA1u);
    ASSERT_EQ(copy->getNumChildItems(), 2u);
    // Entries stay in the order of insertion, not of key: 7 comes before 1 in the original and in
    // the clone.
    EXPECT_EQ(copy->getChildren().getEntryAtPos(0).m_uKey, 7u);
    EXPECT_EQ(copy->getChildren().getEntryAtPos(1).m_uKey, 1u);
    EXPECT_EQ(copy->getChildItemAtPos(0)->getParent(), copy.get());
    // New identities are drawn all the way down, not only for the cloned item itself.
    EXPECT_FALSE(copy->getChildItemAtPos(0)->getUuid() == a->getChildItemAtPos(0)->getUuid());
}

TEST_F(ItemTreeTest, AppendChildTakesFirstFreeKeyFromChildCount)
{
    struct Case {
        std::vector<uint32_t> keys;
        uint32_t expected;
    };
    // The search starts at the number of children and counts up. Keys 0, 1, 5 make three children,
    // and 3 is free. With 0, 3, 4 both 3 and 4 are taken, so 5 is used, although 1 and 2 are free:
    // gaps below the count are not filled.
    for (const Case& c : {Case{{0, 1, 5}, 3}, Case{{0, 3, 4}, 5}, Case{{}, 0}, Case{{1}, 2}}) {
        KeyedItem parent;
        for (uint32_t k : c.keys)
            ASSERT_TRUE(parent.insertChildItem(k, new Item));
        auto* child = new Item;
        ASSERT_TRUE(parent.appendChildItem(child));
        // A new entry goes to the end, so its position equals the former number of children.
        EXPECT_EQ(parent.getChildren().getEntryAtPos(uint32_t(c.keys.size())).m_uKey, c.expected);
        EXPECT_EQ(child->getParent(), &parent);
    }
}

TEST_F(ItemTreeTest, AppendRefusesNullOwnedAndCyclicChildren)
{
    KeyedItem root;
    auto* child = new KeyedItem;
    ASSERT_TRUE(root.appendChildItem(child));
    EXPECT_FALSE(root.appendChildItem(nullptr));
    EXPECT_FALSE(root.appendChildItem(child));   // has a parent already
    EXPECT_FALSE(child->appendChildItem(&root));  // its own ancestor
    EXPECT_FALSE(root.appendChildItem(&root));
    // A refused append changes nothing: the child that was there stays, and the item passed in is
    // not taken over.
    EXPECT_EQ(root.getNumChildItems(), 1u);
}

TEST_F(ItemTreeTest, ReparentKeepsKeyOrFailsDetachedWhenTaken)
{
    KeyedItem from, free, taken;
    auto* child = new KeyedItem;
    ASSERT_TRUE(from.insertChildItem(2, child));
    ASSERT_TRUE(taken.insertChildItem(2, new Item));

    // The key travels with the child: 2 under the old parent is 2 under the new one.
    EXPECT_TRUE(Item::reparent(child, &free));
    EXPECT_EQ(from.getNumChildItems(), 0u);
    EXPECT_EQ(free.getChildren().getEntryAtPos(0).m_uKey, 2u);
    EXPECT_EQ(child->getParent(), &free);

    // The child leaves its old parent before the new one turns out to have key 2 taken. The
    // refusal therefore leaves it without a parent, and it would be lost if the caller did not
    // pick it up.
    EXPECT_FALSE(Item::reparent(child, &taken));
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(free.getNumChildItems(), 0u);
    std::unique_ptr<Item> owned(child);  // detached: the caller owns it

    // A detached item without key is appended under a new one; a cycle is refused untouched.
    EXPECT_TRUE(Item::reparent(owned.release(), &free));
    auto* grandChild = new KeyedItem;
    ASSERT_TRUE(child->appendChildItem(grandChild));
    // This refusal differs from the one above: the cycle is found before anything is detached, so
    // the child stays where it was. After a false answer, the parent link tells whether the caller
    // now owns the child.
    EXPECT_FALSE(Item::reparent(child, grandChild));
    EXPECT_EQ(child->getParent(), &free);
}

// ---- result codes -----------------------------------------------------------------------------

TEST_F(ItemTreeTest, WrongMagicAnswersFourAndLeavesItemUntouched)
{
    Bytes bytes = writeToBytes(*makeTree());
    // The magic lies at bytes 12 to 15 of the header; changing its first letter is enough.
    bytes[12] = 'x';
    KeyedItem target;
    const ItemUuid before = target.getUuid();
    auto* kept = new KeyedItem;
    ASSERT_TRUE(target.insertChildItem(9, kept));
    ByteReader in(bytes);
    ReadContext ctx;
    EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eBadMagic);
    EXPECT_TRUE(target.getUuid() == before);
    EXPECT_EQ(target.getChildItemAtPos(0), kept);
    // Reading stops right behind the magic, before identity or children are touched, which is why
    // the target keeps both.
    EXPECT_EQ(in.pos(), 16);
}

TEST_F(ItemTreeTest, ChildrenBlockWithFormatWordOtherThanOneAnswersSix)
{
    for (uint32_t word : {0u, 2u}) {
        Bytes bytes = writeToBytes(*makeTree());
        // The children block follows the 40-byte header and the 24-byte Item frame of the top
        // item, so its format word is at offset 64. One value below and one above the accepted 1
        // are tried.
        putU32At(bytes, 40 + 24, word);
        KeyedItem target;
        ByteReader in(bytes);
        ReadContext ctx;
        EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eBadFormatVersion);
        EXPECT_EQ(target.getNumChildItems(), 0u);
    }
}

TEST_F(ItemTreeTest, ItemFrameDataVersionOtherThanOneAnswersSix)
{
    Bytes bytes = writeToBytes(Item());
    // The data version follows the 20-byte frame head, at offset 60.
    putU32At(bytes, 40 + 20, 2);
    KeyedItem target;
    ByteReader in(bytes);
    ReadContext ctx;
    EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eBadFormatVersion);
}

TEST_F(ItemTreeTest, UnknownChildClassAnswersElevenWithoutGenericItem)
{
    Bytes bytes = writeToBytes(*makeTree());
    // The first entry begins at 72; its key and domain take 8 bytes, which puts the item id at 80.
    putU32At(bytes, 40 + 24 + 8 + 8, 200);  // the first child's item id in its entry
    KeyedItem target;
    ByteReader in(bytes);
    ReadContext ctx;
    EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eCannotCreateItem);
    EXPECT_EQ(target.getNumChildItems(), 0u);
    // The factory is asked for a generic item once, after it could not create the class named in
    // the entry; only when that fails too does the read give up.
    EXPECT_EQ(m_factory.m_iGenericCalls, 1);
    // The look-ahead saw the child's frames: its own class, then Item.
    ASSERT_EQ(m_factory.m_lastFrames.size(), 2u);
    EXPECT_EQ(m_factory.m_lastFrames[0].m_uItemID, 101u);
    // The 52 bytes are the outer frame of a ValueItem and include the nested Item frame. The
    // frames are listed from the most derived class down to Item.
    EXPECT_EQ(m_factory.m_lastFrames[0].m_uFrameSize, 52u);
    EXPECT_EQ(m_factory.m_lastFrames[1].m_uItemID, 1u);
    EXPECT_EQ(m_factory.m_lastFrames[1].m_uDomainID, kDomainZTSD);
}

TEST_F(ItemTreeTest, UnknownChildClassIsReadAsGenericItemWhenFactoryGivesOne)
{
    m_factory.m_bMakeGeneric = true;
    KeyedItem root;
    ASSERT_TRUE(root.appendChildItem(new KeyedItem));
    Bytes bytes = writeToBytes(root);
    putU32At(bytes, 40 + 24 + 8 + 8, 200);
    // The child starts at 84 and its first frame at 124, behind its own 40-byte header; the
    // frame's size and domain take 12 bytes, so the class id is at 136.
    putU32At(bytes, 40 + 24 + 8 + 12 + 40 + 12, 200);  // the child's own frame names the class too
    KeyedItem target;
    ByteReader in(bytes);
    ReadContext ctx;
    EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eOk);
    EXPECT_EQ(target.getNumChildItems(), 1u);
    EXPECT_EQ(in.pos(), int64_t(bytes.size()));
}

TEST_F(ItemTreeTest, NoCurrentFactoryAnswersEleven)
{
    const Bytes bytes = writeToBytes(*makeTree());
    // The top item is made by the caller and needs no factory. The first child does, so the read
    // fails there.
    ItemFactory::setInstance(nullptr);
    KeyedItem target;
    ByteReader in(bytes);
    ReadContext ctx;
    EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eCannotCreateItem);
}

TEST_F(ItemTreeTest, DuplicateKeyKeepsFirstChildAndReadsPastBoth)
{
    KeyedItem root;
    auto* first = new ValueItem(1);
    auto* second = new ValueItem(2);
    ASSERT_TRUE(root.insertChildItem(4, first));
    ASSERT_TRUE(root.insertChildItem(5, second));
    Bytes bytes = writeToBytes(root);
    // The first child is a ValueItem of 100 bytes behind its 12-byte entry, so the second entry
    // begins at 72 + 12 + 100 = 184, with its key in front.
    putU32At(bytes, 40 + 24 + 8 + 12 + 100, 4);  // the second entry's key
    KeyedItem target;
    ByteReader in(bytes);
    ReadContext ctx;
    // A repeated key is not an error. The second child is still consumed from the stream, then
    // dropped, so whatever follows it is read from the right place.
    EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eOk);
    ASSERT_EQ(target.getNumChildItems(), 1u);
    EXPECT_EQ(target.getChildren().getEntryAtPos(0).m_uKey, 4u);
    EXPECT_EQ(dynamic_cast<ValueItem*>(target.getChildItemAtPos(0))->m_uValue, 1u);
    EXPECT_EQ(in.pos(), int64_t(bytes.size()));
}

TEST_F(ItemTreeTest, MaximumDepthSkipsChildrenByItemSizeAndAnswersOne)
{
    const Bytes bytes = writeToBytes(*makeTree());
    {
        KeyedItem target;
        ByteReader in(bytes);
        ReadContext ctx;
        // The top item counts as level 1, so with a maximum of 1 its children are passed over by
        // size. The result is a success code of its own, and the position still ends behind the
        // whole item.
        ctx.m_uMaxDepth = 1;
        EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eOkDepthLimit);
        EXPECT_EQ(target.getNumChildItems(), 0u);
        EXPECT_EQ(in.pos(), int64_t(bytes.size()));
        EXPECT_EQ(ctx.m_uDepth, 0u);
    }
    {
        KeyedItem target;
        ByteReader in(bytes);
        ReadContext ctx;
        ctx.m_uMaxDepth = 2;
        // The grandchildren are skipped here, yet the top answers plain eOk: a limit reached
        // further down is not handed up to the caller.
        EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eOk);
        ASSERT_EQ(target.getNumChildItems(), 2u);
        EXPECT_EQ(target.getChildItemAtPos(0)->getNumChildItems(), 0u);
        EXPECT_EQ(dynamic_cast<ValueItem*>(target.getChildItemAtPos(0))->m_uValue, 0xA1u);
        EXPECT_EQ(in.pos(), int64_t(bytes.size()));
    }
}

TEST_F(ItemTreeTest, NotLoadedItemWritesOnlyItsHeaderAndAnswersTwelve)
{
    Item item;
    item.setNotLoaded(true);
    ResultType r;
    const Bytes bytes = writeToBytes(item, &r);
    EXPECT_EQ(r, ResultType::eNotLoaded);
    ASSERT_EQ(bytes.size(), 40u);
    // The size field agrees with the 40 bytes really written, so the output is a header without
    // frame or children block.
    EXPECT_EQ(readU64At(bytes, 0), 40u);
}

TEST_F(ItemTreeTest, FailedWritesRestoreDepthAndReportFailure)
{
    // A not-loaded grandchild fails the whole write with 12.
    auto tree = makeTree();
    // The item marked here sits at level 3, so the failure has to pass through two outer writes,
    // each of which must give its depth back.
    tree->getChildItemAtPos(0)->getChildItemAtPos(0)->setNotLoaded(true);
    WriteContext ctx;
    ResultType r;
    writeToBytes(*tree, &r, &ctx);
    EXPECT_EQ(r, ResultType::eNotLoaded);
    EXPECT_EQ(ctx.m_uDepth, 0u);

    // A storage that cannot take the bytes is a failure, not a success.
    uint8_t small[100];
    ZT::GP::MemoryStorage storage;
    storage.init(ZT::GP::IStorage::eWrite, small, sizeof small);
    ZT::GP::Stream out(&storage);
    WriteContext ctx2;
    EXPECT_EQ(makeTree()->write(out, ctx2), ResultType::eFailed);
    EXPECT_EQ(ctx2.m_uDepth, 0u);
}

// ---- damaged and hostile input ----------------------------------------------------------------

struct DamageCase {
    const char* name;
    // Some of the lambdas capture an offset and others capture nothing, so they differ in type;
    // std::function lets them share one table.
    std::function<void(Bytes&)> damage;
    uint32_t expected;
};

TEST_F(ItemTreeTest, DamagedSizesAndCountsFailWithEightAndNoChildren)
{
    const Bytes good = writeToBytes(*makeTree());
    // This is offset 84, where the first child's header begins with its 8-byte size.
    const size_t firstChild = 40 + 24 + 8 + 12;
    const std::vector<DamageCase> cases = {
        {"truncated", [](Bytes& b) { b.resize(b.size() - 1); }, 8},
        {"item size beyond the stream", [](Bytes& b) { putU64At(b, 0, readU64At(b, 0) + 1); }, 8},
        {"item size smaller than an item", [](Bytes& b) { putU64At(b, 0, 40); }, 8},
        {"huge item size", [](Bytes& b) { putU64At(b, 0, ~0ull); }, 8},
        {"child size beyond its parent", [&](Bytes& b) { putU64At(b, firstChild, readU64At(b, 0)); }, 8},
        {"frame smaller than its head", [](Bytes& b) { putU64At(b, 40, 8); }, 8},
        {"frame beyond the item", [](Bytes& b) { putU64At(b, 40, 1u << 20); }, 8},
        {"count that cannot fit", [](Bytes& b) { putU32At(b, 40 + 24 + 4, 0xFFFFFFFF); }, 8},
        {"count one too many", [](Bytes& b) { putU32At(b, 40 + 24 + 4, 3); }, 8},
        {"empty stream", [](Bytes& b) { b.clear(); }, 4},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case damages a fresh copy, so the changes do not add up.
        Bytes bytes = good;
        c.damage(bytes);
        KeyedItem target;
        ByteReader in(bytes);
        ReadContext ctx;
        // An empty stream answers 4 and not 8, since no magic can be matched. The other cases pass
        // the magic and fail on a size or count that contradicts the bytes present.
        EXPECT_EQ(target.read(in.stream(), ctx).getCode(), c.expected);
        // A failed read keeps no partial result. With a count of 3, both real children are intact,
        // and still neither remains.
        EXPECT_EQ(target.getNumChildItems(), 0u);
        EXPECT_EQ(ctx.m_uDepth, 0u);
    }
}

TEST_F(ItemTreeTest, DeferredFrameSmallerThanItsHeadFailsWithEight)
{
    Bytes bytes = writeToBytes(*makeTree());
    // A frame head takes 20 bytes, so a frame claiming 12 could not even contain its own head.
    putU64At(bytes, 40, 12);
    KeyedItem target;
    ByteReader in(bytes);
    ReadContext ctx;
    ctx.m_uFilterMode = ReadContext::eDeferUnlisted;
    EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eFailed);
    // Deferring a frame must not bypass the size check: the bad frame is refused and leaves no
    // entry in the map to be read later.
    EXPECT_TRUE(ctx.m_pItemStreamInfoMap->empty());
}

// A chain of n items, each the only child (key 0) of the one above.
Bytes makeChainBytes(uint32_t n)
{
    // The chain is built from the inside out, because each outer size includes everything below
    // it. The innermost item takes 72 bytes and each level around it adds 84, so three items make
    // 240. n must be at least 1; with 0 the loop's start would wrap around to a huge level.
    Bytes inner = ByteBuilder().header(72, n).itemFrame().u32(1).u32(0).get();
    for (uint32_t level = n - 1; level >= 1; --level) {
        ByteBuilder b;
        // The block holds format word 1, count 1, then the entry with key 0, domain and item id 1.
        // The level is the first word of the identity, so the top item gets 1.
        b.header(40 + 24 + 8 + 12 + inner.size(), level).itemFrame().u32(1).u32(1).u32(0).text("DSTZ").u32(1).bytes(inner);
        inner = b.get();
    }
    return inner;
}

TEST_F(ItemTreeTest, DepthIsBoundedWhateverMaximumTheCallerAsks)
{
    {
        const Bytes bytes = makeChainBytes(kMaxLevelsBelowTop + 1);  // top and 256 below
        KeyedItem target;
        ByteReader in(bytes);
        ReadContext ctx;
        EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eOk);
        // A tree at exactly the limit can also be written, so reading and writing agree on where
        // the bound lies.
        EXPECT_EQ(writeToBytes(target), bytes);
    }
    {
        const Bytes bytes = makeChainBytes(kMaxLevelsBelowTop + 2);
        KeyedItem target;
        ByteReader in(bytes);
        ReadContext ctx;
        // Going past the fixed bound is a failure, unlike reaching m_uMaxDepth, which skips the
        // children and counts as success.
        EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eFailed);
        EXPECT_EQ(target.getNumChildItems(), 0u);
        EXPECT_EQ(ctx.m_uDepth, 0u);
    }
    {
        // Built in memory: refused on writing too, so no file is made that cannot be read.
        KeyedItem root;
        Item* last = &root;
        // The loop adds 257 items below the root, one more than is allowed.
        for (uint32_t i = 0; i < kMaxLevelsBelowTop + 1; ++i) {
            auto* next = new KeyedItem;
            ASSERT_TRUE(last->appendChildItem(next));
            last = next;
        }
        WriteContext ctx;
        ResultType r;
        writeToBytes(root, &r, &ctx);
        EXPECT_EQ(r, ResultType::eFailed);
        EXPECT_EQ(ctx.m_uDepth, 0u);
    }
}

// ---- notifications and exceptions -------------------------------------------------------------

class CountingReadListener : public ReadContextListener, public ReadItemListener {
public:
    void onItemReadInitiated(Item&, ReadContext&) override { ++m_iItemInit; maybeThrow(); }
    void onChildrenReadInitiated(Item&, ReadContext&) override { ++m_iChildInit; }
    void onChildrenReadCompleted(Item&, ReadContext&) override { ++m_iChildDone; }
    void onItemReadCompleted(Item&, ReadContext& ctx) override
    {
        ++m_iItemDone;
        // Children complete before their parent, so the sizes are collected from the innermost
        // items outwards.
        if (ctx.m_pCurrentHeader != nullptr)
            m_aSizes.push_back(ctx.m_pCurrentHeader->m_uItemSize);
    }
    bool takesChunkPayload() override { return false; }
    bool readChunkPayload(ZT::GP::Stream&, uint64_t) override { return false; }
    void onItemReadInitiated(Item&) override { ++m_iPlainCalls; }
    void onChildrenReadInitiated(Item&) override { ++m_iPlainCalls; }
    void onChildrenReadCompleted(Item&) override { ++m_iPlainCalls; }
    void onItemReadCompleted(Item&) override { ++m_iPlainCalls; }

    void maybeThrow()
    {
        // The counter is raised before this check, so 1 throws at the top item and 6 at the last
        // one read. With 0 nothing is thrown.
        if (m_iThrowAt > 0 && m_iItemInit == m_iThrowAt)
            throw std::bad_alloc();
    }

    int m_iItemInit = 0, m_iChildInit = 0, m_iChildDone = 0, m_iItemDone = 0, m_iPlainCalls = 0;
    int m_iThrowAt = 0;
    std::vector<uint64_t> m_aSizes;
};

TEST_F(ItemTreeTest, ReadRunsEveryNotificationOncePerItemWithItsHeader)
{
    const Bytes bytes = writeToBytes(*makeTree());  // six items
    KeyedItem target;
    ByteReader in(bytes);
    ReadContext ctx;
    CountingReadListener listener;
    ctx.m_pContextListener = &listener;
    ctx.m_pItemListener = &listener;
    ASSERT_EQ(target.read(in.stream(), ctx), ResultType::eOk);
    EXPECT_EQ(listener.m_iItemInit, 6);
    EXPECT_EQ(listener.m_iItemDone, 6);
    EXPECT_EQ(listener.m_iChildInit, 6);
    EXPECT_EQ(listener.m_iChildDone, 6);
    // Six items with four stages each make 24 calls.
    EXPECT_EQ(listener.m_iPlainCalls, 24);
    // The top item completes last, seeing its own header.
    ASSERT_FALSE(listener.m_aSizes.empty());
    // The header of the top item must be current again after its children have replaced it with
    // theirs; otherwise the last size would be that of a child.
    EXPECT_EQ(listener.m_aSizes.back(), bytes.size());
}

TEST_F(ItemTreeTest, ExceptionInsideReadBecomesFailureAndNothingLeaks)
{
    const Bytes bytes = writeToBytes(*makeTree());
    // Items are read depth first, so each round fails at another place in the tree. At 6 the whole
    // first branch has already been read, and it must be dropped all the same.
    for (int at = 1; at <= 6; ++at) {
        KeyedItem target;
        ByteReader in(bytes);
        ReadContext ctx;
        CountingReadListener listener;
        listener.m_iThrowAt = at;
        ctx.m_pContextListener = &listener;
        EXPECT_EQ(target.read(in.stream(), ctx), ResultType::eFailed);
        EXPECT_EQ(ctx.m_uDepth, 0u);
        // The pointer must be cleared during unwinding too, or the context would keep referring to
        // the header of a read that has ended.
        EXPECT_EQ(ctx.m_pCurrentHeader, nullptr);
        EXPECT_EQ(target.getNumChildItems(), 0u);
    }
}

class ThrowingWriteListener : public WriteItemListener {
public:
    void onItemWriteInitiated(const Item&) override
    {
        // Writing goes depth first, so the third call is for the grandchild with key 7. The
        // exception thus starts three levels deep and has to unwind the depth of each.
        if (++m_iCalls == 3)
            throw std::runtime_error("listener failed");
    }
    void onChildrenWriteInitiated(const Item&) override {}
    void onChildrenWriteCompleted(const Item&) override {}
    void onItemWriteCompleted(const Item&) override {}
    int m_iCalls = 0;
};

TEST_F(ItemTreeTest, ExceptionInsideWriteBecomesFailureWithDepthRestored)
{
    ThrowingWriteListener listener;
    WriteContext ctx;
    ctx.m_pItemListener = &listener;
    ResultType r;
    writeToBytes(*makeTree(), &r, &ctx);
    // The exception ends inside the write, and the caller sees only the result code.
    EXPECT_EQ(r, ResultType::eFailed);
    EXPECT_EQ(ctx.m_uDepth, 0u);
}

// Code 1 is the depth limit, so a plain truth test cannot tell a complete tree from a cut one; a
// caller who needs all children has to compare with eOk.
TEST_F(ItemTreeTest, ResultTypeCountsCodesBelowTwoAsSuccess)
{
    EXPECT_TRUE(ResultType(0));
    EXPECT_TRUE(ResultType(1));
    for (uint32_t code : {2u, 4u, 6u, 8u, 9u, 11u, 12u, 13u, 14u, 15u})
        EXPECT_FALSE(ResultType(code)) << code;
}

}  // namespace
}  // namespace ZT::SOUND::TEST
