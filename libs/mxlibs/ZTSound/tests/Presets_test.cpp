// Presets, banks, bank containers and preset containers: their children, keys, frames and
// chunk access.
#include <gtest/gtest.h>

#include "BankContainer_SOUND.h"
#include "Bank_SOUND.h"
#include "ControllerAssignments_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "PresetChunkItem_SOUND.h"
#include "PresetContainer_SOUND.h"
#include "Preset_SOUND.h"
#include "RepositoryTestSupport.h"
#include "SoundInfoItem_SOUND.h"

namespace ZT::SOUND::TEST {
namespace {

class PresetTest : public RepositoryTest {};

// Returns the keys in position order, not sorted, so comparisons with it check the order of the
// children as well as their keys.
std::vector<uint32_t> keysOf(const Item& item)
{
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < item.getChildren().getNumEntries(); ++i)
        keys.push_back(item.getChildren().getEntryAtPos(i).m_uKey);
    return keys;
}

// Writes `payload` as the preset's chunk at once.
bool fillChunk(Preset& preset, const Bytes& payload)
{
    // The payload is captured by value, so the delegate stays valid even if it is kept after this
    // call returns.
    return preset.setWriteDelegate(
        [payload](ZT::GP::Stream& s) {
            s.writeRaw(payload.data(), payload.size());
            return true;
        },
        false);
}

// Returns the chunk as the export delegate sees it. The delegate sizes the buffer from the
// announced size and reports failure if the stream yields fewer bytes; the overall result goes to
// `ok` when the caller passes it.
Bytes exportChunk(const Preset& preset, bool* ok = nullptr)
{
    Bytes out;
    const bool r = preset.exportPresetChunk([&out](ZT::GP::Stream& s, unsigned long long size) {
        out.resize(size_t(size));
        return s.getStorage()->read(out.data(), out.size()) == out.size();
    });
    if (ok)
        *ok = r;
    return out;
}

// The keys are fixed roles, and later tests look children up by them: 0 is the sound info, 2 the
// controllers, 1 the wrapper around the chunk. The expected order 0, 2, 1 is that of the
// positions, and it also sets the order in the written data.
TEST_F(PresetTest, NewPresetHasSoundInfoControllersAndChunkWrapperUnderKeysZeroTwoOne)
{
    Preset preset;
    EXPECT_EQ(keysOf(preset), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_NE(dynamic_cast<SoundInfoItem*>(preset.getChildren().findItem(0)), nullptr);
    EXPECT_NE(dynamic_cast<ControllerAssignments*>(preset.getChildren().findItem(2)), nullptr);
    auto* wrapper = dynamic_cast<EncryptionItem*>(preset.getChildren().findItem(1));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_FALSE(wrapper->getUseCompression());
    EXPECT_EQ(wrapper->getOpaqueFlag(), 0);
    EXPECT_EQ(keysOf(*wrapper), (std::vector<uint32_t>{0}));
    EXPECT_NE(dynamic_cast<PresetChunkItem*>(wrapper->getChildren().findItem(0)), nullptr);
    EXPECT_EQ(preset.getAuthoringAppID(), kAppId);
    // The search goes through the wrapper and yields the chunk item itself, not the wrapper.
    EXPECT_EQ(preset.findChunkItem(), wrapper->getChildren().findItem(0));
}

TEST_F(PresetTest, PresetFrameHoldsCarriedBaseFrameFlagIdAndVersionRecord)
{
    Preset preset;
    // The frame size counts its own 20-byte head: 20 head + 48 carried base frame + 4 data version
    // + 1 flag + 4 application id + 22 version record = 99.
    ByteBuilder expected;
    expected.u64(99).text("DSTZ").u32(101).u32(1);
    // The base frame has its own head as well: 20 + 24 for Item's frame + 4 for the data version =
    // 48.
    expected.u64(48).text("DSTZ").u32(106).u32(1).itemFrame().u32(1);  // carried base frame
    expected.u32(1).u8(0).u32(19);
    versionRecord(expected, "1.4.1.0");
    EXPECT_EQ(frameOf(writeToBytes(preset)), expected.get());
}

// The stored byte is the one way in for the flag here: setting it on the object leaves a 0 in the
// output, so the test has to patch the byte by hand.
TEST_F(PresetTest, FactoryFlagIsReadButNeverWritten)
{
    Preset preset;
    preset.setFactoryContent(true);
    Bytes bytes = writeToBytes(preset);
    // 40 bytes of item header, 20 of frame head, 48 of carried base frame and 4 of data version
    // put the flag at offset 112.
    const size_t flagAt = 40 + 20 + 48 + 4;
    EXPECT_EQ(bytes[flagAt], 0);

    bytes[flagAt] = 1;
    Preset read;
    ASSERT_EQ(readInto(read, bytes), ResultType::eOk);
    EXPECT_TRUE(read.isFactoryContent());
    EXPECT_EQ(prop(read, "zt_factory_flag"), "true");
    // Writing an item that was read with the flag set drops it again.
    EXPECT_EQ(writeToBytes(read)[flagAt], 0);
}

// The two faults give different results: an unknown data version is eBadFormatVersion, while a
// version record that cannot be read is eFailed.
TEST_F(PresetTest, ReadingRejectsBadDataVersionAndVersionRecord)
{
    Preset preset;
    const Bytes good = writeToBytes(preset);
    Bytes badData = good;
    // Offset 108 is the preset's own data version, which follows the carried base frame.
    putU32At(badData, 40 + 20 + 48, 2);
    Preset a;
    EXPECT_EQ(readInto(a, badData), ResultType::eBadFormatVersion);
    Bytes badRecord = good;
    // Offset 117 is the marker of the version record: 112 for the flag, then 1 byte of flag and 4
    // of application id. The record accepts 1 there, so 2 makes it fail.
    putU32At(badRecord, 40 + 20 + 48 + 4 + 1 + 4, 2);
    Preset b;
    EXPECT_EQ(readInto(b, badRecord), ResultType::eFailed);
}

// The two properties differ when absent: a missing id leaves the current one, here the 19 from the
// constructor, but a missing version resets the stored version to an empty one.
TEST_F(PresetTest, ImportPropertiesParsesIdAndAlwaysVersion)
{
    Preset preset;
    Properties none;
    preset.importProperties(none);
    EXPECT_EQ(preset.getAuthoringAppID(), kAppId);
    EXPECT_EQ(preset.getAuthoringAppVersion(), ZT::GP::VersionNumber{});
    EXPECT_FALSE(preset.getAuthoringAppVersion().hasBuild);

    Properties props;
    props.append("authoring-app", "17");
    props.append("authoring-app-version", "2.0.3.4");
    preset.importProperties(props);
    EXPECT_EQ(preset.getAuthoringAppID(), 17u);
    EXPECT_EQ(prop(preset, "authoring-app-version"), "2.0.3.4");
}

// Stack objects can be offered here because a refused item is not taken over; the three children
// made by the constructor remain.
TEST_F(PresetTest, PresetTakesNoFurtherChildren)
{
    Preset preset;
    Item item;
    Preset other;
    EXPECT_FALSE(preset.appendChildItem(&item));
    EXPECT_FALSE(preset.appendChildItem(&other));
    EXPECT_EQ(preset.getNumChildItems(), 3u);
}

TEST_F(PresetTest, PresetContainerKeysCountFromHundredAndReuseAFreedKey)
{
    PresetContainer container;
    Preset* p100 = container.createPreset();
    Preset* p101 = container.createPreset();
    Preset* p102 = container.createPreset();
    ASSERT_TRUE(p100 && p101 && p102);
    EXPECT_EQ(keysOf(container), (std::vector<uint32_t>{100, 101, 102}));
    // The returned pointer now owns the preset, and key 101 is free again.
    std::unique_ptr<Item> removed = container.getChildren().remove(p101);
    ASSERT_TRUE(removed);
    ASSERT_NE(container.createPreset(), nullptr);
    // The new preset takes the freed 101 instead of going on to 103, but it is placed at the end.
    // Key order and position order therefore part ways.
    EXPECT_EQ(keysOf(container), (std::vector<uint32_t>{100, 102, 101}));
    EXPECT_EQ(container.getNumPresets(), 3u);
    Bank bank;
    EXPECT_FALSE(container.appendChildItem(&bank));
}

// A bank has one direct child, the preset container under key 0. Presets given to the bank are
// passed on to that container, so their parent is the container and not the bank.
TEST_F(PresetTest, BankHoldsPresetsInItsContainerAndRefusesOtherItems)
{
    Bank bank;
    ASSERT_EQ(keysOf(bank), (std::vector<uint32_t>{0}));
    auto* container = dynamic_cast<PresetContainer*>(bank.getChildren().findItem(0));
    ASSERT_NE(container, nullptr);

    auto preset = std::make_unique<Preset>();
    ASSERT_TRUE(bank.appendChildItem(preset.get()));
    // Ownership is released only after the append has succeeded; until then the unique_ptr still
    // owns the preset.
    EXPECT_EQ(preset.release()->getParent(), container);
    EXPECT_NE(bank.createPreset(), nullptr);
    EXPECT_EQ(keysOf(*container), (std::vector<uint32_t>{100, 101}));

    Bank other;
    Item item;
    EXPECT_FALSE(bank.appendChildItem(&other));
    EXPECT_FALSE(bank.appendChildItem(&item));
    EXPECT_EQ(other.getParent(), nullptr);

    // Without its container the bank has nowhere to put presets: creating gives null and appending
    // is refused, and no new container is made.
    std::unique_ptr<Item> gone = bank.getChildren().remove(container);
    EXPECT_EQ(bank.createPreset(), nullptr);
    Preset loose;
    EXPECT_FALSE(bank.appendPreset(&loose));
}

TEST_F(PresetTest, BankContainerHoldsBanksFromHundredAndKeepsItsWord)
{
    BankContainer banks;
    ASSERT_NE(banks.createBank(), nullptr);
    Preset preset;
    EXPECT_FALSE(banks.appendChildItem(&preset));
    auto bank = std::make_unique<Bank>();
    bank->setName("Drums");
    ASSERT_TRUE(banks.appendChildItem(bank.get()));
    (void)bank.release();
    EXPECT_EQ(keysOf(banks), (std::vector<uint32_t>{100, 101}));

    const Bytes bytes = writeToBytes(banks);
    ByteBuilder frame;
    // 20 head + 24 for Item's frame + 4 data version + 4 for the container word = 52. A new
    // container writes the word as 0xFFFFFFFF.
    frame.u64(52).text("DSTZ").u32(102).u32(1).itemFrame().u32(1).u32(0xFFFFFFFF);
    EXPECT_EQ(frameOf(bytes), frame.get());

    BankContainer read;
    ASSERT_EQ(readInto(read, bytes), ResultType::eOk);
    EXPECT_EQ(read.getContainerWord(), 0xFFFFFFFFu);
    // The second bank keeps key 101 through the read, so it can be looked up by key.
    auto* drums = dynamic_cast<Bank*>(read.getChildren().findItem(101));
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->getName(), "Drums");
    EXPECT_EQ(prop(*drums, "bankname"), "Drums");
    EXPECT_EQ(writeToBytes(read), bytes);
}

// Runs the same payload through both forms of the wrapper. An inline chunk is read back as a child
// item; a compressed one stays packed and is reached when it is asked for.
TEST_F(PresetTest, ChunkIsFoundInInlineAndInCompressedWrappers)
{
    const Bytes payload{1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        Preset preset;
        ASSERT_TRUE(fillChunk(preset, payload));
        auto* wrapper = dynamic_cast<EncryptionItem*>(preset.getChildren().findItem(1));
        ASSERT_TRUE(wrapper->setUseCompression(compressed));
        const Bytes bytes = writeToBytes(preset);

        Preset read;
        ASSERT_EQ(readInto(read, bytes), ResultType::eOk);
        auto* readWrapper = dynamic_cast<EncryptionItem*>(read.getChildren().findItem(1));
        ASSERT_NE(readWrapper, nullptr);
        // After reading, a compressed wrapper shows no children although it holds the chunk. Code
        // that counts or walks children must not take 0 for an empty wrapper.
        EXPECT_EQ(readWrapper->getNumChildItems(), compressed ? 0u : 1u);
        bool ok = false;
        EXPECT_EQ(exportChunk(read, &ok), payload);
        EXPECT_TRUE(ok);
        // Writing into a preset that was just read must work in both forms, including the one
        // whose chunk was still packed.
        EXPECT_TRUE(fillChunk(read, Bytes{42}));
        EXPECT_EQ(exportChunk(read), Bytes{42});
    }
}

// The wrapper under key 1 is the path to the chunk; once it is removed, finding, writing and
// exporting all fail instead of creating a new one.
TEST_F(PresetTest, PresetWithoutWrapperHasNoChunk)
{
    Preset preset;
    std::unique_ptr<Item> wrapper = preset.getChildren().remove(preset.getChildren().findItem(1));
    EXPECT_EQ(preset.findChunkItem(), nullptr);
    EXPECT_FALSE(fillChunk(preset, Bytes{1}));
    // Starts as true so that the false below has to come from the export.
    bool ok = true;
    exportChunk(preset, &ok);
    EXPECT_FALSE(ok);
}

// The copy gets a uuid of its own. Its keys are still exactly 0, 2, 1, so the children copied from
// the source do not add to those a new preset has by itself.
TEST_F(PresetTest, CloneCopiesFieldsAndChildrenWithNewIdentity)
{
    Preset preset;
    preset.setAuthoringApp(18, ZT::GP::VersionNumber{2, 1, 0, 0, true});
    ASSERT_TRUE(fillChunk(preset, Bytes{7, 7}));
    std::unique_ptr<Item> copy = preset.clone();
    auto* p = dynamic_cast<Preset*>(copy.get());
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->getUuid() == preset.getUuid());
    EXPECT_EQ(p->getAuthoringAppID(), 18u);
    EXPECT_EQ(keysOf(*p), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(exportChunk(*p), (Bytes{7, 7}));
}

}  // namespace
}  // namespace ZT::SOUND::TEST
