#include "MemoryStorage_GP.h"

#include <cmath>
#include <cstring>

namespace ZT::GP {

namespace {

// Streams move values of 1 to 8 bytes one call at a time; a fixed-size copy of those avoids
// a library call per value.
inline void copyBytes(uint8_t* dst, const uint8_t* src, size_t n)
{
    switch (n) {
    case 1: *dst = *src; return;
    case 2: std::memcpy(dst, src, 2); return;
    case 4: std::memcpy(dst, src, 4); return;
    case 8: std::memcpy(dst, src, 8); return;
    default: std::memcpy(dst, src, n); return;
    }
}

}  // namespace

MemoryStorage::~MemoryStorage()
{
    releaseBuffer();
}

void MemoryStorage::releaseBuffer()
{
    if (m_bOwnsBuffer)
        delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_bOwnsBuffer = false;
}

bool MemoryStorage::init(eAccessMode access, void* data, size_t size)
{
    m_bOwnsBuffer = false;
    m_pBuffer = static_cast<uint8_t*>(data);
    m_iSize = data != nullptr ? size : 0;
    m_iGrowBlock = 0;
    m_fGrowFactor = 0.0f;
    m_iPosition = 0;
    m_access = access;
    m_state = eOpen;
    return true;
}

bool MemoryStorage::init(eAccessMode access, size_t initialSize, size_t growBlock)
{
    const size_t size = initialSize != 0 ? initialSize : growBlock;
    m_pBuffer = new uint8_t[size];
    m_bOwnsBuffer = true;
    m_iSize = size;
    m_iGrowBlock = growBlock;
    m_fGrowFactor = 0.0f;
    m_iPosition = 0;
    m_access = access;
    m_state = eOpen;
    return true;
}

bool MemoryStorage::init(eAccessMode access, size_t initialSize, float growFactor)
{
    m_pBuffer = new uint8_t[initialSize];
    m_bOwnsBuffer = true;
    m_iSize = initialSize;
    m_iGrowBlock = 0;
    m_fGrowFactor = growFactor;
    m_iPosition = 0;
    m_access = access;
    m_state = eOpen;
    return true;
}

void MemoryStorage::deInit()
{
    releaseBuffer();
    m_iSize = 0;
    m_iGrowBlock = 0;
    m_fGrowFactor = 0.0f;
    m_iPosition = 0;
    m_access = eAccessNone;
    m_state = eClosed;
}

size_t MemoryStorage::read(void* dst, size_t n)
{
    if (m_state != eOpen && m_state != eAtEnd)
        return 0;
    if (n > m_iSize - m_iPosition) {
        n = static_cast<size_t>(m_iSize - m_iPosition);
        m_state = eError;
    }
    if (n != 0)
        copyBytes(static_cast<uint8_t*>(dst), m_pBuffer + m_iPosition, n);
    m_iPosition += n;
    if (m_iPosition >= m_iSize && m_state != eError)
        m_state = eAtEnd;
    return n;
}

size_t MemoryStorage::write(const void* src, size_t n)
{
    if (m_state != eOpen && m_state != eAtEnd)
        return 0;
    if (n > m_iSize - m_iPosition)
        n = growFor(n);
    if (n != 0)
        copyBytes(m_pBuffer + m_iPosition, static_cast<const uint8_t*>(src), n);
    m_iPosition += n;
    if (m_iPosition >= m_iSize && m_state != eError)
        m_state = eAtEnd;
    return n;
}

size_t MemoryStorage::growFor(size_t n)
{
    const uint64_t fits = m_iSize - m_iPosition;
    if (n > UINT64_MAX - m_iPosition) {  // the needed size is not representable
        m_state = eError;
        return static_cast<size_t>(fits);
    }
    const uint64_t needed = m_iPosition + n;
    uint64_t newSize = m_iSize;
    if (!m_bOwnsBuffer) {
        m_state = eError;
        return static_cast<size_t>(fits);
    }
    if (m_iGrowBlock != 0) {
        const uint64_t blocks = needed / m_iGrowBlock + (needed % m_iGrowBlock != 0 ? 1 : 0);
        if (blocks > UINT64_MAX / m_iGrowBlock) {
            m_state = eError;
            return static_cast<size_t>(fits);
        }
        newSize = blocks * m_iGrowBlock;
    } else if (m_fGrowFactor > 0.0f && std::isfinite(m_fGrowFactor)) {
        while (newSize < needed) {
            // The step is the product in single precision, truncated to whole bytes.
            const float step = static_cast<float>(newSize) * m_fGrowFactor;
            const uint64_t add = step >= 18446744073709551616.0f ? UINT64_MAX : static_cast<uint64_t>(step);
            if (add == 0 || add > UINT64_MAX - newSize) {
                // No progress possible (size 0, or a step that truncates to nothing):
                // fail like a buffer that cannot grow instead of looping.
                m_state = eError;
                return static_cast<size_t>(fits);
            }
            newSize += add;
        }
    } else {
        m_state = eError;
        return static_cast<size_t>(fits);
    }
    // Allocation failure propagates as std::bad_alloc with the old buffer kept.
    uint8_t* grown = new uint8_t[newSize];
    // Only the bytes before the position survive: those after it are about to be overwritten.
    if (m_iPosition != 0)
        std::memcpy(grown, m_pBuffer, static_cast<size_t>(m_iPosition));
    delete[] m_pBuffer;
    m_pBuffer = grown;
    m_iSize = newSize;
    m_state = eOpen;
    return n;
}

int64_t MemoryStorage::getPos64() const
{
    return m_state != eClosed ? static_cast<int64_t>(m_iPosition) : -1;
}

void MemoryStorage::seek64(int64_t offset, eSeekMode mode)
{
    // A closed storage has no data to move in; seeking must not make it look open.
    if (m_state == eClosed)
        return;
    int64_t target;
    switch (mode) {
    case eSeekCurrent:
        if (m_state != eOpen && m_state != eAtEnd)
            return;
        if (__builtin_add_overflow(static_cast<int64_t>(m_iPosition), offset, &target)) {
            m_state = eError;
            return;
        }
        break;
    case eSeekEnd:
        target = static_cast<int64_t>(m_iSize);
        break;
    case eSeekStart:
        target = offset;
        break;
    default:
        target = static_cast<int64_t>(m_iPosition);
        break;
    }
    if (target < 0 || static_cast<uint64_t>(target) > m_iSize) {
        m_state = eError;
        return;
    }
    m_iPosition = static_cast<uint64_t>(target);
    m_state = m_iPosition == m_iSize ? eAtEnd : eOpen;
}

}  // namespace ZT::GP
