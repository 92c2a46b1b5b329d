// Sub-tree items and chunk wrappers: stored layouts, the FastLZ level rule, damaged packed
// frames, opaque wrappers carried byte for byte, moving children between visible and hidden.
#include <gtest/gtest.h>

#include "PayloadTestSupport.h"
#include "fastlz.h"

namespace ZT::SOUND::TEST {
namespace {

// Offsets in a sub-tree item's frame (its own head, Item's 24-byte frame, version, flag).
constexpr size_t kCompressedAt = 20 + 24 + 4;
// The fields follow each other without padding: the flag byte is at 48, the raw size at 49, the
// packed size at 53 and the packed bytes at 57.
constexpr size_t kRawSizeAt = kCompressedAt + 1;
constexpr size_t kPackedSizeAt = kRawSizeAt + 4;
constexpr size_t kPackedAt = kPackedSizeAt + 4;

using SubtreeItemTest = PayloadTest;

// The 72 bytes are a 40-byte header, Item's 24-byte frame and an 8-byte children block with a
// count of zero.
TEST_F(SubtreeItemTest, EmptyHiddenSubtreePacksItsSeventyTwoByteItem)
{
    SubtreeItem item;
    // FastLZ wants an output buffer at least 5% larger than the input and never below 66 bytes. 72
    // plus 5% is 75.6, cut to 75; 10 falls under the minimum and gives 66.
    EXPECT_EQ(SubtreeItem::getPackedBufferSize(72), 75u);
    EXPECT_EQ(SubtreeItem::getPackedBufferSize(10), 66u);
    const Bytes frame = frameOf(writeToBytes(item));
    // The expected head stops after the raw size, because the packed size depends on what the
    // compressor produces.
    const Bytes head = ByteBuilder().u64(frame.size()).text("DSTZ").u32(115).u32(1).itemFrame().u32(1).u8(1).u32(72).get();
    ASSERT_GT(frame.size(), kPackedAt);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + long(head.size())), head);
    // The helper reads 8 bytes, so the mask drops the upper four, which are already packed data.
    const uint32_t packed = uint32_t(readU64At(frame, kPackedSizeAt) & 0xFFFFFFFF);
    ASSERT_EQ(frame.size(), kPackedAt + packed);
    // The packed bytes are one FastLZ block of the hidden item: header, frame, empty children.
    uint8_t raw[72];
    ASSERT_EQ(fastlz_decompress(frame.data() + kPackedAt, int(packed), raw, 72), 72);
    // The first 40 bytes are left out of the comparison because the header carries the item's
    // identity.
    EXPECT_EQ(Bytes(raw + 40, raw + 72), ByteBuilder().itemFrame().u32(1).u32(0).get());
}

TEST_F(SubtreeItemTest, CompressionLevelChangesAtSixtyFiveThousandFiveHundredThirtySixBytes)
{
    SubtreeItem item;
    // The two sizes lie on either side of the switch: 65535 is still packed at level 1, 65536
    // already at level 2.
    for (uint32_t size : {65535u, 65536u}) {
        Bytes src(size);
        for (uint32_t i = 0; i < size; ++i)
            src[i] = uint8_t((i * 7) ^ (i >> 5));
        Bytes dst(SubtreeItem::getPackedBufferSize(size));
        const uint32_t packed = item.compressData(src.data(), size, dst.data());
        ASSERT_GT(packed, 0u);
        // FastLZ keeps the level in the top three bits of the first byte, as 0 for level 1 and 1
        // for level 2.
        EXPECT_EQ(dst[0] >> 5, size < 65536 ? 0 : 1) << size;  // the block's level bits
        Bytes back(size);
        EXPECT_EQ(item.decompressData(dst.data(), packed, back.data(), size), size);
        EXPECT_EQ(back, src);
    }
}

TEST_F(SubtreeItemTest, HiddenChildrenTravelPackedAndComeBackUnderTheirKeys)
{
    SubtreeItem item;
    for (uint32_t key : {5u, 2u, 9u}) {
        auto* child = new ValueItem(key * 10);
        // The holder exists to give the child a chosen key, since KeyedItem makes insertChildItem
        // public. Reparenting then carries the key over, and it has to happen before the holder
        // goes out of scope.
        KeyedItem holder;
        ASSERT_TRUE(holder.insertChildItem(key, child));
        ASSERT_TRUE(Item::reparent(child, &item));
    }
    ASSERT_TRUE(item.hideSubtree());
    EXPECT_EQ(item.getNumChildItems(), 0u);
    EXPECT_EQ(prop(item, "num-hidden-items"), "3");

    SubtreeItem back;
    ASSERT_EQ(readInto(back, writeToBytes(item)), ResultType::eOk);
    // Nothing is kept in packed form because the read has already decoded it into the hidden item;
    // showSubtree then only has to move the children.
    EXPECT_FALSE(back.hasKeptPayload());
    ASSERT_TRUE(back.showSubtree());
    ASSERT_EQ(back.getNumChildItems(), 3u);
    // The order is that of insertion, not of key value, and each child's value is ten times its
    // key, so a swapped pair would be noticed.
    const uint32_t keys[] = {5, 2, 9};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.getChildren().getEntryAtPos(i).m_uKey, keys[i]);
        EXPECT_EQ(static_cast<ValueItem*>(back.getChildItemAtPos(i))->m_uValue, keys[i] * 10);
    }
}

TEST_F(SubtreeItemTest, MovingChildrenStopsAtATakenKeyAndLosesNothing)
{
    SubtreeItem item;
    EXPECT_TRUE(item.hideSubtree());  // nothing to move
    ASSERT_TRUE(item.appendChildItem(new ValueItem(1)));  // key 0
    ASSERT_TRUE(item.appendChildItem(new ValueItem(2)));  // key 1
    KeyedItem* hidden = static_cast<KeyedItem*>(&item.getHiddenItem());
    ASSERT_TRUE(hidden->insertChildItem(1, new ValueItem(3)));
    // Key 0 moves first. Key 1 is already taken by the hidden ValueItem(3), so the move stops
    // there: one child stays visible and two are hidden, which accounts for all three.
    EXPECT_FALSE(item.hideSubtree());
    EXPECT_EQ(item.getNumChildItems(), 1u);   // key 1 stays visible
    EXPECT_EQ(hidden->getNumChildItems(), 2u);  // key 0 moved in
}

TEST_F(SubtreeItemTest, DamagedPackedFramesFailWithTheirResults)
{
    SubtreeItem item;
    ASSERT_TRUE(item.appendChildItem(new ValueItem(77)));
    ASSERT_TRUE(item.hideSubtree());
    const Bytes good = writeToBytes(item);
    const size_t frame = 40;
    const uint32_t packed = uint32_t(readU64At(good, frame + kPackedSizeAt) & 0xFFFFFFFF);

    // The damage function edits a copy of the good bytes in place, and result is the numeric code
    // the read must return.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        uint32_t result;
    };
    // Code 13 stands for packed bytes that are all there but do not decode to the stated raw size,
    // code 8 for a packed size that reaches past the available bytes, and code 6 for a wrong data
    // version. Setting the bits of 0xE0 gives level 7, which FastLZ does not have.
    const Case cases[] = {
        {"raw size one more", [&](Bytes& b) { putU32At(b, frame + kRawSizeAt, uint32_t(readU64At(b, frame + kRawSizeAt)) + 1); }, 13},
        {"raw size far beyond the block", [&](Bytes& b) { putU32At(b, frame + kRawSizeAt, 0x7FFFFFFF); }, 13},
        {"level bits 7", [&](Bytes& b) { b[frame + kPackedAt] |= 0xE0; }, 13},
        {"packed size past the frame", [&](Bytes& b) { putU32At(b, frame + kPackedSizeAt, packed + 1000); }, 8},
        {"stream ends inside the packed bytes", [&](Bytes& b) { b.resize(frame + kPackedAt + packed / 2); }, 8},
        {"data version 2", [&](Bytes& b) { putU32At(b, frame + 44, 2); }, 6},
    };
    // Every case starts from an undamaged copy and a new item, so no damage carries over to the
    // next.
    for (const Case& c : cases) {
        Bytes bad = good;
        c.damage(bad);
        SubtreeItem back;
        EXPECT_EQ(readInto(back, bad).getCode(), c.result) << c.what;
    }
}

TEST_F(SubtreeItemTest, DecodingAnswerDoesNotDependOnTheReadContext)
{
    ReadContext plain;
    ReadContext deferring;
    // This second context differs from the default one only in its filter mode, yet both item
    // classes must answer the same for either.
    deferring.m_uFilterMode = ReadContext::eDeferUnlisted;
    SubtreeItem subtree;
    EncryptionItem wrapper;
    EXPECT_TRUE(subtree.decompressOnRead(plain));
    EXPECT_TRUE(subtree.decompressOnRead(deferring));
    EXPECT_FALSE(wrapper.decompressOnRead(plain));
    EXPECT_FALSE(wrapper.decompressOnRead(deferring));
    SubtreeItem decoded;
    // An item that has not read a packed payload has nothing to decode, and the call reports that
    // as eFailed.
    EXPECT_EQ(decoded.decompressInputStream(plain), ResultType::eFailed);  // nothing kept
}

TEST_F(SubtreeItemTest, NewWrapperIsStoredInlineWithFlagZero)
{
    EncryptionItem wrapper;
    EXPECT_FALSE(wrapper.getUseCompression());
    const Bytes frame = frameOf(writeToBytes(wrapper));
    ByteBuilder expected;
    expected.u64(frame.size()).text("DSTZ").u32(116).u32(1);
    // The sub-tree frame sits inside the wrapper's frame, so its size is the whole less the
    // wrapper's 20-byte head and the 5 bytes at the end.
    expected.u64(frame.size() - 20 - 5).text("DSTZ").u32(115).u32(1).itemFrame().u32(1).u8(0);
    // With flag 0 there are no size fields, and the hidden item follows the flag byte directly.
    // The numbers are 69 for both heads, 72 for the hidden item and 5 for the tail, 146 in all.
    ASSERT_EQ(frame.size(), expected.size() + 72 + 5);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + long(expected.size())), expected.get());
    // The hidden item inline: header, Item frame, empty children block.
    EXPECT_EQ(Bytes(frame.begin() + long(expected.size()) + 40, frame.end() - 5),
              ByteBuilder().itemFrame().u32(1).u32(0).get());
    // The tail is the wrapper's own marker and its one-byte opaque flag, which comes after the
    // whole sub-tree frame.
    EXPECT_EQ(Bytes(frame.end() - 5, frame.end()), ByteBuilder().u32(1).u8(0).get());
}

TEST_F(SubtreeItemTest, WrapperWithFlagZeroIsDecodedAndPackedAgain)
{
    EncryptionItem wrapper;
    auto* chunk = new PresetChunkItem;
    ASSERT_TRUE(wrapper.appendChildItem(chunk));
    ASSERT_TRUE(wrapper.setUseCompression(true));  // hides the chunk
    EXPECT_EQ(wrapper.getNumChildItems(), 0u);
    const Bytes first = writeToBytes(wrapper);
    // The sub-tree's compression flag is at byte 108: 40 for the item header, 20 for the wrapper's
    // head and 48 within the sub-tree frame.
    EXPECT_EQ(first[40 + 20 + kCompressedAt], 1);

    EncryptionItem back;
    ASSERT_EQ(readInto(back, first), ResultType::eOk);
    EXPECT_FALSE(back.hasKeptPayload());
    // Reading makes the chunk reachable again, so compression has to be switched on once more
    // before the wrapper is written packed.
    ASSERT_NE(back.findChunkItem(eItemIDPresetChunkItem), nullptr);
    back.setUseCompression(true);
    EXPECT_EQ(writeToBytes(back).size(), first.size());
    // A wrapper whose visible child is of another class carries no preset chunk.
    EncryptionItem odd;
    ASSERT_TRUE(odd.appendChildItem(new ValueItem(1)));
    EXPECT_EQ(odd.findChunkItem(eItemIDPresetChunkItem), nullptr);
    // The lookup accepts base classes: a ValueItem is not a preset chunk, but it does answer to
    // the plain Item id.
    EXPECT_NE(odd.findChunkItem(eItemIDItem), nullptr);
}

TEST_F(SubtreeItemTest, OpaqueWrapperIsCarriedByteForByte)
{
    // A wrapper stored packed with flag 5 and bytes that are not FastLZ at all.
    const Bytes packed = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03};
    ByteBuilder frame;
    // With 7 packed bytes the sub-tree frame is 64 bytes long. The wrapper's frame is then 20 + 64
    // + 5 = 89, and the whole item 40 + 89 + 8 = 137.
    const uint64_t subtreeFrame = 20 + 24 + 4 + 1 + 8 + packed.size();
    frame.u64(20 + subtreeFrame + 5).text("DSTZ").u32(116).u32(1);
    frame.u64(subtreeFrame).text("DSTZ").u32(115).u32(1).itemFrame().u32(1).u8(1).u32(4000).u32(uint32_t(packed.size())).bytes(packed);
    frame.u32(1).u8(5);
    const Bytes stored = ByteBuilder().header(40 + frame.size() + 8, 0x11).bytes(frame.get()).u32(1).u32(0).get();

    EncryptionItem wrapper;
    // The read succeeds although the bytes cannot be unpacked, because a wrapper with a nonzero
    // flag keeps its payload and does not decode it.
    ASSERT_EQ(readInto(wrapper, stored), ResultType::eOk);
    EXPECT_TRUE(wrapper.hasKeptPayload());
    EXPECT_EQ(wrapper.getOpaqueFlag(), 5);
    // The hidden tree stays empty while the payload is only kept, so the count is 0 even though
    // the frame claims 4000 raw bytes.
    EXPECT_EQ(prop(wrapper, "num-hidden-items"), "0");
    EXPECT_EQ(writeToBytes(wrapper), stored);
    // Switching compression off does not drop the only copy of the tree.
    wrapper.setUseCompression(false);
    EXPECT_EQ(writeToBytes(wrapper), stored);
    // Nor does a copy.
    std::unique_ptr<Item> copy = wrapper.clone();
    Bytes copied = writeToBytes(*copy);
    // Bytes 24 to 39 of the header hold the 16-byte identity. With the original's copied in,
    // everything else must match exactly.
    std::copy(stored.begin() + 24, stored.begin() + 40, copied.begin() + 24);  // identity differs
    EXPECT_EQ(copied, stored);
    // Children cannot be hidden where the frame has no place for them.
    ASSERT_TRUE(wrapper.appendChildItem(new ValueItem(1)));
    // The frame can hold either the kept payload or newly packed children, so hiding is refused
    // and the child stays visible.
    EXPECT_FALSE(wrapper.hideSubtree());
    EXPECT_EQ(wrapper.getNumChildItems(), 1u);
}

}  // namespace
}  // namespace ZT::SOUND::TEST
