/*
 * Checks the audio block on its own, without a plug-in or a host around it. A block either owns
 * its channel buffers or wraps those of a host, and carries state beside the samples: silence and
 * disconnection per channel, and a map of source and target positions. The tests follow that state
 * through allocating, wrapping, masking, copying and clipping, then through saving to a memory
 * stream and loading back. Bus type conversion and the position map are also tested alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioBlockArray_AB.h"
#include "AudioBlock_AB.h"
#include "BusProperties_AB.h"
#include "MemoryStream_GP.h"

using namespace ZT::AB;

// The tables are not inverses. Types 3 and 4 both have three channels, yet three channels give
// type 3; types 9 to 11 all have eight, yet eight give type 9. Nine channels or more have no type
// and give 255.
TEST(BusTypes, ConvertBothWaysByTheTables) {
    const uint32_t channels[] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 8, 8};
    for (uint32_t t = 0; t < 12; ++t) EXPECT_EQ(channelsOfBusType(t), channels[t]) << t;
    const uint32_t types[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 255, 255};
    for (uint32_t c = 0; c < 11; ++c) EXPECT_EQ(busTypeOfChannels(c), types[c]) << c;
}

TEST(AudioBlock, AllocatesAlignedBuffersAndNullWithZeroFrames) {
    AudioBlock b;
    b.allocateBuffers(3, 100);
    EXPECT_EQ(b.getNumChannels(), 3u);
    EXPECT_EQ(b.getCapacity(), 100u);
    for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(reinterpret_cast<uintptr_t>(b.getChannel(c)) % 32, 0u);
    // Zero frames still set up the channels, with null pointers, and the block counts as owner.
    // The wrapping tests below start from this form.
    b.allocateBuffers(2, 0);
    EXPECT_EQ(b.getChannel(0), nullptr);
    EXPECT_TRUE(b.ownsBuffers());
}

TEST(AudioBlock, WrapKeepsChannelCountAndDisconnectionAndNeverTouchesHostMemory) {
    std::vector<float> l(8, 1.f), r(8, 2.f);
    float* host[2] = {l.data(), r.data()};
    AudioBlock b;
    b.allocateBuffers(2, 0);
    // The mask is 0xFFFFFFFE: bit 0 clear leaves channel 0 connected, bit 1 set disconnects
    // channel 1. The bits past the two channels are set as well.
    b.applyMask(0xFFFFFFFCu | 2u);
    b.wrapBuffers(host, 8);
    EXPECT_EQ(b.getChannel(0), l.data());
    EXPECT_EQ(b.getChannel(1), r.data());
    EXPECT_FALSE(b.ownsBuffers());
    EXPECT_TRUE(b.isChannelDisconnected(1));
    EXPECT_FALSE(b.isChannelDisconnected(0));
    b.freeOwnedBuffers();  // nothing of the host's is freed (ASan would tell)
}

// Wrapping clears only the states a block has used; a state marked past the channel count, or
// by a larger channel count before the buffers were reallocated, must still come back cleared.
TEST(AudioBlock, WrapClearsEveryChannelStateTheBlockEverUsed) {
    std::vector<float> a(8), b(8), c(8), d(8), e(8), f(8);
    float* host[6] = {a.data(), b.data(), c.data(), d.data(), e.data(), f.data()};
    AudioBlock blk;
    blk.allocateBuffers(6, 0);
    blk.wrapBuffers(host, 8);
    // Zeroing marks channel 5 silent. That mark is the leftover which the later wrap with only two
    // channels has to clear.
    blk.zeroChannel(5);
    ASSERT_TRUE(blk.getChannelState(5).m_bSilent);
    blk.allocateBuffers(2, 0);  // fewer channels: state 5 lies past the count now
    blk.wrapBuffers(host, 8);
    // Read through a const reference, so the check cannot itself be taken for a caller marking the
    // state, as the writable accessor below is used.
    EXPECT_FALSE(static_cast<const AudioBlock&>(blk).getChannelState(5).m_bSilent);

    blk.getChannelState(40).m_bSilent = true;  // a caller's mark far past the count
    blk.getChannelState(40).m_iUsers = 3;
    blk.getChannelState(1).m_iSilentFrom = 4;
    blk.wrapBuffers(host, 8);
    const AudioBlock& cb = blk;
    for (uint32_t ch : {1u, 40u}) {
        EXPECT_FALSE(cb.getChannelState(ch).m_bSilent) << ch;
        EXPECT_EQ(cb.getChannelState(ch).m_iUsers, 0u) << ch;
        EXPECT_EQ(cb.getChannelState(ch).m_iSilentFrom, 0u) << ch;
    }
    // The last state there is, which nothing here has touched, must read as clear too.
    EXPECT_FALSE(cb.getChannelState(ConstAudioBlock::kMaxChannels - 1).m_bSilent);
}

// A block counts as wholly disconnected when all 32 bits are set, not merely those of its
// channels. In 0xFFFFFFF8 bits 0 to 2 are clear, so its three channels are connected.
TEST(AudioBlock, MaskOfAllOnesMarksTheBlockAllDisconnected) {
    AudioBlock b;
    b.allocateBuffers(3, 4);
    b.applyMask(0xFFFFFFF8u);  // three channels, all connected
    EXPECT_FALSE(b.isAllDisconnected());
    EXPECT_FALSE(b.isChannelDisconnected(2));
    b.applyMask(0xFFFFFFFFu);
    EXPECT_TRUE(b.isAllDisconnected());
}

TEST(AudioBlock, CopyPassesSilenceAndMapEntriesOfAWholeBlock) {
    AudioBlock src, dst;
    src.allocateBuffers(2, 16);
    dst.allocateBuffers(2, 16);
    for (uint32_t c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i) src.getChannel(c)[i] = float(c * 100 + i);
    // The flag is set by hand although channel 1 holds 100 to 115. The copy must therefore carry
    // the state over and cannot work it out from the samples.
    src.getChannelState(1).m_bSilent = true;
    src.getChannelState(1).m_iSilentFrom = 5;
    src.getMap().add(10, 33);
    src.getMap().m_dRatio = 0.5;
    dst.copy(src, 0, 0, 16);
    EXPECT_EQ(std::memcmp(dst.getChannel(0), src.getChannel(0), 16 * sizeof(float)), 0);
    EXPECT_TRUE(dst.getChannelState(1).m_bSilent);
    EXPECT_EQ(dst.getChannelState(1).m_iSilentFrom, 5u);
    EXPECT_FALSE(dst.getChannelState(0).m_bSilent);
    ASSERT_EQ(dst.getMap().getCount(), 1);
    EXPECT_EQ(dst.getMap()[0].m_iSource, 10);
    EXPECT_EQ(dst.getMap()[0].m_iTarget, 33);
    // Entries past the count can be read and hold kFree.
    EXPECT_EQ(dst.getMap()[1].m_iSource, SourceTargetMap::kFree);
    EXPECT_DOUBLE_EQ(dst.getMap().m_dRatio, 0.5);
}

TEST(AudioBlock, CopyFromAllDisconnectedSourceMarksTargetAndCopiesNothing) {
    AudioBlock src, dst;
    src.allocateBuffers(1, 4);
    dst.allocateBuffers(1, 4);
    dst.getChannel(0)[0] = 7.f;
    src.getChannel(0)[0] = 1.f;
    src.applyMask(0xFFFFFFFFu);
    dst.copy(src, 0, 0, 4);
    EXPECT_TRUE(dst.isAllDisconnected());
    // The target keeps its own 7 and does not receive the source's 1, so whoever reads the block
    // must look at the disconnected mark before the samples.
    EXPECT_EQ(dst.getChannel(0)[0], 7.f);
}

TEST(AudioBlock, ClipLimitsAndKeepsASilentChannelSilent) {
    AudioBlock b;
    b.allocateBuffers(2, 4);
    const float v[4] = {-3.f, 0.5f, 1.5f, -0.25f};
    std::memcpy(b.getChannel(0), v, sizeof v);
    std::memset(b.getChannel(1), 0, sizeof v);
    b.getChannelState(1).m_bSilent = true;
    b.getChannelState(1).m_iSilentFrom = 0;
    b.clip(0, 4, 1.f);
    // With a limit of 1, -3 becomes -1 and 1.5 becomes 1; values inside the limit stay exactly as
    // they are.
    const float want[4] = {-1.f, 0.5f, 1.f, -0.25f};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.getChannel(0)[i], want[i]);
    EXPECT_TRUE(b.getChannelState(1).m_bSilent);
    EXPECT_FALSE(b.getChannelState(0).m_bSilent);
}

TEST(AudioBlock, SavesTheStreamFormByteForByte) {
    AudioBlock b;
    b.allocateBuffers(2, 2);
    b.getChannel(0)[0] = 1.f, b.getChannel(0)[1] = -2.f;
    b.getChannel(1)[0] = 0.5f, b.getChannel(1)[1] = 0.f;
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(64), size_t(64));
    b.save(s);
    const uint8_t want[] = {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,  // version, frames, channels
                            0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0,     // 1.0, -2.0
                            0, 0, 0, 0x3F, 0, 0, 0, 0};          // 0.5, 0.0
    // 28 bytes: 12 of header, then two channels of two 4-byte floats, one whole channel after the
    // other and little-endian.
    ASSERT_EQ(s.getDataLength(), int64_t(sizeof want));
    EXPECT_EQ(std::memcmp(s.getData(), want, sizeof want), 0);
}

TEST(AudioBlock, LoadsStoredChannelsAndSetsTheBusType) {
    struct Case {
        uint32_t channels, busType;
    } cases[] = {{3, 3}, {4, 5}, {1, 1}};
    for (const auto& c : cases) {
        AudioBlock src;
        src.allocateBuffers(c.channels, 5);
        for (uint32_t ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 5; ++i) src.getChannel(ch)[i] = float(ch * 10 + i);
        ZT::GP::MemoryStream s;
        s.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(256), size_t(256));
        src.save(s);
        // Saving leaves the position behind the last sample, so the stream is rewound before
        // loading.
        s.m_storage.seek64(0, ZT::GP::IStorage::eSeekStart);
        AudioBlock dst;
        ASSERT_TRUE(dst.load(s));
        EXPECT_EQ(dst.getBusType(), c.busType);
        EXPECT_EQ(dst.getFrames(), 5u);
        EXPECT_EQ(dst.getChannel(c.channels - 1)[4], float((c.channels - 1) * 10 + 4));
    }
}

TEST(AudioBlock, RejectsAStreamClaimingMoreSamplesThanItHolds) {
    // The header claims 0x0FFFFFFF frames in two channels, just under 2 GiB of floats, but a
    // single float follows. The load must fail and leave the block without channels.
    const uint8_t bytes[] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 2, 0, 0, 0, 0, 0, 0, 0};
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eRead, const_cast<uint8_t*>(bytes), sizeof bytes);
    AudioBlock b;
    EXPECT_FALSE(b.load(s));
    EXPECT_EQ(b.getNumChannels(), 0u);
}

TEST(AudioBlock, LoadIgnoresAnotherVersion) {
    const uint8_t bytes[] = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F};
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eRead, const_cast<uint8_t*>(bytes), sizeof bytes);
    AudioBlock b;
    EXPECT_FALSE(b.load(s));
    // Only the 4-byte version has been read. The rest would be a valid block of one frame and one
    // channel, so the version alone causes the refusal.
    EXPECT_EQ(s.m_storage.getPos64(), 4);
}

TEST(SourceTargetMap, MoveShiftsUsedEntriesAndResetFreesThem) {
    SourceTargetMap m;
    m.add(3, 4);
    m.add(8, 9);
    m.move(-2);
    EXPECT_EQ(m[0].m_iSource, 1);
    EXPECT_EQ(m[1].m_iSource, 6);
    // The free entry must not be shifted along with the used ones, or it would no longer equal
    // kFree.
    EXPECT_EQ(m[2].m_iSource, SourceTargetMap::kFree);
    m.reset();
    EXPECT_EQ(m.getCount(), 0);
}
