#pragma once
// A window (offset, length) into another storage. Reads stop at the window's end; writes are
// passed on unlimited. Its access mode and state are its own; the state changes only by seeks
// and by being set up.
#include <cstddef>
#include <cstdint>

#include "IStorage_GP.h"

namespace ZT::GP {

class RangeLimitingStorage : public IStorage {
public:
    RangeLimitingStorage() = default;
    ~RangeLimitingStorage() override;

    // Sets the window over `inner` (length 0: up to the end of inner) with inner's access
    // mode and state 1. The inner storage is not moved. An owned inner storage is deleted
    // by deInit and the destructor.
    void setUp(IStorage* inner, bool ownsInner, int64_t offset, int64_t length);
    // Deletes an owned inner storage and closes the window.
    void deInit();

    size_t read(void* dst, size_t n) override;
    size_t write(const void* src, size_t n) override;
    // The inner position minus the offset; -1 when the inner position is outside the window.
    int64_t getPos64() const override;
    void seek64(int64_t offset, eSeekMode mode) override;

    IStorage* getInner() const { return m_pInner; }
    bool ownsInner() const { return m_bOwnsInner; }
    int64_t getOffset() const { return m_iOffset; }
    int64_t getLength() const { return m_iLength; }

protected:
    IStorage* m_pInner = nullptr;
    bool m_bOwnsInner = false;
    int64_t m_iOffset = 0;
    int64_t m_iLength = 0;  // 0: unbounded
};

}  // namespace ZT::GP
