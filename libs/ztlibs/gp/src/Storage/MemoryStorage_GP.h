#pragma once
// Bytes in memory: a caller's fixed buffer, or a buffer of the storage's own that grows by
// blocks or by a factor. The size is the capacity of the buffer, not the number of bytes
// written: writers take the length of what they wrote from the position.
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "IStorage_GP.h"

namespace ZT::GP {

class MemoryStorage : public IStorage {
public:
    MemoryStorage() = default;
    ~MemoryStorage() override;

    // Over the caller's buffer: not owned, cannot grow, position 0, state 1. Always true.
    bool init(eAccessMode access, void* data, size_t size);
    // Own buffer of initialSize bytes (growBlock bytes when initialSize is 0), growing in
    // multiples of growBlock (growBlock 0: cannot grow). Bytes are not cleared. Always true.
    bool init(eAccessMode access, size_t initialSize, size_t growBlock);
    // Own buffer of initialSize bytes, growing by size * growFactor per step (factor <= 0:
    // cannot grow). Always true.
    bool init(eAccessMode access, size_t initialSize, float growFactor);
    // Lets integer literals pick the block form: init(eReadWrite, 0x40000, 0x40000).
    template <std::integral I>
    bool init(eAccessMode access, size_t initialSize, I growBlock)
    {
        return init(access, initialSize, static_cast<size_t>(growBlock));
    }
    // The init forms do not free an earlier own buffer: owners call deInit first.
    // Frees an own buffer and closes the storage.
    void deInit();

    size_t read(void* dst, size_t n) override;
    size_t write(const void* src, size_t n) override;
    int64_t getPos64() const override;
    void seek64(int64_t offset, eSeekMode mode) override;

    uint8_t* getData() const { return m_pBuffer; }
    uint64_t getSize() const { return m_iSize; }
    uint64_t getGrowBlock() const { return m_iGrowBlock; }
    float getGrowFactor() const { return m_fGrowFactor; }
    bool ownsBuffer() const { return m_bOwnsBuffer; }

private:
    // Makes room for n bytes at the position; answers how many of them can be written.
    size_t growFor(size_t n);
    void releaseBuffer();

    bool m_bOwnsBuffer = false;
    uint8_t* m_pBuffer = nullptr;
    uint64_t m_iSize = 0;
    uint64_t m_iGrowBlock = 0;  // 0: grow by factor
    float m_fGrowFactor = 0.0f;
    uint64_t m_iPosition = 0;
};

}  // namespace ZT::GP
