/*
 * Joins a row of part storages into one continuous byte range. m_iCurrentPart selects the part in
 * use, with -1 for none, and m_iPartStart is the offset of its first byte, so the overall position
 * is that start plus the part's own position. read and write use up the current part and step to
 * the next through openPartStorageAt, while seek64 walks from part 0 until the target falls inside
 * a part. The sizes behind this are cached in m_partSizes and measured again after writes, as
 * flagged by m_bSizesChanged.
 */
#include "MultiPartStorage_GP.h"

#include <algorithm>

#include "FileStorage_GP.h"

namespace ZT::GP {

// Empties the slot but keeps it in m_parts, so the indexes of later parts stay valid.
template <class TPart>
void MultiPartStorage<TPart>::closePart(int n)
{
    if (n >= 0 && static_cast<size_t>(n) < m_parts.size())
        m_parts[n].reset();
}

// With the current part at -1, the next read or write first tries to open part 0.
template <class TPart>
void MultiPartStorage<TPart>::close()
{
    m_parts.clear();
    m_partSizes.clear();
    m_iCurrentPart = -1;
    m_iPartStart = 0;
    m_access = eAccessNone;
    m_state = eClosed;
}

// The cached size, with no measuring and whether or not the part is set; 0 outside the table.
template <class TPart>
int64_t MultiPartStorage<TPart>::recordedSize(int n) const
{
    return n >= 0 && static_cast<size_t>(n) < m_partSizes.size() ? m_partSizes[n] : 0;
}

// An unset part counts as 0 even if a size is recorded. m_partSizes needs an entry for each set
// part, because it is indexed here without a check of its own.
template <class TPart>
int64_t MultiPartStorage<TPart>::getPartSize(int n)
{
    if (!isPartSet(n))
        return 0;
    if (m_bSizesChanged || (isWriting() && n == m_iCurrentPart))
        m_partSizes[n] = measurePart(n);
    return m_partSizes[n];
}

// Sum of the sizes before part n: with parts of 100, 50 and 70 bytes, part 2 starts at 150.
template <class TPart>
int64_t MultiPartStorage<TPart>::getPartOffset(int n)
{
    int64_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum += getPartSize(i);
    return sum;
}

template <class TPart>
int64_t MultiPartStorage<TPart>::getCurrentStorageSize()
{
    int64_t sum = 0;
    for (size_t i = 0; i < m_parts.size(); ++i)
        sum += getPartSize(static_cast<int>(i));
    // Cleared only after the loop: getPartSize leaves the flag alone, since clearing it at the
    // first part would keep the later sizes stale.
    m_bSizesChanged = false;
    return sum;
}

// While writing, a part may fill up to m_iMaxPartSize; otherwise it ends where its bytes end.
template <class TPart>
int64_t MultiPartStorage<TPart>::getMaximumPartSizeForCurrentMode(int n)
{
    return isWriting() ? m_iMaxPartSize : getPartSize(n);
}

// Makes part n current and rewinds it. An index past the last part works only while writing, which
// is how new parts come into being. A failure can leave m_iCurrentPart at 0 or unchanged, so
// callers that give up set it to -1 themselves.
template <class TPart>
bool MultiPartStorage<TPart>::openPartStorageAt(int n)
{
    if (n >= 0 && static_cast<size_t>(n) < m_parts.size()) {
        m_iCurrentPart = 0;
        m_iPartStart = 0;
        if (m_parts[n]) {
            m_iCurrentPart = n;
            m_iPartStart = getPartOffset(n);
            m_parts[n]->seek64(0, eSeekStart);
            // A successful rewind also takes a FileStorage out of eError, so this state tells
            // whether the part is usable now.
            const eState st = m_parts[n]->getState();
            return st == eOpen || st == eAtEnd;
        }
        if (openPart(n) && m_parts[n]) {
            m_iCurrentPart = n;
            m_iPartStart = getPartOffset(n);
            m_parts[n]->seek64(0, eSeekStart);
            return true;
        }
        closePart(n);
        m_iCurrentPart = 0;
        m_iPartStart = 0;
        m_state = eError;
        return false;
    }
    if (isWriting() && n >= 0) {
        if (openPart(n) && isPartSet(n)) {
            m_iCurrentPart = n;
            m_iPartStart = getPartOffset(n);
            m_parts[n]->seek64(0, eSeekStart);
            return true;
        }
        closePart(n);
    }
    return false;
}

// With parts of 100 and 50 bytes, reading 30 at position 90 takes 10 bytes from part 0, opens part
// 1 and takes 20 there, which leaves the position at 120.
template <class TPart>
size_t MultiPartStorage<TPart>::read(void* dst, size_t len)
{
    if (m_iCurrentPart < 0 && !openPartStorageAt(0)) {
        m_iCurrentPart = -1;
        m_state = eError;
        return 0;
    }
    auto* d = static_cast<uint8_t*>(dst);
    size_t total = 0;
    for (;;) {
        const int cur = m_iCurrentPart;
        if (cur < 0 || static_cast<size_t>(cur) >= m_parts.size())
            return total;
        if (!m_parts[cur] && !openPartStorageAt(cur)) {
            m_iCurrentPart = -1;
            m_state = eError;
            return total;
        }
        TPart& part = *m_parts[cur];
        const int64_t pos = part.getPos64();
        // A position of -1 is taken as 0, and the outer max keeps a position beyond the size from
        // wrapping to a huge unsigned count.
        const uint64_t remaining = static_cast<uint64_t>(std::max<int64_t>(getPartSize(cur) - std::max<int64_t>(pos, 0), 0));
        if (remaining >= len) {
            const size_t got = part.read(d, len);
            m_state = got == len ? eAtEnd : eError;
            return total + got;
        }
        // Nothing left here: go on without consuming len, which also steps over empty parts. After
        // the last part this is a plain end, not an error.
        if (remaining == 0) {
            if (static_cast<size_t>(cur) + 1 < m_parts.size()) {
                if (!openPartStorageAt(cur + 1)) {
                    m_iCurrentPart = -1;
                    m_state = eError;
                    return total;
                }
                continue;
            }
            m_state = eAtEnd;
            return total;
        }
        const size_t got = part.read(d, static_cast<size_t>(remaining));
        total += got;
        d += got;
        // A part shorter than it claimed: the following bytes would land at the wrong place.
        if (got < remaining || !openPartStorageAt(cur + 1)) {
            m_iCurrentPart = -1;
            m_state = eError;
            return total;
        }
        len -= got;
        if (len == 0)
            return total;
    }
}

// With a limit of 100 and the part at 80, writing 50 puts 20 here and 30 into the next part. A
// failure reports 0, even when earlier bytes of the call were already stored.
template <class TPart>
size_t MultiPartStorage<TPart>::write(const void* src, size_t len)
{
    if (m_iCurrentPart < 0 && !openPartStorageAt(0)) {
        m_state = eError;
        return 0;
    }
    if (len == 0) {
        m_state = eError;
        return 0;
    }
    const auto* s = static_cast<const uint8_t*>(src);
    size_t written = 0;
    while (m_iCurrentPart >= 0) {
        const int n = m_iCurrentPart;
        if (!isPartSet(n)) {
            if (!openPart(n) || !isPartSet(n)) {
                closePart(n);
                m_state = eError;
                return 0;
            }
            m_parts[n]->seek64(0, eSeekStart);
        }
        TPart& part = *m_parts[n];
        const uint64_t room = static_cast<uint64_t>(
            std::max<int64_t>(getMaximumPartSizeForCurrentMode(n) - std::max<int64_t>(part.getPos64(), 0), 0));
        // An exact fit ends here too, so the next part is opened only once there are bytes for it.
        if (len <= room) {
            m_bSizesChanged = true;
            return written + part.write(s, len);
        }
        if (room > 0) {
            const size_t c = part.write(s, static_cast<size_t>(room));
            if (c < room) {
                m_state = eError;
                return 0;
            }
            written += c;
            s += c;
            len -= c;
        } else if (!openPartStorageAt(n + 1)) {
            m_iCurrentPart = -1;
            m_state = eError;
            return 0;
        }
    }
    if (written > 0) {
        m_bSizesChanged = true;
        m_state = eOpen;
        return written;
    }
    m_state = eError;
    return 0;
}

template <class TPart>
int64_t MultiPartStorage<TPart>::getPos64() const
{
    if (m_iCurrentPart < 0 || static_cast<size_t>(m_iCurrentPart) >= m_parts.size()) {
        // The interface's position query is const; a lost position still marks the storage.
        const_cast<MultiPartStorage*>(this)->m_state = eError;
        return -1;
    }
    if (!m_parts[m_iCurrentPart])
        return 0;
    return m_parts[m_iCurrentPart]->getPos64() + m_iPartStart;
}

// Finds the part by subtracting sizes from the front: with parts of 100 and 50 bytes, target 120
// becomes position 20 in part 1. A negative or overflowing target sets eError and leaves the
// current part as it was.
template <class TPart>
void MultiPartStorage<TPart>::seek64(int64_t offset, eSeekMode mode)
{
    int64_t target;
    switch (mode) {
    case eSeekStart:
        target = offset;
        break;
    case eSeekCurrent: {
        const int64_t cur = m_iCurrentPart < 0 ? 0 : std::max<int64_t>(getPos64(), 0);
        if (__builtin_add_overflow(offset, cur, &target)) {
            m_state = eError;
            return;
        }
        break;
    }
    case eSeekEnd:
        if (__builtin_add_overflow(getCurrentStorageSize(), offset, &target)) {
            m_state = eError;
            return;
        }
        break;
    default:
        return;
    }
    if (target < 0) {
        m_state = eError;
        return;
    }
    int n = 0;
    int64_t start = 0;
    if (target == 0) {
        if (!openPartStorageAt(0)) {
            m_iCurrentPart = -1;
            m_state = eError;
            return;
        }
    } else {
        for (;; ++n) {
            if (static_cast<size_t>(n) >= m_parts.size() && !isWriting()) {
                m_iCurrentPart = -1;
                m_state = eError;
                return;
            }
            if (!isPartSet(n)) {
                if (!openPartStorageAt(n)) {
                    m_iCurrentPart = -1;
                    m_state = eError;
                    return;
                }
            }
            // While writing, the recorded size may lag behind the part, so it is measured again.
            const int64_t size = isWriting() ? measurePart(n) : recordedSize(n);
            // A target on a boundary stays at the end of the earlier part, so the very end of the
            // data needs no further part. A read from there steps on by itself.
            if (target - start <= size)
                break;
            // An empty part brings the target no nearer; while writing, the walk would otherwise
            // keep opening new parts.
            if (size <= 0) {
                m_state = eError;
                return;
            }
            start += size;
        }
        // openPartStorageAt may have changed both values during the walk, so they are set from the
        // walk's own result.
        m_iCurrentPart = n;
        m_iPartStart = start;
    }
    TPart& part = *m_parts[n];
    part.seek64(target - start, eSeekStart);
    const eState st = part.getState();
    if (st != eOpen && st != eAtEnd)
        m_state = eError;
    else if (m_state == eClosed || m_state == eError)
        m_state = eOpen;
}

// The member definitions are in this source file, so each part type in use needs an instantiation
// here to link.
template class MultiPartStorage<FileStorage>;

}  // namespace ZT::GP
