// The attribute setters and the 33-byte attribute record.
#include <gtest/gtest.h>

#include <vector>

#include "MemoryStream_GP.h"
#include "PictureProperties_UIA.h"

using ZT::GP::Endian;
using ZT::GP::IStorage;
using ZT::GP::MemoryStream;
using ZT::UIA::PictureProperties;

namespace {

// Counts calls of the change hook, so a test can tell one notification from none or several.
class CountingProperties : public PictureProperties {
public:
    void propertiesChanged() override { ++m_iChanges; }
    int m_iChanges = 0;
};

// Copies only what was written: a stream set up with 64 bytes yields 33 after one record.
std::vector<uint8_t> bytesOf(const MemoryStream& s)
{
    return std::vector<uint8_t>(s.getData(), s.getData() + s.getDataLength());
}

}  // namespace

TEST(PictureProperties, DefaultsAreOneVerticalFrameWithoutAlphaOrBorders)
{
    const PictureProperties p;
    EXPECT_FALSE(p.hasAlphaChannel());
    EXPECT_EQ(p.getAnimationOrientation(), PictureProperties::eVertical);
    EXPECT_EQ(p.getNumAnimations(), 0u);
    EXPECT_EQ(p.getResizableFlags(), 0u);
    // The OR of the four borders is 0 only if each of them is 0.
    EXPECT_EQ(p.getFixedTop() | p.getFixedBottom() | p.getFixedLeft() | p.getFixedRight(), 0);
}

TEST(PictureProperties, ResizableSettersKeepTheOtherBit)
{
    PictureProperties p;
    p.setVertResizable(true);
    p.setHorzResizable(true);
    EXPECT_EQ(p.getResizableFlags(), 3u);
    p.setVertResizable(false);
    EXPECT_EQ(p.getResizableFlags(), PictureProperties::kHorzResizable);
    p.setVertResizable(true);
    p.setHorzResizable(false);
    EXPECT_EQ(p.getResizableFlags(), PictureProperties::kVertResizable);
    p.setHorizontalAnimation(true);
    EXPECT_EQ(p.getAnimationOrientation(), PictureProperties::eHorizontal);
    p.setHorizontalAnimation(false);
    EXPECT_EQ(p.getAnimationOrientation(), PictureProperties::eVertical);
}

// Ten setter calls must give exactly ten notifications, even though two of them concern the same
// orientation. Reading a whole record counts as one change, not one per field.
TEST(PictureProperties, EverySetterAndEachReadNotifiesOnce)
{
    CountingProperties p;
    p.setAlphaChannel(true);
    p.setHorizontalAnimation(true);
    p.setAnimationOrientation(PictureProperties::eVertical);
    p.setNumAnimations(3);
    p.setVertResizable(true);
    p.setHorzResizable(true);
    p.setFixedTop(1);
    p.setFixedBottom(2);
    p.setFixedLeft(3);
    p.setFixedRight(4);
    EXPECT_EQ(p.m_iChanges, 10);

    MemoryStream s;
    s.m_storage.init(IStorage::eReadWrite, 64, 64);
    p.write(s);
    // Writing leaves the position behind the record, so it has to go back to the start before
    // reading.
    s.m_storage.seek(0, IStorage::eSeekStart);
    CountingProperties q;
    EXPECT_TRUE(q.read(s));
    EXPECT_EQ(q.m_iChanges, 1);
}

// The record is a 4-byte version, one alpha byte, then seven 4-byte values: orientation, frame
// count, resizable flags, top, bottom, left and right, so 4 + 1 + 28 = 33 bytes. The right border
// 0x01020304 has four different bytes, which exposes a wrong byte order, and -6 checks the sign:
// FA FF FF FF in little-endian.
TEST(PictureProperties, RecordHasExactBytesInEitherByteOrder)
{
    PictureProperties p;
    p.setAlphaChannel(true);
    p.setAnimationOrientation(PictureProperties::eHorizontal);
    p.setNumAnimations(4);
    p.setVertResizable(true);
    p.setHorzResizable(true);
    p.setFixedTop(5);
    p.setFixedBottom(-6);
    p.setFixedLeft(7);
    p.setFixedRight(0x01020304);

    struct Case {
        Endian::eByteOrder order;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {Endian::eLittleEndian,
         {1, 0, 0, 0, 1, 2, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 4, 3, 2, 1}},
        {Endian::eBigEndian,
         {0, 0, 0, 1, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFA, 0, 0, 0, 7, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        MemoryStream s;
        s.m_storage.init(IStorage::eReadWrite, 64, 64);
        s.setByteOrder(c.order);
        EXPECT_TRUE(p.write(s));
        // A wrong length ends the test here, before the bytes are compared.
        ASSERT_EQ(bytesOf(s).size(), PictureProperties::kRecordBytes);
        EXPECT_EQ(bytesOf(s), c.bytes);

        s.m_storage.seek(0, IStorage::eSeekStart);
        PictureProperties q;
        EXPECT_TRUE(q.read(s));
        EXPECT_TRUE(q.hasAlphaChannel());
        EXPECT_EQ(q.getAnimationOrientation(), PictureProperties::eHorizontal);
        EXPECT_EQ(q.getNumAnimations(), 4u);
        EXPECT_EQ(q.getResizableFlags(), 3u);
        EXPECT_EQ(q.getFixedTop(), 5);
        EXPECT_EQ(q.getFixedBottom(), -6);
        EXPECT_EQ(q.getFixedLeft(), 7);
        EXPECT_EQ(q.getFixedRight(), 0x01020304);
    }
}

// Byte 0 belongs to the version in either byte order, so 9 there makes it differ from the written
// one. Byte 4 is the alpha flag, and setting it shows that the fields after an unfamiliar version
// are still taken from the record.
TEST(PictureProperties, ReadAcceptsAnyRecordVersion)
{
    MemoryStream s;
    s.m_storage.init(IStorage::eReadWrite, 64, 64);
    PictureProperties().write(s);
    s.getData()[0] = 9;
    s.getData()[4] = 1;
    s.m_storage.seek(0, IStorage::eSeekStart);
    PictureProperties q;
    EXPECT_TRUE(q.read(s));
    EXPECT_TRUE(q.hasAlphaChannel());
}
