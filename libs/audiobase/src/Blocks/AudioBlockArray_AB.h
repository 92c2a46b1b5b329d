#pragma once
// The blocks of all buses of one direction. Owns its blocks.
#include <cstdint>
#include <vector>

#include "AudioBlock_AB.h"

namespace ZT::AB {

class AudioBlockArray {
public:
    AudioBlockArray() = default;
    ~AudioBlockArray() { clear(); }
    AudioBlockArray(const AudioBlockArray&) = delete;
    AudioBlockArray& operator=(const AudioBlockArray&) = delete;

    // Deletes the blocks; frames, allocated frames and the advanced flag back to 0.
    void clear();
    size_t size() const { return m_blocks.size(); }
    AudioBlock* operator[](size_t i) const { return m_blocks[i]; }
    uint32_t getNumChannels() const;

    std::vector<AudioBlock*> m_blocks;
    uint32_t m_iAllocatedFrames = 0;
    uint32_t m_iFrames = 0;
    uint32_t m_iAdvanced = 0;  // non-zero while the blocks' channel pointers are moved forward
    uint64_t m_iReserved = 0;
};

}  // namespace ZT::AB
