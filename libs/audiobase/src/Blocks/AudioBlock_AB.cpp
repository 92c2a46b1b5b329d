/*
 * Converts between bus types and channel counts, and implements the sample blocks, their
 * source-to-target frame map and the array that owns them. A block takes its channel count from
 * allocateBuffers, and wrapBuffers swaps in host pointers under that count. advance shifts those
 * pointers forward, so m_iFrameOffset must stay in step with them for a free or takeBackAdvance to
 * find the buffer start again. Silence marks travel beside the samples: code that writes samples
 * must also set, drop or clear the channel's mark.
 */
#include "AudioBlock_AB.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AudioBlockArray_AB.h"
#include "BusProperties_AB.h"
#include "Stream_GP.h"

namespace ZT::AB {

// ---- bus types ----

uint32_t channelsOfBusType(uint32_t busType) {
    // Types 3 and 4 both have 3 channels, so busTypeOfChannels cannot undo this table for type 4:
    // it answers 3 for 3 channels.
    static constexpr uint32_t kChannels[10] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
    return busType < 10 ? kChannels[busType] : 8;
}

uint32_t busTypeOfChannels(uint32_t channels) {
    static constexpr uint32_t kTypes[9] = {0, 1, 2, 3, 5, 6, 7, 8, 9};
    // Above 8 channels the type is 255, which channelsOfBusType turns into 8, so the real count
    // must come from the block.
    return channels <= 8 ? kTypes[channels] : 255;
}

// ---- source/target map ----

void SourceTargetMap::reset() {
    // Entries are packed from the front, so the first free one ends the walk here and in move,
    // getCount and copy; a gap would hide what follows it.
    for (auto& e : m_entries) {
        if (e.m_iSource == kFree) break;
        e = tEntry{};
    }
}

void SourceTargetMap::move(int delta) {
    for (auto& e : m_entries) {
        if (e.m_iSource == kFree) break;
        e.m_iSource += delta;
    }
}

bool SourceTargetMap::add(int32_t source, int32_t target) {
    for (auto& e : m_entries) {
        if (e.m_iSource == kFree) {
            e.m_iSource = source;
            e.m_iTarget = target;
            return true;
        }
    }
    // The map is full: the pair is dropped and the existing entries stay.
    return false;
}

int SourceTargetMap::getCount() const {
    int n = 0;
    while (n < kNumEntries && m_entries[n].m_iSource != kFree) ++n;
    return n;
}

// ---- block array ----

void AudioBlockArray::clear() {
    for (AudioBlock* b : m_blocks) delete b;
    m_blocks.clear();
    m_iAllocatedFrames = m_iFrames = m_iAdvanced = 0;
}

uint32_t AudioBlockArray::getNumChannels() const {
    uint32_t n = 0;
    for (const AudioBlock* b : m_blocks) n += b->getNumChannels();
    return n;
}

// ---- blocks ----

ConstAudioBlock::ConstAudioBlock() { std::fill(std::begin(m_pOwnChannels), std::end(m_pOwnChannels), nullptr); }

ConstAudioBlock::~ConstAudioBlock() = default;

AudioBlock::~AudioBlock() { freeOwnedBuffers(); }

void AudioBlock::freeOwnedBuffers() noexcept {
    if (m_bOwnsBuffers) {
        // free needs the address aligned_alloc returned, so the advance is subtracted before the
        // offset is zeroed below.
        for (uint32_t c = 0; c < m_iNumChannels; ++c)
            if (m_pOwnChannels[c]) std::free(m_pOwnChannels[c] - m_iFrameOffset);
    }
    std::fill(m_pOwnChannels, m_pOwnChannels + m_iNumChannels, nullptr);
    // Remembers the old channel count before it is zeroed. A 6-channel block reallocated with 2
    // channels thus still has 6 states cleared, not 2.
    m_iStatesInUse = std::max(m_iStatesInUse, m_iNumChannels);
    m_bOwnsBuffers = false;
    m_iCapacity = m_iFrames = m_iNumChannels = m_iFrameOffset = 0;
    m_ppChannels = nullptr;
}

void AudioBlock::allocateBuffers(uint32_t channels, uint32_t frames) noexcept {
    freeOwnedBuffers();
    channels = std::min(channels, kMaxChannels);
    m_iNumChannels = channels;
    m_iCapacity = m_iFrames = frames;
    m_bOwnsBuffers = true;
    clearChannelStates();
    for (uint32_t c = 0; c < channels; ++c) {
        if (frames == 0) continue;
        // aligned_alloc wants a size that is a multiple of the alignment: 100 frames are 400
        // bytes, rounded up to 416.
        const size_t bytes = (size_t(frames) * sizeof(float) + 31) & ~size_t(31);
        m_pOwnChannels[c] = static_cast<float*>(std::aligned_alloc(32, bytes));
    }
    m_ppChannels = channels ? m_pOwnChannels : nullptr;
}

void AudioBlock::wrapBuffers(float* const* host, uint32_t frames) noexcept {
    const uint32_t channels = m_iNumChannels;
    if (m_bOwnsBuffers) {
        for (uint32_t c = 0; c < channels; ++c)
            if (m_pOwnChannels[c]) std::free(m_pOwnChannels[c] - m_iFrameOffset);
        m_bOwnsBuffers = false;
    }
    // Must follow the free above, which still needs the old offset.
    m_iFrameOffset = 0;
    m_pMap->reset();
    // Without a host array the channels become null but keep their count, so getChannel returns
    // null for them.
    for (uint32_t c = 0; c < channels; ++c) m_pOwnChannels[c] = host ? host[c] : nullptr;
    m_ppChannels = channels ? m_pOwnChannels : nullptr;
    m_iFrames = m_iCapacity = frames;
    clearChannelStates();
}

void AudioBlock::advance(uint32_t n) noexcept {
    n = std::min(n, m_iFrames);
    for (uint32_t c = 0; c < m_iNumChannels; ++c)
        if (m_pOwnChannels[c]) m_pOwnChannels[c] += n;
    // With 512 frames, advance(128) leaves offset 128 and 384 frames and capacity; further
    // advances add to the offset.
    m_iFrameOffset += n;
    m_iFrames -= n;
    m_iCapacity -= n;
}

void AudioBlock::takeBackAdvance() noexcept {
    for (uint32_t c = 0; c < m_iNumChannels; ++c) {
        if (m_pOwnChannels[c]) m_pOwnChannels[c] -= m_iFrameOffset;
        // A mark counts frames from the advanced pointer. Silence from frame 0 after an advance of
        // 128 would, once the pointer is back, wrongly cover the first 128 frames.
        m_channelStates[c].m_bSilent = false;
    }
    m_iCapacity += m_iFrameOffset;
    m_iFrameOffset = 0;
}

void AudioBlock::clearChannelStates() noexcept {
    // States written directly lie below the channel count, those reached through getChannelState
    // below m_iStatesInUse; the larger bound covers both.
    const uint32_t used = std::min(kMaxChannels, std::max(m_iStatesInUse, m_iNumChannels));
    for (uint32_t c = 0; c < used; ++c) m_channelStates[c] = ChannelState{};
    m_iStatesInUse = 0;
}

void AudioBlock::applyMask(uint32_t mask) noexcept {
    if (mask == 0xFFFFFFFFu) {
        m_bAllDisconnected = true;
        return;
    }
    m_bAllDisconnected = false;
    // Channels from 32 up become connected, as the mask has no bits for them; 0x5 disconnects
    // channels 0 and 2 alone.
    m_disconnected.reset();
    for (uint32_t c = 0; c < 32; ++c)
        if (mask & (1u << c)) m_disconnected.set(c);
}

void AudioBlock::zeroChannel(uint32_t c) noexcept {
    if (c >= m_iNumChannels) return;
    if (float* p = getChannel(c)) std::memset(p, 0, sizeof(float) * m_iFrames);
    // A channel without a buffer is marked silent too.
    m_channelStates[c].m_bSilent = true;
    m_channelStates[c].m_iSilentFrom = 0;
}

void AudioBlock::copy(const ConstAudioBlock& source, uint32_t destOffset, uint32_t sourceOffset,
                      uint32_t count) noexcept {
    // With nothing to copy, only the disconnection flag changes; samples, frames and map stay.
    // Otherwise destOffset + count must fit this block's capacity, and sourceOffset + count the
    // source's.
    if (source.isAllDisconnected() || !source.getChannels()) {
        m_bAllDisconnected = true;
        return;
    }
    m_bAllDisconnected = false;
    m_disconnected = source.getDisconnected();
    // The source's silence position holds for the destination only when all its frames land at the
    // same indices.
    const bool whole = destOffset == 0 && sourceOffset == 0 && count == source.getFrames();
    const uint32_t channels = std::min(m_iNumChannels, source.getNumChannels());
    for (uint32_t c = 0; c < channels; ++c) {
        if (source.isChannelDisconnected(c)) continue;
        const float* src = source.getChannel(c);
        float* dst = getChannel(c);
        ChannelState& st = m_channelStates[c];
        ++st.m_iUsers;
        if (dst && count) {
            if (src) std::memcpy(dst + destOffset, src + sourceOffset, sizeof(float) * count);
            else std::memset(dst + destOffset, 0, sizeof(float) * count);
        }
        --st.m_iUsers;
        st.m_bSilent = false;
        const ChannelState& ss = source.getChannelState(c);
        // A source channel with a writer counted on it may be changing, so its mark is not taken
        // over.
        if (whole && ss.m_bSilent && ss.m_iUsers == 0) {
            st.m_bSilent = true;
            st.m_iSilentFrom = ss.m_iSilentFrom;
        }
    }
    // The length grows but never shrinks: 64 frames copied to offset 448 of a 256-frame block make
    // it 512.
    m_iFrames = std::max(m_iFrames, destOffset + count);
    m_pMap->reset();
    const SourceTargetMap& sm = source.getMap();
    for (int i = 0; i < SourceTargetMap::kNumEntries; ++i) {
        const auto& e = sm[i];
        if (e.m_iSource == SourceTargetMap::kFree) break;
        if (e.m_iSource >= int64_t(destOffset) && e.m_iSource <= int64_t(destOffset) + count)
            m_pMap->add(e.m_iSource, int32_t(float(e.m_iTarget)));
    }
    m_pMap->m_dRatio = sm.m_dRatio;
    m_pMap->move(int(sourceOffset));
}

void AudioBlock::clip(uint32_t start, uint32_t count, float limit) noexcept {
    const bool whole = count == m_iFrames;
    for (uint32_t c = 0; c < m_iNumChannels; ++c) {
        if (isChannelDisconnected(c)) continue;
        float* p = getChannel(c);
        if (!p) continue;
        ChannelState& st = m_channelStates[c];
        const bool wasSilent = st.m_bSilent && st.m_iUsers == 0;
        const uint32_t silentFrom = st.m_iSilentFrom;
        ++st.m_iUsers;
        // limit must not be negative, since std::clamp needs its lower bound at or below the
        // upper.
        for (uint32_t i = start; i < start + count && i < m_iCapacity; ++i) p[i] = std::clamp(p[i], -limit, limit);
        --st.m_iUsers;
        st.m_bSilent = false;
        // Clamping leaves zeros as zeros, so the mark survives when count equals the block's
        // frames; a shorter clip drops it.
        if (wasSilent && whole) {
            st.m_bSilent = true;
            st.m_iSilentFrom = silentFrom;
        }
    }
}

void AudioBlock::save(ZT::GP::Stream& stream) const {
    stream.writeU32(1);
    stream.writeU32(m_iFrames);
    stream.writeU32(m_iNumChannels);
    for (uint32_t c = 0; c < m_iNumChannels; ++c) {
        const float* p = ConstAudioBlock::getChannel(c);
        // A missing buffer is written as zeros, so the sample count matches the header that load
        // relies on.
        for (uint32_t i = 0; i < m_iFrames; ++i) stream.writeF32(p ? p[i] : 0.f);
    }
}

bool AudioBlock::load(ZT::GP::Stream& stream) {
    if (stream.readU32() != 1) return false;
    const uint32_t frames = stream.readU32();
    const uint32_t channels = stream.readU32();
    if (channels > kMaxChannels) return false;
    // Bound the stored size by what the storage can still hold, before allocating for it.
    if (ZT::GP::IStorage* s = stream.getStorage()) {
        if (s->getState() == ZT::GP::IStorage::eError) return false;
        const int64_t pos = s->getPos64();
        s->seek64(0, ZT::GP::IStorage::eSeekEnd);
        const int64_t end = s->getPos64();
        s->seek64(pos, ZT::GP::IStorage::eSeekStart);
        // The product is formed in 64 bits, where 512 channels of 2^32 frames still fit.
        if (pos < 0 || end < pos || uint64_t(channels) * frames * 4 > uint64_t(end - pos)) return false;
    }
    // Buffers that are large enough are reused, and with them the block's own channel count and
    // bus type.
    if (m_iNumChannels < channels || m_iCapacity < frames) {
        const uint32_t old = m_iNumChannels;
        allocateBuffers(channels, frames);
        if (channels != old) m_iBusType = busTypeOfChannels(channels);
        for (uint32_t c = 0; c < channels; ++c)
            if (frames && !m_pOwnChannels[c]) return false;
    }
    m_iFrames = frames;
    for (uint32_t c = 0; c < channels; ++c) {
        float* p = getChannel(c);
        for (uint32_t i = 0; i < frames; ++i) p[i] = stream.readF32();
    }
    // Marks from before the load do not describe the new samples.
    clearChannelStates();
    return true;
}

}  // namespace ZT::AB
