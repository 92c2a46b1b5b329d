// The sound-info item: its class frame inside an item tree.
#include <gtest/gtest.h>

#include <cstdio>

#include "Properties_SOUND.h"
#include "SoundInfoItem_SOUND.h"
#include "SoundInfoTestSupport.h"

namespace ZT::SOUND::TEST {
namespace {

// TestFactory returns null for the sound-info id, so reading a tree with such an item needs the
// extra case here. Other ids go on to the base class.
class SoundInfoFactory : public TestFactory {
public:
    std::unique_ptr<Item> createItem(uint32_t itemID, uint32_t domainID) override
    {
        if (domainID == kDomainZTSD && itemID == eItemIDSoundInfoItem)
            return std::make_unique<SoundInfoItem>();
        return TestFactory::createItem(itemID, domainID);
    }
};

class SoundInfoItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current factory is a shared pointer, while m_factory dies with the fixture. The old
        // pointer is kept so that TearDown can put it back first; otherwise code that runs later
        // would use a dangling factory.
        m_pSaved = ItemFactory::getInstance();
        ItemFactory::setInstance(&m_factory);
    }
    void TearDown() override { ItemFactory::setInstance(m_pSaved); }

    // A tree holding one sound-info item, written to bytes.
    Bytes treeWith(const SoundInfo2& info)
    {
        KeyedItem root;
        auto item = std::make_unique<SoundInfoItem>();
        item->setSoundInfo(info);
        // release() gives up ownership, so the unique_ptr does not delete an item that now belongs
        // to the tree.
        EXPECT_TRUE(root.appendChildItem(item.release()));
        return writeToBytes(root);
    }
    // Reads a tree and returns the read result; the first child is left in m_pRead.
    ResultType readTree(const Bytes& bytes)
    {
        // Replacing the root destroys the tree of an earlier call, so an m_pRead saved from that
        // call must not be used again.
        m_root = std::make_unique<KeyedItem>();
        ByteReader in(bytes);
        ReadContext ctx;
        const ResultType r = m_root->read(in.stream(), ctx);
        // This runs after a failed read too. The cast gives null when the child is of another
        // class, so tests check the result or the pointer before using it. m_root keeps the item
        // alive.
        m_pRead = dynamic_cast<SoundInfoItem*>(m_root->getChildItemAtPos(0));
        return r;
    }
    // Offset of the sound-info item's class frame in a tree of one child.
    static constexpr size_t kFrameAt = 40 + 24 + 8 + 12 + 40;

    SoundInfoFactory m_factory;
    ItemFactory* m_pSaved = nullptr;
    std::unique_ptr<KeyedItem> m_root;
    SoundInfoItem* m_pRead = nullptr;
};

SoundInfo2 sample()
{
    SoundInfo2 r;
    r.m_strName = "Glue";
    r.setBankPath({"Factory", "Bus"});
    r.setDeviceTypeFlags(SoundInfo2::eDeviceTypeEffect);
    r.addCategorySubTypeForType("Dynamics", "Multi Band Compressor");
    return r;
}

TEST_F(SoundInfoItemTest, AnswersItsIdentity)
{
    SoundInfoItem item;
    EXPECT_EQ(item.getItemID(), 108u);
    EXPECT_EQ(item.getDomainID(), kDomainZTSD);
    EXPECT_EQ(item.getItemName(), "SoundInfoItem");
    EXPECT_TRUE(item.isDerivedFrom(eItemIDItem, kDomainZTSD));
    item.getSoundInfo().m_strName = "copied";
    const std::unique_ptr<Item> copy = item.clone();
    EXPECT_EQ(dynamic_cast<SoundInfoItem&>(*copy).getSoundInfo().m_strName, "copied");
}

TEST_F(SoundInfoItemTest, WritesFrameHeadItemFrameMarkerAndRecord)
{
    const Bytes tree = treeWith(sample());
    const Bytes record = writeRecord(sample());
    ByteBuilder head;
    // The size counts its own 8 bytes: 20 for the head (size 8, domain 4, item id 4, version 4),
    // 24 for the Item frame, 4 for the marker, then the record. The record therefore starts 48
    // bytes into the frame, which is what head.size() gives below.
    head.u64(20 + 24 + 4 + record.size()).text("DSTZ").u32(108).u32(1).itemFrame().u32(1);
    ASSERT_GE(tree.size(), kFrameAt + head.size() + record.size());
    EXPECT_EQ(Bytes(tree.begin() + kFrameAt, tree.begin() + long(kFrameAt + head.size())), head.get());
    EXPECT_EQ(Bytes(tree.begin() + long(kFrameAt + head.size()), tree.begin() + long(kFrameAt + head.size() + record.size())),
              record);
}

TEST_F(SoundInfoItemTest, ReadsBackTheRecordInATree)
{
    SoundInfo2 info = sample();
    const Bytes tree = treeWith(info);
    ASSERT_EQ(readTree(tree), ResultType(ResultType::eOk));
    ASSERT_NE(m_pRead, nullptr);
    EXPECT_TRUE(m_pRead->isLoaded());
    // The record comes back with both writer versions at 1.7.14, which sample() does not set, so
    // the expected value takes them over before the comparison.
    info.m_aLastWriterVersion = info.m_aHighestWriterVersion = ZT::GP::VersionNumber{1, 7, 14, 0, false};
    EXPECT_EQ(m_pRead->getSoundInfo(), info);
    // Writing the tree that was read must give the same bytes, including the identities in the
    // item headers.
    EXPECT_EQ(writeToBytes(*m_root), tree);
}

TEST_F(SoundInfoItemTest, FrameHeadIdsAreNotChecked)
{
    // The patches cover bytes 8 to 19 of the frame and leave the size in bytes 0 to 7 intact,
    // since the reader needs it to find the frame's end. The child still arrives as a
    // SoundInfoItem, so its class is not chosen from these ids.
    Bytes tree = treeWith(sample());
    putU32At(tree, kFrameAt + 8, 0x12345678);  // domain id
    putU32At(tree, kFrameAt + 12, 999);        // item id
    putU32At(tree, kFrameAt + 16, 7);          // frame version
    ASSERT_EQ(readTree(tree), ResultType(ResultType::eOk));
    EXPECT_EQ(m_pRead->getSoundInfo().m_strName, "Glue");
}

TEST_F(SoundInfoItemTest, MarkersOtherThanOneGiveSix)
{
    // Item's frame starts at 20 and ends with its marker at 40; the item's own marker follows at
    // 44. The record begins at 48 with its layout version, which is patched separately below.
    for (size_t at : {kFrameAt + 20 + 20, kFrameAt + 20 + 24}) {  // Item's marker, own marker
        Bytes tree = treeWith(sample());
        putU32At(tree, at, 2);
        EXPECT_EQ(readTree(tree), ResultType(ResultType::eBadFormatVersion)) << at;
    }
    Bytes tree = treeWith(sample());
    putU32At(tree, kFrameAt + 48, 3);  // layout version
    EXPECT_EQ(readTree(tree), ResultType(ResultType::eBadFormatVersion));
}

TEST_F(SoundInfoItemTest, RecordCutShortInsideItsFrameGivesTwo)
{
    // The frame size claims fewer bytes than the record needs; the tree stays well formed.
    const Bytes good = treeWith(sample());
    const uint64_t frameSize = readU64At(good, kFrameAt);
    // The cuts lose the last byte, the last 30 bytes, and all but 52 bytes of the frame. Those 52
    // are the 48 before the record plus its 4-byte layout version, so the last case passes the
    // version check and fails on the next field.
    for (uint64_t cut : {uint64_t(1), uint64_t(30), frameSize - 48 - 4}) {
        Bytes tree = good;
        // Only the size field changes and the bytes stay in place, so the failure must come from
        // the frame's limit and not from the end of the stream.
        putU64At(tree, kFrameAt, frameSize - cut);
        EXPECT_EQ(readTree(tree), ResultType(ResultType::eException)) << cut;
    }
}

TEST_F(SoundInfoItemTest, ExportsNothingWhileNotLoaded)
{
    SoundInfoItem item;
    Properties loaded;
    item.exportProperties(loaded);
    EXPECT_GT(loaded.size(), 0u);
    // The flag alone silences the export: the same item exported properties a few lines above.
    item.setNotLoaded(true);
    Properties none;
    item.exportProperties(none);
    EXPECT_EQ(none.size(), 0u);

    // Import is not blocked by the flag; the name reaches the record although the item still
    // counts as not loaded.
    Properties in;
    in.append("sound-info-sound-name", "imported");
    item.importProperties(in);
    EXPECT_EQ(item.getSoundInfo().m_strName, "imported");
}

}  // namespace
}  // namespace ZT::SOUND::TEST

namespace ZT::SOUND::TEST {
namespace {

Bytes readCorpusFile(const char* name)
{
    const std::string path = std::string(ZT_SOUND_CORPUS_DIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    Bytes out;
    // A missing file gives an empty buffer, which then shows up as a failed read in the eOk
    // assertions.
    if (f == nullptr)
        return out;
    // The value stays an int until it has been compared with EOF, so a 0xFF byte in the file does
    // not end the loop early.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(uint8_t(c));
    std::fclose(f);
    return out;
}

// The fuzz corpus must reach the record reader, not only the tree around it.
TEST_F(SoundInfoItemTest, CorpusSeedsCarrySoundInfoItems)
{
    ASSERT_EQ(readTree(readCorpusFile("seed_soundinfo_effect")), ResultType(ResultType::eOk));
    ASSERT_NE(m_pRead, nullptr);
    const SoundInfo2& r = m_pRead->getSoundInfo();
    // The two bytes C3 A9 are one character in UTF-8. Stored strings hold UTF-16 units, so this
    // checks the conversion beyond ASCII.
    EXPECT_EQ(r.m_strName, "Glue \xC3\xA9");
    EXPECT_EQ(r.m_aCategories, (SoundInfo2::CategoryMap{{"Dynamics", {{"Limiter", {"Soft"}}}}}));
    EXPECT_EQ(r.m_collModes, (std::set<std::string>{"Odd\\Mode", "Vintage"}));
    // The value 10 is 8 + 2, so two flag bits have to survive the read.
    EXPECT_EQ(r.m_uDeviceTypeFlags, 10u);
    EXPECT_EQ(r.m_fTempo, 120.0f);
    EXPECT_EQ(r.m_iSoundType, 8);

    ASSERT_EQ(readTree(readCorpusFile("seed_soundinfo_qr7")), ResultType(ResultType::eOk));
    EXPECT_EQ(m_pRead->getSoundInfo().m_aBankPath, (std::vector<std::string>{"QR7", "B", "C"}));
    EXPECT_EQ(readTree(readCorpusFile("seed_soundinfo_badversion")), ResultType(ResultType::eBadFormatVersion));
    EXPECT_EQ(readTree(readCorpusFile("seed_soundinfo_hugecount")), ResultType(ResultType::eException));
}

}  // namespace
}  // namespace ZT::SOUND::TEST
