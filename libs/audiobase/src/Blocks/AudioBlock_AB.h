#pragma once
// The channel buffers of one bus for one host block. A block either wraps a host's buffers
// (the pointers are copied into the block, the memory is never freed) or owns 32-byte-aligned
// buffers. Used on the audio thread, or under the instance lock while it is set up.
#include <bitset>
#include <cstdint>

#include "SourceTargetMap_AB.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::AB {

struct ChannelState {
    uint32_t m_iSilentFrom = 0;  // with m_bSilent: silence from this frame to the end of the block
    bool m_bSilent = false;
    uint32_t m_iUsers = 0;  // operations writing the channel right now
};

class ConstAudioBlock {
public:
    static constexpr uint32_t kMaxChannels = 512;
    using tDisconnected = std::bitset<kMaxChannels>;

    ConstAudioBlock();
    virtual ~ConstAudioBlock();
    ConstAudioBlock(const ConstAudioBlock&) = delete;
    ConstAudioBlock& operator=(const ConstAudioBlock&) = delete;

    uint32_t getNumChannels() const { return m_iNumChannels; }
    // Null when the block has no channels; a single channel may be null (failed allocation).
    float* const* getChannels() const { return m_ppChannels; }
    const float* getChannel(uint32_t c) const { return m_ppChannels && c < m_iNumChannels ? m_ppChannels[c] : nullptr; }
    const ChannelState& getChannelState(uint32_t c) const { return m_channelStates[c]; }
    const tDisconnected& getDisconnected() const { return m_disconnected; }
    bool isChannelDisconnected(uint32_t c) const { return m_bAllDisconnected || (c < kMaxChannels && m_disconnected[c]); }
    bool isAllDisconnected() const { return m_bAllDisconnected; }
    bool ownsBuffers() const { return m_bOwnsBuffers; }
    uint32_t getBusType() const { return m_iBusType; }
    uint32_t getCapacity() const { return m_iCapacity; }
    uint32_t getFrames() const { return m_iFrames; }
    uint32_t getFrameOffset() const { return m_iFrameOffset; }
    const SourceTargetMap& getMap() const { return *m_pMap; }

protected:
    uint32_t m_iNumChannels = 0;
    float* m_pOwnChannels[kMaxChannels];
    ChannelState m_channelStates[kMaxChannels];
    float** m_ppChannels = nullptr;
    tDisconnected m_disconnected;
    uint32_t m_iBusType = 0;
    bool m_bOwnsBuffers = false;
    bool m_bAllDisconnected = false;
    uint32_t m_iCapacity = 0;
    uint32_t m_iFrames = 0;
    uint32_t m_iFrameOffset = 0;
    SourceTargetMap m_map;
    SourceTargetMap* m_pMap = &m_map;
    // States past this index are still as cleared: a block clears only the ones it has used
    // (it runs once per host block on the audio thread).
    uint32_t m_iStatesInUse = 0;
};

class AudioBlock : public ConstAudioBlock {
public:
    AudioBlock() = default;
    ~AudioBlock() override;

    using ConstAudioBlock::getChannel;
    using ConstAudioBlock::getChannelState;
    using ConstAudioBlock::getMap;
    float* getChannel(uint32_t c) { return m_ppChannels && c < m_iNumChannels ? m_ppChannels[c] : nullptr; }
    ChannelState& getChannelState(uint32_t c) {
        if (c >= m_iStatesInUse) m_iStatesInUse = c + 1;
        return m_channelStates[c];
    }
    SourceTargetMap& getMap() { return *m_pMap; }

    // Frees owned buffers, then owns channels x frames (contents undefined). A buffer that
    // cannot be allocated stays null; with 0 frames every pointer is null. Never throws.
    void allocateBuffers(uint32_t channels, uint32_t frames) noexcept;
    void freeOwnedBuffers() noexcept;
    // Audio thread: point the block's channels at a host's buffers (as many as the block has
    // channels), frames = capacity = frames. Keeps channel count and disconnection; resets the
    // offset, the map and the channel states. Owned buffers are freed first (none after set-up).
    void wrapBuffers(float* const* host, uint32_t frames) noexcept;
    // Moves the channel pointers forward by n frames (n <= frames).
    void advance(uint32_t n) noexcept;
    // Takes back every advance and clears the silence marks.
    void takeBackAdvance() noexcept;

    void setBusType(uint32_t type) { m_iBusType = type; }
    void setFrames(uint32_t frames) { m_iFrames = frames; }
    void setAllDisconnected(bool b) { m_bAllDisconnected = b; }
    void setDisconnected(const tDisconnected& set) { m_disconnected = set; }
    void clearChannelStates() noexcept;
    // Disconnection mask of the first 32 channels: all ones marks the block all-disconnected.
    void applyMask(uint32_t mask) noexcept;
    // Zeroes a channel over the block's frames and marks it silent from frame 0.
    void zeroChannel(uint32_t c) noexcept;

    void copy(const ConstAudioBlock& source, uint32_t destOffset, uint32_t sourceOffset, uint32_t count) noexcept;
    void clip(uint32_t start, uint32_t count, float limit) noexcept;

    // Stream form: u32 version 1, u32 frames, u32 channels, f32 samples channel after channel.
    void save(ZT::GP::Stream& stream) const;
    // False (nothing read past the version) for another version or a failed allocation.
    bool load(ZT::GP::Stream& stream);
};

}  // namespace ZT::AB
