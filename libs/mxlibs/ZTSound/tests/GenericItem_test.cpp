// Items of classes this build does not know: the factory's choice of a known class, and the
// generic item that carries the unknown frames through a read and a write.
#include <gtest/gtest.h>

#include "Bank_SOUND.h"
#include "BinaryChunkItem_SOUND.h"
#include "GenericItem_SOUND.h"
#include "Module_SOUND.h"
#include "PictureItem_SOUND.h"
#include "Preset_SOUND.h"
#include "RepositoryTestSupport.h"
#include "Repository_SOUND.h"
#include "ResourceItems_SOUND.h"
#include "SubtreeItem_SOUND.h"

namespace ZT::SOUND::TEST {
namespace {

// Builds item bytes by hand around classes the factory cannot create and checks that they survive
// a read and a write. A frame is a 20-byte head, the nested frame of the base class, then the
// class's own bytes, so unknown outer classes wrap a known one. The factory picks the known class
// from the frame chain, GenericItem reads that class's frame normally and keeps the bytes behind
// it as a tail block, and writing puts the outer heads and the tail back around it. parentWith()
// wraps such frames in a parent and onlyChild() fetches the result by its key.
class GenericItemTest : public RepositoryTest {
protected:
    // A parent Item whose children block holds one child of class `itemID` under key 5; the
    // child's class frames are `frames`, followed by an empty children block.
    static Bytes parentWith(uint32_t domainID, uint32_t itemID, const Bytes& frames)
    {
        // An item is a 40-byte header, its class frames and a children block, which takes 8 bytes
        // for version and count when it is empty.
        const uint64_t childSize = 40 + frames.size() + 8;
        ByteBuilder b;
        // The parent adds its header (40), Item's frame (24), the children block's head (8) and
        // one entry of key, domain and item id (12). With 124 bytes of frames the child takes 172
        // bytes and the parent 256.
        b.header(40 + 24 + 8 + 12 + childSize, 1).itemFrame().u32(1).u32(1);
        b.u32(5).u32(domainID).u32(itemID);
        b.header(childSize, 2, 50).bytes(frames).u32(1).u32(0);
        return b.get();
    }
    static Item* onlyChild(Item& parent) { return parent.getChildren().findItem(5); }

    // The frames of a bank named `name` as Bank writes them.
    static Bytes bankFrame(const char* name)
    {
        Bank bank;
        bank.setName(name);
        return frameOf(writeToBytes(bank));
    }
};

// The example of an item of class 201, derived from 200, derived from Bank.
Bytes exampleFrames(const Bytes& bank)
{
    ByteBuilder b;
    // A frame's size covers its own head and everything nested in it. With a 64-byte bank frame
    // this is 20 + 20 + 64 + 12 + 8 = 124, and the next one is 20 + 64 + 12 = 96.
    b.u64(20 + 20 + bank.size() + 12 + 8).text("DSTZ").u32(201).u32(1);
    b.u64(20 + bank.size() + 12).text("DSTZ").u32(200).u32(1);
    b.bytes(bank);
    b.u32(1).u32(0xAAAA0001).u32(0xAAAA0002);  // own bytes of 200
    b.u32(1).u32(0xBBBB0001);                  // own bytes of 201
    return b.get();
}

TEST_F(GenericItemTest, UnknownClassIsReadAndWrittenBackByteIdentical)
{
    const Bytes bank = bankFrame("Strngs");
    ASSERT_EQ(bank.size(), 64u);
    const Bytes frames = exampleFrames(bank);
    ASSERT_EQ(readU64At(frames, 0), 124u);
    ASSERT_EQ(readU64At(frames, 20), 96u);
    const Bytes input = parentWith(kDomainZTSD, 201, frames);

    Item parent;
    ASSERT_EQ(readInto(parent, input), ResultType::eOk);
    Item* child = onlyChild(parent);
    ASSERT_NE(child, nullptr);
    // Bank is the known class in this chain, so the child is a real Bank whose name can be read
    // and changed, although its id stays 201.
    auto* generic = dynamic_cast<GenericItem<Bank>*>(child);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(child->getItemID(), 201u);
    EXPECT_EQ(child->getDomainID(), kDomainZTSD);
    EXPECT_EQ(child->getItemName(), "GenericBank");
    // The tail holds the 12 bytes of class 200 and the 8 of class 201.
    EXPECT_EQ(prop(*child, "generic-item-size"), "20");
    EXPECT_EQ(prop(*child, "bankname"), "Strngs");
    EXPECT_EQ(writeToBytes(parent), input);

    // The children block written back names the unknown class, so it reads the same again.
    Item again;
    ASSERT_EQ(readInto(again, writeToBytes(parent)), ResultType::eOk);
    EXPECT_EQ(onlyChild(again)->getItemID(), 201u);
    EXPECT_EQ(writeToBytes(again), input);
}

TEST_F(GenericItemTest, OuterFrameSizesFollowTheKnownFrame)
{
    const Bytes input = parentWith(kDomainZTSD, 201, exampleFrames(bankFrame("Strngs")));
    // A character takes two bytes, so going from the six of "Strngs" to the seven of "Strings"
    // grows both outer frames by 2, from 124 to 126 and from 96 to 98. The sizes must be worked
    // out again on each write, since those from the read no longer fit.
    for (const auto& [name, outer, inner] : {std::tuple{"Strings", 126u, 98u}, std::tuple{"StrngsXX", 128u, 100u},
                                             std::tuple{"Strn", 120u, 92u}}) {
        SCOPED_TRACE(name);
        Item parent;
        ASSERT_EQ(readInto(parent, input), ResultType::eOk);
        auto* generic = dynamic_cast<GenericItem<Bank>*>(onlyChild(parent));
        ASSERT_NE(generic, nullptr);
        generic->setName(name);
        const Bytes out = writeToBytes(*generic);
        // The outer frame starts right behind the 40-byte header, and the inner one 20 bytes
        // later, behind the outer head.
        EXPECT_EQ(readU64At(out, 40), outer);
        EXPECT_EQ(readU64At(out, 60), inner);
        // The kept bytes follow the known frame, 200's first.
        const size_t tailAt = 40 + 40 + size_t(inner) - 20 - 12;
        // For "Strings" the bank frame is 98 - 20 - 12 = 66 bytes, so the tail starts at 40 + 40 +
        // 66 = 146. In the input the same 20 bytes lie just before the 8-byte empty children
        // block.
        EXPECT_EQ(Bytes(out.begin() + long(tailAt), out.begin() + long(tailAt) + 20),
                  Bytes(input.end() - 8 - 20, input.end() - 8));
    }
}

TEST_F(GenericItemTest, IdentityAnswersOwnClassAndTheKnownChainOnly)
{
    Item parent;
    ASSERT_EQ(readInto(parent, parentWith(kDomainZTSD, 201, exampleFrames(bankFrame("Strngs")))), ResultType::eOk);
    const Item* child = onlyChild(parent);
    EXPECT_TRUE(child->isDerivedFrom(201, kDomainZTSD));
    // Class 200 exists only as a kept frame between the item's own class and Bank, so the item
    // does not answer to it.
    EXPECT_FALSE(child->isDerivedFrom(200, kDomainZTSD));
    EXPECT_TRUE(child->isDerivedFrom(eItemIDBank, kDomainZTSD));
    EXPECT_TRUE(child->isDerivedFrom(eItemIDItem, kDomainZTSD));
    EXPECT_FALSE(child->isDerivedFrom(201, fourCC("ABCD")));

    std::unique_ptr<Item> copy = child->clone();
    EXPECT_EQ(copy->getItemID(), 201u);
    // Only the frames are compared, because the copy has a uuid of its own and whole items would
    // differ in their headers.
    EXPECT_EQ(frameOf(writeToBytes(*copy)), frameOf(writeToBytes(*child)));
    EXPECT_FALSE(copy->getUuid() == child->getUuid());
}

TEST_F(GenericItemTest, ClassDerivedOnlyFromItemKeepsEverythingButItemsFrame)
{
    ByteBuilder frames;
    // Class 300 wraps Item's frame directly: 20 + 24 + 12 = 56 bytes, of which the last 12 become
    // the tail.
    frames.u64(20 + 24 + 12).text("DSTZ").u32(300).u32(1).itemFrame().u32(1).u32(0x11).u32(0x22);
    const Bytes input = parentWith(kDomainZTSD, 300, frames.get());
    Item parent;
    ASSERT_EQ(readInto(parent, input), ResultType::eOk);
    Item* child = onlyChild(parent);
    ASSERT_NE(dynamic_cast<GenericItem<Item>*>(child), nullptr);
    EXPECT_EQ(child->getItemName(), "GenericItem");
    EXPECT_EQ(prop(*child, "generic-item-size"), "12");
    EXPECT_EQ(writeToBytes(parent), input);
}

TEST_F(GenericItemTest, FrameOfAnotherDomainWithTheKnownIdIsKeptAsAnOuterFrame)
{
    const Bytes bank = bankFrame("Keys");
    ByteBuilder frames;
    frames.u64(20 + 20 + bank.size() + 4 + 4).text("DSTZ").u32(300).u32(1);
    // This frame has Bank's id but another domain. A search by id alone would stop here and take
    // it for Bank's frame, when the real one is nested one level deeper.
    frames.u64(20 + bank.size() + 4).text("DCBA").u32(eItemIDBank).u32(1);
    frames.bytes(bank).u32(0x55).u32(0x66);
    const Bytes input = parentWith(kDomainZTSD, 300, frames.get());
    Item parent;
    ASSERT_EQ(readInto(parent, input), ResultType::eOk);
    auto* generic = dynamic_cast<GenericItem<Bank>*>(onlyChild(parent));
    ASSERT_NE(generic, nullptr);
    // The 4 bytes behind the real bank frame belong to the foreign frame and the last 4 to class
    // 300, and both end up in the tail.
    EXPECT_EQ(generic->getTailBlock().size(), 8u);
    EXPECT_EQ(writeToBytes(parent), input);
}

TEST_F(GenericItemTest, ClassDerivedFromPictureIsHeldOnBinaryChunkWithPictureFieldsKept)
{
    PictureItem picture;
    const Bytes pictureFrame = frameOf(writeToBytes(picture));
    ByteBuilder frames;
    frames.u64(20 + pictureFrame.size() + 8).text("DSTZ").u32(250).u32(1).bytes(pictureFrame).u32(1).u32(9);
    const Bytes input = parentWith(kDomainZTSD, 250, frames.get());
    Item parent;
    ASSERT_EQ(readInto(parent, input), ResultType::eOk);
    Item* child = onlyChild(parent);
    // The factory settles on the base class BinaryChunkItem, so the picture's frame counts as an
    // outer one. Its fields are kept as raw bytes together with the 8 of class 250, which is why
    // the item does not claim to be a picture.
    ASSERT_NE(dynamic_cast<GenericItem<BinaryChunkItem>*>(child), nullptr);
    EXPECT_EQ(child->getItemName(), "GenericBinaryChunkItem");
    EXPECT_TRUE(child->isDerivedFrom(eItemIDBinaryChunkItem, kDomainZTSD));
    EXPECT_FALSE(child->isDerivedFrom(eItemIDPictureItem, kDomainZTSD));
    EXPECT_EQ(writeToBytes(parent), input);
}

TEST_F(GenericItemTest, OwnClassEqualToTheKnownOneKeepsNothing)
{
    const Bytes bank = bankFrame("Pads");
    ItemFrameStack frames;
    // The frames are listed from the outermost inwards. Here the known class is itself the
    // outermost, so nothing wraps it and there is no tail to keep.
    frames.push_back({bank.size(), kDomainZTSD, eItemIDBank, 1});
    frames.push_back({24, kDomainZTSD, eItemIDItem, 1});
    GenericItem<Bank> generic(frames);
    ByteBuilder item;
    item.header(40 + bank.size() + 8, 3).bytes(bank).u32(1).u32(0);
    ASSERT_EQ(readInto(generic, item.get()), ResultType::eOk);
    EXPECT_EQ(prop(generic, "generic-item-size"), "0");
    EXPECT_EQ(generic.getItemID(), eItemIDBank);
    EXPECT_EQ(writeToBytes(generic), item.get());
}

TEST_F(GenericItemTest, ChainsThatDoNotNestOrLackTheKnownFrameFail)
{
    ItemFrameStack tight;
    // A head and Item's frame need 20 + 24 = 44 bytes, more than the 30 given here.
    tight.push_back({30, kDomainZTSD, 300, 1});  // cannot hold its head and Item's frame
    tight.push_back({24, kDomainZTSD, eItemIDItem, 1});
    GenericItem<Item> a(tight);
    ByteBuilder item;
    // The bytes agree with the stated size, a 20-byte head and 10 more, so the read has to fail
    // because the chain does not nest and not because data runs out.
    item.header(40 + 30 + 8, 3).u64(30).text("DSTZ").u32(300).u32(1).bytes(Bytes(10, 0)).u32(1).u32(0);
    EXPECT_EQ(readInto(a, item.get()), ResultType::eFailed);
    ResultType r;
    EXPECT_EQ(writeToBytes(a, &r).size(), 40u);  // the header alone: no frame is written
    EXPECT_EQ(r, ResultType::eFailed);

    ItemFrameStack foreign;
    // No frame in this chain is Item's own, so there is no place where the known frame could be
    // written.
    foreign.push_back({52, fourCC("ABCD"), 300, 1});
    GenericItem<Item> b(foreign);
    writeToBytes(b, &r);
    EXPECT_EQ(r, ResultType::eFailed);
}

TEST_F(GenericItemTest, SecondReadLeavesOnlyTheLastTailBlock)
{
    const Bytes input = parentWith(kDomainZTSD, 201, exampleFrames(bankFrame("Strngs")));
    Item parent;
    ASSERT_EQ(readInto(parent, input), ResultType::eOk);
    auto* generic = dynamic_cast<GenericItem<Bank>*>(onlyChild(parent));
    ASSERT_NE(generic, nullptr);
    // Skipping the parent's header, frame, children head and entry leaves the child's own bytes,
    // which can be read straight into the existing item.
    Bytes childBytes(input.begin() + 40 + 24 + 8 + 12, input.end());
    // This replaces the last word of class 201, which lies just before the empty children block.
    putU32At(childBytes, childBytes.size() - 8 - 4, 0xCCCC0001);
    ASSERT_EQ(readInto(*generic, childBytes), ResultType::eOk);
    // A read that appended to the old tail would give 40 bytes here.
    ASSERT_EQ(generic->getTailBlock().size(), 20u);
    // The changed word fills bytes 16 to 19 in little-endian order, so its low byte comes first
    // and its high byte, 0xBB before, comes last.
    EXPECT_EQ(generic->getTailBlock()[16], 0x01);
    EXPECT_EQ(generic->getTailBlock()[19], 0xCC);
}

// The factory's choice, per frame chain.
TEST_F(GenericItemTest, FactoryPicksTheFirstClassOfItsOrderFoundAnywhereInTheChain)
{
    RepositoryFactory& factory = *RepositoryFactory::getInstance();
    const uint32_t Z = kDomainZTSD;
    const uint32_t X = fourCC("ABCD");
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> chain;  // (domain, item id), outermost first
        const char* name;
    };
    // The factory's own order decides, not the position in the chain: 101 wins over 106 and so
    // does 118, while 106 alone gives GenericModule. Ids from another domain do not count, and a
    // chain without a usable class, even an empty one, falls back to GenericItem.
    const Case cases[] = {
        {{{Z, 200}, {Z, 114}, {Z, 104}, {Z, 1}}, "GenericBinaryChunkItem"},
        {{{Z, 200}, {Z, 1}}, "GenericItem"},
        {{{Z, 200}, {Z, 122}, {Z, 106}, {Z, 1}}, "GenericModule"},
        {{{X, 200}, {X, 101}, {X, 1}}, "GenericItem"},
        {{}, "GenericItem"},
        {{{Z, 200}, {Z, 116}, {Z, 115}, {Z, 1}}, "GenericSubtreeItem"},
        {{{Z, 200}, {Z, 117}, {Z, 115}, {Z, 1}}, "GenericSubtreeItem"},
        {{{Z, 300}, {Z, 200}, {Z, 101}, {Z, 106}, {Z, 1}}, "GenericPreset"},
        {{{Z, 200}, {Z, 123}, {Z, 1}}, "GenericModuleBank"},
        {{{Z, 200}, {Z, 118}, {Z, 106}, {Z, 1}}, "GenericRepositoryRoot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every frame gets the size 100, which could not nest, so the choice rests on domain and
        // id alone.
        ItemFrameStack frames;
        for (const auto& [domain, id] : c.chain)
            frames.push_back({100, domain, id, 1});
        std::unique_ptr<Item> item = factory.createGenericItem(frames);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getItemName(), c.name);
    }
}

TEST_F(GenericItemTest, EntryNamingAnotherClassThanTheOutermostFrameIsRefused)
{
    // A generic item writes back its frame's class, so the entry must name that class.
    const Bytes frames = exampleFrames(bankFrame("Strngs"));
    // The frames are the same each time and name class 201 of the ZTSD domain, so an entry that
    // differs in either the id or the domain must be refused.
    for (const auto& [domainID, itemID, expected] :
         {std::tuple{kDomainZTSD, 201u, ResultType::eOk}, std::tuple{kDomainZTSD, 202u, ResultType::eCannotCreateItem},
          std::tuple{fourCC("ABCD"), 201u, ResultType::eCannotCreateItem}}) {
        SCOPED_TRACE(itemID);
        Item parent;
        EXPECT_EQ(readInto(parent, parentWith(domainID, itemID, frames)).getCode(), expected);
        // A refused child must not stay behind in the parent.
        EXPECT_EQ(parent.getNumChildItems(), expected == ResultType::eOk ? 1u : 0u);
    }
}

// Found by fuzzing: a repository whose child entry names an unknown class over the frames of an
// application item with version text "v1". Read as a generic item it wrote back the frames
// unchanged under the application item's id; the next load parsed the version and wrote "0.0.0.0".
const uint8_t kMislabelledAppItem[] = {
    0x7d, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x68, 0x73, 0x74, 0x7a,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xb5, 0xd1, 0x26, 0x5e, 0xa1, 0xc6, 0x1d, 0x7f,
    0xee, 0x8e, 0xd4, 0xd6, 0x71, 0x8a, 0xc2, 0x36, 0x74, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x44, 0x53, 0x54, 0x5a, 0x76, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x44, 0x53, 0x54, 0x5a, 0x6a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x53, 0x54, 0x5a, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x0e, 0x70, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x44, 0x53, 0x54, 0x5a, 0x75, 0x00, 0x00, 0x28,
    0xcd, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x68, 0x73, 0x74, 0x7a,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
    0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x9d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x44, 0x53, 0x54, 0x5a, 0x75, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x79, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x44, 0x53, 0x54, 0x5a, 0x73, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x53, 0x54, 0x5a, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x68, 0x73, 0x74, 0x7a, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
    0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x53, 0x54,
    0x5a, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
    0x00, 0x76, 0x00, 0x31, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

TEST_F(GenericItemTest, RepositoryWithMislabelledChildIsRefusedAndTheLabelledOneSavesStably)
{
    Bytes input(std::begin(kMislabelledAppItem), std::end(kMislabelledAppItem));
    // The offset skips the root's header (40), its class frames (116), the head of the children
    // block (8) and the entry's key and domain (8), which gives 172.
    constexpr size_t kEntryItemIdAt = 40 + 116 + 8 + 8;
    // The helper reads eight bytes, and the cast keeps the low four, which are the entry's item
    // id.
    ASSERT_EQ(uint32_t(readU64At(input, kEntryItemIdAt)), 0x28000075u);
    {
        ByteReader in(input);
        Repository repo;
        EXPECT_EQ(repo.load(in.stream()).getCode(), ResultType::eCannotCreateItem);
    }

    // With the id corrected, the entry agrees with the child's frame and the same bytes load.
    putU32At(input, kEntryItemIdAt, eItemIDAppSpecific);
    Bytes saved[2];
    // The second round loads what the first one saved. Only the two saves are compared, because
    // the first may already differ from the input: a known class writes its fields anew instead of
    // copying the bytes.
    for (Bytes& out : saved) {
        ByteReader in(input);
        Repository repo;
        ASSERT_EQ(repo.load(in.stream()).getCode(), ResultType::eOk);
        out = writeToBytes(*repo.getRootHandle().getItem());
        input = out;
    }
    EXPECT_EQ(saved[0], saved[1]);
}

TEST_F(GenericItemTest, FactoryCreatesEveryTableTypeAndNothingElse)
{
    RepositoryFactory& factory = *RepositoryFactory::getInstance();
    for (const ItemTypeInfo& type : s_aItemTypes) {
        SCOPED_TRACE(type.uItemID);
        std::unique_ptr<Item> item = factory.createItem(type.uItemID, kDomainZTSD);
        // This id is listed in the table, yet no item can be created from it, so the factory must
        // return null.
        if (type.uItemID == eItemIDCarriedBase) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getItemID(), type.uItemID);
        EXPECT_EQ(item->getItemName(), type.pName);
        // An id counts only together with its domain, so the same number under another domain
        // creates nothing.
        EXPECT_EQ(factory.createItem(type.uItemID, fourCC("ABCD")), nullptr);
    }
    // Being a base class in a frame chain is not enough: 106 occurs in the chains above, but
    // asking for it by id gives null.
    for (uint32_t id : {0u, 2u, 105u, 106u, 107u, 119u, 124u, 1000u})
        EXPECT_EQ(factory.createItem(id, kDomainZTSD), nullptr) << id;
}

}  // namespace
}  // namespace ZT::SOUND::TEST
