// The repository root, the version record, modules, module banks and application items.
#include <gtest/gtest.h>

#include "AppSpecific_SOUND.h"
#include "BinaryChunkItem_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "ModuleBank_SOUND.h"
#include "Module_SOUND.h"
#include "Preset_SOUND.h"
#include "RepositoryRoot_SOUND.h"
#include "RepositoryTestSupport.h"
#include "SoundInfoItem_SOUND.h"

namespace ZT::SOUND::TEST {
namespace {

class RootTest : public RepositoryTest {};

// Pins the layout of the root frame: 20 head + 48 carried base frame + 4 data version + 4 version
// word + 4 magic + 4 type + 16 file reference + 16 uuid = 116.
TEST_F(RootTest, NewRootFrameHoldsVersionWordMagicTypeReferenceAndUuid)
{
    RepositoryRoot root;
    root.setRepositoryMagic(0x12345678);
    ByteBuilder expected;
    expected.u64(116).text("DSTZ").u32(118).u32(1);
    expected.u64(48).text("DSTZ").u32(106).u32(1).itemFrame().u32(1);
    // The version word packs major, minor and patch as major << 20 | minor << 12 | patch, so
    // 1.7.14 becomes 0x00100000 | 0x7000 | 0xE = 0x0010700E.
    expected.u32(1).u32(0x0010700E).u32(0x12345678).u32(1);
    expected.u32(1).u32(0).u32(0).u32(0);  // file reference: marker, kind, two empty texts
    for (int i = 0; i < 16; ++i)
        expected.u8(0);
    EXPECT_EQ(frameOf(writeToBytes(root)), expected.get());
    EXPECT_EQ(prop(root, "ztsound-major-version"), "1");
    EXPECT_EQ(prop(root, "ztsound-minor-version"), "7");
    EXPECT_EQ(prop(root, "ztsound-patch-version"), "14");
}

// The version properties of a root that was read describe the file, not the running library.
// Writing stamps the running version again, so the stored one does not survive a rewrite.
TEST_F(RootTest, ReadRootReportsStoredVersionAndWritesTheRunningOne)
{
    RepositoryRoot root;
    root.setRepositoryType(5);
    root.setReferencedItemUuid(makeUuid(7, 8, 9, 10));
    root.getReferencedRepository().m_uKind = 2;
    root.getReferencedRepository().m_strFirst = "a";
    root.getReferencedRepository().m_aOpaque = {0xAB, 0xCD};
    Bytes bytes = writeToBytes(root);
    // Replaces the version word, which follows the root's data version at offset 108, with 2.3.4
    // packed as 0x00203004.
    putU32At(bytes, 40 + 20 + 48 + 4, (2u << 20) | (3u << 12) | 4u);

    RepositoryRoot read;
    ASSERT_EQ(readInto(read, bytes), ResultType::eOk);
    EXPECT_EQ(prop(read, "ztsound-major-version"), "2");
    EXPECT_EQ(prop(read, "ztsound-minor-version"), "3");
    EXPECT_EQ(prop(read, "ztsound-patch-version"), "4");
    EXPECT_EQ(read.getRepositoryType(), 5u);
    EXPECT_EQ(read.getReferencedRepository().m_aOpaque, (Bytes{0xAB, 0xCD}));
    // The text form is kind, opaque bytes in hex, first text and second text, joined by commas.
    // The second text is empty, hence the trailing comma.
    EXPECT_EQ(prop(read, "referenced-repository"), "2,abcd,a,");
    // The uuid is exported as eleven decimal numbers with spaces between them: 7, 8 and 9, then
    // eight that count up from 10.
    EXPECT_EQ(prop(read, "referenced-item-uuid"), "7 8 9 10 11 12 13 14 15 16 17");
    const Bytes again = writeToBytes(read);
    // Byte 40 starts the frame with its size, so the rewritten frame is as long as the one read.
    EXPECT_EQ(readU64At(again, 40), readU64At(bytes, 40));
    // This is the third byte of the little-endian version word. The file held 0x20 there for major
    // 2; the rewrite has 0x10 for major 1.
    EXPECT_EQ(again[40 + 20 + 48 + 4 + 2], 0x10);  // 0x0010700E again
}

// The repository version can be set through properties but is not part of the written frame, so it
// is 0 after a read, while the magic comes back.
TEST_F(RootTest, RepositoryVersionLivesOnlyInProperties)
{
    RepositoryRoot root;
    EXPECT_EQ(prop(root, "referenced-item-uuid"), "<missing>");
    Properties props;
    props.append("repository-version", "9");
    props.append("repository-magic", "77");
    root.importProperties(props);
    EXPECT_EQ(root.getRepositoryVersion(), 9u);
    EXPECT_EQ(root.getRepositoryType(), 0u);  // absent: 0
    EXPECT_EQ(root.getRepositoryMagic(), 77u);

    // Import treats absent properties differently: a missing type is set to 0, a missing magic
    // keeps its value. This second import names only the type, so the 77 from the first one must
    // remain.
    Properties onlyType;
    onlyType.append("repository-type", "3");
    root.importProperties(onlyType);
    EXPECT_EQ(root.getRepositoryMagic(), 77u);  // absent: unchanged
    EXPECT_EQ(root.getRepositoryType(), 3u);

    RepositoryRoot read;
    ASSERT_EQ(readInto(read, writeToBytes(root)), ResultType::eOk);
    EXPECT_EQ(read.getRepositoryVersion(), 0u);
    EXPECT_EQ(read.getRepositoryMagic(), 77u);
}

// As with presets, a bad data version has its own result, while damage further inside the frame
// ends as eFailed.
TEST_F(RootTest, RootWithDamagedReferenceOrDataVersionFails)
{
    RepositoryRoot root;
    const Bytes good = writeToBytes(root);
    Bytes badMarker = good;
    // The marker sits 16 bytes past the start of the data version: 4 each for data version,
    // version word, magic and type.
    putU32At(badMarker, 40 + 20 + 48 + 16, 2);  // the file reference's marker
    RepositoryRoot a;
    EXPECT_EQ(readInto(a, badMarker), ResultType::eFailed);
    Bytes badVersion = good;
    putU32At(badVersion, 40 + 20 + 48, 3);
    RepositoryRoot b;
    EXPECT_EQ(readInto(b, badVersion), ResultType::eBadFormatVersion);
}

TEST(VersionRecordTest, WritesMarkerCountAndUnitsAndRefusesOtherMarkers)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(64), size_t(64));
    EXPECT_TRUE(AuthoringApplicationInfo::writeVersion(ms, kAppVersion));
    ByteBuilder expected;
    versionRecord(expected, "1.4.1.0");
    EXPECT_EQ(Bytes(ms.getData(), ms.getData() + ms.getDataLength()), expected.get());

    ByteBuilder other;
    other.u32(2).u32(7);
    ByteReader in(other.get());
    // Filled with nines so that a field changed by the refused read, or one left over by the later
    // good read, would show.
    ZT::GP::VersionNumber v{9, 9, 9, 9, true};
    EXPECT_FALSE(AuthoringApplicationInfo::readVersion(in.stream(), v));
    // A refused marker consumes its own 4 bytes and nothing more, and leaves the target untouched.
    EXPECT_EQ(in.pos(), 4);
    EXPECT_EQ(v.major, 9u);

    ByteBuilder shortText;
    // The text "2.5" has two parts: major 2 and minor 5 are taken from it, patch drops from 9 to 0
    // and hasBuild becomes false.
    shortText.u32(1).u32(3).u16('2').u16('.').u16('5');
    ByteReader in2(shortText.get());
    ASSERT_TRUE(AuthoringApplicationInfo::readVersion(in2.stream(), v));
    EXPECT_EQ(v.major, 2u);
    EXPECT_EQ(v.minor, 5u);
    EXPECT_EQ(v.patch, 0u);
    EXPECT_FALSE(v.hasBuild);
}

TEST_F(RootTest, ModuleHasSoundInfoAndBinaryChunkWrapperAndRoundTrips)
{
    Module module;
    ASSERT_NE(dynamic_cast<SoundInfoItem*>(module.getChildren().findItem(0)), nullptr);
    auto* wrapper = dynamic_cast<EncryptionItem*>(module.getChildren().findItem(1));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(dynamic_cast<BinaryChunkItem*>(wrapper->getChildren().findItem(0)), nullptr);
    EXPECT_EQ(module.getAuthoringAppID(), kAppId);

    const Bytes bytes = writeToBytes(module);
    ByteBuilder frame;
    // Head, carried base frame, data version, application id, version record and one closing word:
    // 20 + 48 + 4 + 4 + 22 + 4 = 102.
    frame.u64(20 + 48 + 4 + 4 + 22 + 4).text("DSTZ").u32(122).u32(1);
    frame.u64(48).text("DSTZ").u32(106).u32(1).itemFrame().u32(1);
    frame.u32(1).u32(19);
    versionRecord(frame, "1.4.1.0").u32(0);
    EXPECT_EQ(frameOf(bytes), frame.get());

    // The current application changes before the read, so the 19 found afterwards must come from
    // the data and not from the constructor.
    setApp(3);
    Module read;
    ASSERT_EQ(readInto(read, bytes), ResultType::eOk);
    EXPECT_EQ(read.getAuthoringAppID(), kAppId);
    EXPECT_EQ(writeToBytes(read).size(), bytes.size());
}

// Module keys start at 0, unlike the keys of presets and banks, which start at 100. Anything other
// than a module is refused.
TEST_F(RootTest, ModuleBankTakesOnlyModulesUnderCountingKeys)
{
    ModuleBank bank;
    Preset preset;
    EXPECT_FALSE(bank.appendChildItem(&preset));
    for (int i = 0; i < 3; ++i) {
        auto module = std::make_unique<Module>();
        // On success the bank owns the module, and the unique_ptr lets go just after.
        ASSERT_TRUE(bank.appendChildItem(module.get()));
        (void)module.release();
    }
    for (uint32_t key = 0; key < 3; ++key)
        EXPECT_TRUE(bank.getChildren().containsKey(key));
    bank.setName("Mods");
    ModuleBank read;
    ASSERT_EQ(readInto(read, writeToBytes(bank)), ResultType::eOk);
    EXPECT_EQ(read.getName(), "Mods");
    EXPECT_EQ(read.getNumChildItems(), 3u);
}

// An application item owned by application 19 holding two children.
Bytes writeAppItem()
{
    AppSpecific item;
    auto* a = new BinaryChunkItem();
    auto* b = new Item();
    // EXPECT is used instead of ASSERT because ASSERT returns without a value, which does not
    // compile in a function that returns Bytes.
    EXPECT_TRUE(item.appendChildItem(a));
    EXPECT_TRUE(item.appendChildItem(b));
    const Bytes bytes = writeToBytes(item);
    EXPECT_EQ(item.getNumChildItems(), 2u);  // the owner sees them again after the write
    return bytes;
}

// An application item compares the stored application id with the current one when it is read. The
// owner, 19, gets the children back; any other application sees none, just a count of hidden
// items, and must still write them back unchanged.
TEST_F(RootTest, ApplicationItemShowsItsChildrenOnlyToItsOwner)
{
    const Bytes bytes = writeAppItem();
    // Children travel inside the frame: the children block at the end is empty.
    EXPECT_EQ(readU64At(bytes, bytes.size() - 8), 0x0000000000000001ull);

    AppSpecific owned;
    ASSERT_EQ(readInto(owned, bytes), ResultType::eOk);
    EXPECT_EQ(owned.getNumChildItems(), 2u);
    EXPECT_EQ(owned.getAuthoringAppID(), kAppId);
    EXPECT_EQ(writeToBytes(owned).size(), bytes.size());

    // From here on the current application is 17, so the same bytes belong to somebody else.
    setApp(17);
    AppSpecific foreign;
    ASSERT_EQ(readInto(foreign, bytes), ResultType::eOk);
    EXPECT_EQ(foreign.getNumChildItems(), 0u);
    EXPECT_EQ(prop(foreign, "num-hidden-items"), "2");
    Bytes again = writeToBytes(foreign);
    // Writing must not bring the hidden items into view as a side effect.
    EXPECT_EQ(foreign.getNumChildItems(), 0u);
    // Byte for byte as read: the hidden items keep the identities they were read with.
    EXPECT_EQ(again, bytes);
}

// With compression on, the sub-tree frame records a raw size that has to agree with the unpacked
// data. Changing it to 3 makes the inner frame fail, and the application item reports that as
// eFailed.
TEST_F(RootTest, ApplicationItemWithFailingSubtreeFrameReadsAsEight)
{
    AppSpecific item;
    item.setUseCompression(true);
    ASSERT_TRUE(item.appendChildItem(new Item()));
    Bytes bytes = writeToBytes(item);
    // The sub-tree frame begins after the head (20) and Item's frame (24) and its data version:
    // flag byte, raw size, packed size. A wrong raw size is 13 for a sub-tree item.
    const size_t rawSizeAt = 40 + 20 + 20 + 24 + 4 + 1;
    putU32At(bytes, rawSizeAt, 3);
    AppSpecific read;
    EXPECT_EQ(readInto(read, bytes), ResultType::eFailed);
}

}  // namespace
}  // namespace ZT::SOUND::TEST
