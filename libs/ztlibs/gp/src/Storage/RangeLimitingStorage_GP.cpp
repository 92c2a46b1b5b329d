/*
 * Presents a byte window of another storage as a storage whose positions count from the window's
 * start. The only position is that of the inner storage, so moving the inner storage directly
 * moves this one too. Seeks translate the target, move the inner storage and then work out the
 * state from where it landed; reads and writes test that state but leave it as it is.
 */
#include "RangeLimitingStorage_GP.h"

#include <algorithm>

namespace ZT::GP {

namespace {

// O + L, saturated: offset and length may come from damaged container data.
int64_t windowEnd(int64_t offset, int64_t length)
{
    int64_t end;
    // With offset 100 and length INT64_MAX the sum would overflow, so the end becomes INT64_MAX.
    return __builtin_add_overflow(offset, length, &end) ? INT64_MAX : end;
}

}  // namespace

RangeLimitingStorage::~RangeLimitingStorage()
{
    deInit();
}

void RangeLimitingStorage::setUp(IStorage* inner, bool ownsInner, int64_t offset, int64_t length)
{
    m_pInner = inner;
    m_bOwnsInner = ownsInner;
    m_iOffset = offset;
    m_iLength = length;
    m_access = inner != nullptr ? inner->getAccessMode() : eAccessNone;
    m_state = inner != nullptr ? eOpen : eClosed;
}

void RangeLimitingStorage::deInit()
{
    // Clearing the pointer and the flag below makes a second call harmless, such as the destructor
    // after an explicit deInit.
    if (m_bOwnsInner)
        delete m_pInner;
    m_pInner = nullptr;
    m_bOwnsInner = false;
    m_access = eAccessNone;
    m_state = eClosed;
}

size_t RangeLimitingStorage::read(void* dst, size_t n)
{
    if ((m_state != eOpen && m_state != eAtEnd) || m_pInner == nullptr)
        return 0;
    if (m_iLength != 0) {
        const int64_t p = m_pInner->getPos64();
        if (p < m_iOffset || p > windowEnd(m_iOffset, m_iLength))
            return 0;
        // With offset 100, length 50 and the inner position at 130, a request for 40 bytes is cut
        // to 20. At position 150 it is cut to 0.
        n = static_cast<size_t>(std::min<uint64_t>(n, static_cast<uint64_t>(windowEnd(m_iOffset, m_iLength) - p)));
    }
    return m_pInner->read(dst, n);
}

size_t RangeLimitingStorage::write(const void* src, size_t n)
{
    if ((m_state != eOpen && m_state != eAtEnd) || m_pInner == nullptr)
        return 0;
    return m_pInner->write(src, n);
}

int64_t RangeLimitingStorage::getPos64() const
{
    if (m_pInner == nullptr)
        return -1;
    const int64_t p = m_pInner->getPos64();
    if (p < m_iOffset)
        return -1;
    // The end itself still counts as inside, so a fully read window reports its length as
    // position.
    if (m_iLength != 0 && p > windowEnd(m_iOffset, m_iLength))
        return -1;
    return p - m_iOffset;
}

void RangeLimitingStorage::seek64(int64_t offset, eSeekMode mode)
{
    if (m_pInner == nullptr)
        return;
    if (offset < 0 && mode != eSeekCurrent) {
        m_state = eError;
        return;
    }
    switch (mode) {
    case eSeekStart: {
        int64_t target;
        // The overflow is caught before the inner storage is moved, so its position survives this
        // error.
        if (__builtin_add_overflow(m_iOffset, offset, &target)) {
            m_state = eError;
            return;
        }
        m_pInner->seek64(target, eSeekStart);
        break;
    }
    case eSeekEnd:
        if (m_iLength != 0)
            m_pInner->seek64(windowEnd(m_iOffset, m_iLength), eSeekStart);
        else
            m_pInner->seek64(0, eSeekEnd);
        break;
    case eSeekCurrent:
        m_pInner->seek64(offset, eSeekCurrent);
        break;
    default:
        break;
    }
    const eState inner = m_pInner->getState();
    // An inner state other than open, at-end included, is taken over and the window check is
    // skipped.
    if (inner != eOpen) {
        m_state = inner;
        return;
    }
    // With offset 100 and length 50, landing on 99 or 151 is an error, 150 is at the end and 149
    // is open. The inner storage stays where it landed. The old state is not tested on entry, so a
    // later seek into the window recovers from an error.
    const int64_t p = m_pInner->getPos64();
    if (p < m_iOffset)
        m_state = eError;
    else if (m_iLength != 0 && p > windowEnd(m_iOffset, m_iLength))
        m_state = eError;
    else if (m_iLength != 0 && p == windowEnd(m_iOffset, m_iLength))
        m_state = eAtEnd;
    else
        m_state = eOpen;
}

}  // namespace ZT::GP
