// Resources, pictures, audio samples and file references: filing into folders, layouts,
// properties, and stores carried unchanged through a read and a write.
#include <gtest/gtest.h>

#include "PayloadTestSupport.h"

namespace ZT::SOUND::TEST {
namespace {

using ResourceItemTest = PayloadTest;

TEST_F(ResourceItemTest, ChildrenAreFiledIntoTheirFolders)
{
    Resources res;
    ASSERT_EQ(res.getNumChildItems(), 3u);
    auto* picture = new PictureItem;
    auto* binary = new BinaryChunkItem;
    auto* sample = new AudioSampleItem;
    EXPECT_TRUE(res.appendChildItem(picture));
    EXPECT_TRUE(res.appendChildItem(binary));
    EXPECT_TRUE(res.appendChildItem(sample));
    EXPECT_EQ(picture->getParent(), res.getChildren().findItem(Resources::kPicturesKey));
    EXPECT_EQ(binary->getParent(), res.getChildren().findItem(Resources::kGenericBinariesKey));
    EXPECT_EQ(sample->getParent(), res.getChildren().findItem(Resources::kSamplesKey));
    EXPECT_EQ(prop(res, "num-pictures"), "1");
    InternalResourceReferenceItem reference;
    EXPECT_FALSE(res.appendChildItem(&reference));
    EXPECT_EQ(reference.getParent(), nullptr);
    EXPECT_EQ(prop(reference, "resource-type"), "0");
    EXPECT_EQ(prop(reference, "ref-id"), "4294967295");
}

TEST_F(ResourceItemTest, ResourceFoldersAreCarriedUnchanged)
{
    Resources res;
    auto* picture = new PictureItem;
    picture->m_uPictureType = PictureItem::PictureType(3);
    ASSERT_TRUE(picture->getChunk().setWriteDelegate([](ZT::GP::Stream& s) { s.writeU32(0x89504E47); return true; }, false));
    ASSERT_TRUE(res.appendChildItem(picture));
    auto* sample = new AudioSampleItem;
    sample->m_uSampleRate = 48000;
    sample->m_pAudioBlock->allocateBuffers(1, 2);
    sample->m_pAudioBlock->getChannel(0)[0] = 0.5f;
    sample->m_pAudioBlock->getChannel(0)[1] = -0.5f;
    ASSERT_TRUE(res.appendChildItem(sample));
    auto* reference = new InternalResourceReferenceItem;
    reference->m_uRefId = 7;
    KeyedItem* generic = static_cast<KeyedItem*>(res.getChildren().findItem(Resources::kGenericBinariesKey));
    ASSERT_TRUE(generic->insertChildItem(40, reference));  // anything a folder holds is kept
    KeyedItem root;
    ASSERT_TRUE(root.appendChildItem(res.clone().release()));

    const Bytes stored = writeToBytes(root);
    KeyedItem back;
    ASSERT_EQ(readInto(back, stored), ResultType::eOk);
    EXPECT_EQ(writeToBytes(back), stored);
    const Item* resBack = back.getChildItemAtPos(0);
    EXPECT_EQ(prop(*resBack, "num-samples"), "1");
    EXPECT_EQ(prop(*resBack, "num-pictures"), "1");
    EXPECT_EQ(prop(*resBack, "num-generic-binaries"), "1");
}

TEST_F(ResourceItemTest, AudioSampleHasItsLayoutAndCopies)
{
    AudioSampleItem item;
    item.m_uSampleRate = 44100;
    item.m_pAudioBlock->allocateBuffers(2, 3);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 3; ++i)
            item.m_pAudioBlock->getChannel(c)[i] = float(c * 10 + i);
    const Bytes frame = frameOf(writeToBytes(item));
    ByteBuilder expected;
    expected.u64(frame.size()).text("DSTZ").u32(112).u32(1).itemFrame().u32(1).u32(44100).u32(1).u32(3).u32(2);
    for (float f : {0.f, 1.f, 2.f, 10.f, 11.f, 12.f}) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        expected.u32(bits);
    }
    EXPECT_EQ(frame, expected.get());
    std::unique_ptr<Item> copy = item.clone();
    EXPECT_EQ(prop(*copy, "num-channels"), "2");
    EXPECT_EQ(prop(*copy, "num-samples"), "3");
    EXPECT_EQ(frameOf(writeToBytes(*copy)), frame);

    // Dimensions beyond the frame: the item reads, its block stays empty, nothing is allocated.
    Bytes bad = writeToBytes(item);
    putU32At(bad, 40 + 56, 0x40000000);  // samples per channel
    AudioSampleItem back;
    EXPECT_EQ(readInto(back, bad), ResultType::eOk);
    EXPECT_EQ(back.m_pAudioBlock->getNumChannels(), 0u);
}

TEST_F(ResourceItemTest, PictureFrameNestsTheBinaryChunkFrame)
{
    PictureItem picture;
    const Bytes frame = frameOf(writeToBytes(picture));
    EXPECT_EQ(Bytes(frame.begin() + 8, frame.begin() + 20), ByteBuilder().text("DSTZ").u32(114).u32(1).get());
    EXPECT_EQ(readU64At(frame, 20), 64u);
    EXPECT_EQ(Bytes(frame.begin() + 28, frame.begin() + 40), ByteBuilder().text("DSTZ").u32(104).u32(1).get());
    EXPECT_EQ(Bytes(frame.begin() + 84, frame.begin() + 92), ByteBuilder().u32(1).u32(0).get());
    EXPECT_EQ(prop(picture, "picture-type"), "0");
    EXPECT_EQ(prop(picture, "binary-chunk-size"), "0");
    PictureItem back;
    EXPECT_EQ(readInto(back, writeToBytes(picture)), ResultType::eOk);
}

TEST_F(ResourceItemTest, ExternalFileReferenceKeepsItsOpaqueBlock)
{
    ExternalFileReference item;
    item.m_reference.m_uKind = 2;
    item.m_reference.m_strFirst = "a";
    item.m_reference.m_strSecond = "b";
    item.m_reference.m_aOpaque = {0x01, 0xAB};
    EXPECT_EQ(prop(item, "value"), "2,01ab,a,b");
    const Bytes frame = frameOf(writeToBytes(item));
    EXPECT_EQ(Bytes(frame.begin() + 44, frame.end()),
              ByteBuilder().u32(1).u32(1).u32(2).u32(1).u16('a').u32(1).u16('b').u8(0x01).u8(0xAB).get());
    ExternalFileReference back;
    ASSERT_EQ(readInto(back, writeToBytes(item)), ResultType::eOk);
    EXPECT_EQ(back.m_reference.m_aOpaque, item.m_reference.m_aOpaque);
    EXPECT_EQ(prop(back, "value"), "2,01ab,a,b");

    Bytes bad = writeToBytes(item);
    putU32At(bad, 40 + 48, 2);  // the reference's marker
    EXPECT_EQ(readInto(back, bad), ResultType::eFailed);
}

TEST_F(ResourceItemTest, InternalReferenceImportsOnlyWhatParses)
{
    InternalResourceReferenceItem item;
    Properties props;
    props.append("resource-type", "2");
    props.append("ref-id", "x9");
    item.importProperties(props);
    EXPECT_EQ(item.m_uResourceType, Resources::eResourceGenericBinary);
    EXPECT_EQ(item.m_uRefId, 0xFFFFFFFFu);
    const Bytes frame = frameOf(writeToBytes(item));
    EXPECT_EQ(frame, ByteBuilder().u64(56).text("DSTZ").u32(113).u32(1).itemFrame().u32(1).u32(2).u32(0xFFFFFFFF).get());
}

}  // namespace
}  // namespace ZT::SOUND::TEST
