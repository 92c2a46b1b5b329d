#pragma once
// The work buffers handed to the component's doBuffer: channels 0/1 main left/right, 2/3
// sidechain left/right when present. The instrument owns the buffers.
#include <cstddef>
#include <vector>

namespace ZT::EFK::AUDIO {

class AudioContext {
public:
    AudioContext(std::size_t channels, bool flag) : m_channels(channels, nullptr), m_bFlag(flag) {}

    std::size_t getNumChannels() const { return m_channels.size(); }
    float* getChannel(std::size_t c) const { return c < m_channels.size() ? m_channels[c] : nullptr; }
    void setChannel(std::size_t c, float* p) {
        if (c < m_channels.size()) m_channels[c] = p;
    }
    float* const* getChannels() const { return m_channels.data(); }
    bool getFlag() const { return m_bFlag; }

    std::vector<float*> m_channels;
    bool m_bFlag;
};

}  // namespace ZT::EFK::AUDIO
