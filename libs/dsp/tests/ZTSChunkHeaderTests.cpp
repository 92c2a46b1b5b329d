/*
 * Checks that a chunk header of two 32-bit words is read from a memory-backed stream in the
 * stream's byte order, and that a failed read leaves the header's defaults in place.
 */
#include "MemoryStorage_GP.h"
#include "Stream_GP.h"
#include "ZTSChunkHeader_AB.h"

#include <gtest/gtest.h>

#include <cstdint>

using ZT::AB::ZTSChunkHeader;
using ZT::GP::IStorage;

TEST(ZTSChunkHeader, StartsAsFirstWordOneVersionZero) {
    ZTSChunkHeader h;
    EXPECT_EQ(h.m_uFirst, 1u);
    EXPECT_EQ(h.m_uVersion, 0u);
}

TEST(ZTSChunkHeader, ReadsBothWordsInTheStreamsByteOrder) {
    // No byte order is set here, so this also pins the stream's default: low byte first.
    std::uint8_t bytes[] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    ZT::GP::MemoryStorage storage;
    ASSERT_TRUE(storage.init(IStorage::eRead, bytes, sizeof bytes));
    ZT::GP::Stream stream(&storage);
    ZTSChunkHeader h;
    ASSERT_TRUE(h.read(stream));
    EXPECT_EQ(h.m_uFirst, 1u);
    EXPECT_EQ(h.m_uVersion, 1u);

    std::uint8_t big[] = {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01};
    ZT::GP::MemoryStorage s2;
    ASSERT_TRUE(s2.init(IStorage::eRead, big, sizeof big));
    ZT::GP::Stream bs(&s2);
    bs.setByteOrder(ZT::GP::Endian::eBigEndian);
    // Reuses the filled header, so a successful read must overwrite the old words.
    ASSERT_TRUE(h.read(bs));
    EXPECT_EQ(h.m_uFirst, 2u);
    EXPECT_EQ(h.m_uVersion, 1u);
}

TEST(ZTSChunkHeader, RejectsTruncatedHeader) {
    // The first word, 5, is complete and the second is cut after two bytes. The header must still
    // hold 1 and 0, so no half-read state is left behind.
    std::uint8_t bytes[] = {0x05, 0x00, 0x00, 0x00, 0x01, 0x00};
    ZT::GP::MemoryStorage storage;
    ASSERT_TRUE(storage.init(IStorage::eRead, bytes, sizeof bytes));
    ZT::GP::Stream stream(&storage);
    ZTSChunkHeader h;
    EXPECT_FALSE(h.read(stream));
    EXPECT_EQ(h.m_uFirst, 1u);
    EXPECT_EQ(h.m_uVersion, 0u);
}
