/*
 * Reads containers that may be spread over several part files and finds items in their tables of
 * contents by name or index. For a container opened for reading, open sets up the part list, walks
 * the chain of tables into m_tables and checks that their positions can be reached. A subpath is
 * then resolved through findItem into child parsers, the last of which holds the item's range.
 * Positions count across the parts as one stream. The functions that walk tables or meta headers
 * save the position and hand it to restorePosition. Lookups need an open storage without a child.
 */
#include "FileContainerStorage_GP.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "FileName_GP.h"
#include "LexicalCastHelper_GP.h"

namespace ZT::GP {

using namespace FileContainer;

namespace {

// That is 4294967295 bytes, so a request for 4294967296 bytes takes two calls, the second for a
// single byte.
constexpr uint64_t kChunk = 0xFFFFFFFFull;  // read64/write64 transfer unit

bool stateOk(IStorage::eState st)
{
    return st == IStorage::eOpen || st == IStorage::eAtEnd;
}

// a + b, saturating at INT64_MAX.
uint64_t addSat(uint64_t a, uint64_t b)
{
    uint64_t r;
    // The cap is INT64_MAX because positions go to seek64 as int64_t, where a larger sum would
    // turn negative. The root's range, 0 + INT64_MAX, passes unchanged; 1 + INT64_MAX is cut back
    // to INT64_MAX.
    return __builtin_add_overflow(a, b, &r) || r > uint64_t(INT64_MAX) ? uint64_t(INT64_MAX) : r;
}

}  // namespace

// The storage is its own root parser, with a range from 0 to INT64_MAX. INVALID_ENTRY as its name
// marks the place where getContentFullSubpath stops climbing.
FileContainerStorage::FileContainerStorage()
    : FileContainerParser(*this, nullptr, INVALID_ENTRY, std::string(), 0, 0, uint64_t(INT64_MAX), 0, 0, 0, 0)
{
}

FileContainerStorage::~FileContainerStorage()
{
    // Child parsers point back to this storage and to their parent, so they go before the parts
    // are closed.
    m_pChild.reset();
    MultiPartStorage<FileStorage>::close();
}

void FileContainerStorage::setRootFilePath(const std::filesystem::path& path)
{
    m_rootFolder = path.parent_path().string();
    m_stem = path.stem().string();
    const std::string ext = path.extension().string();
    m_extension = ext.empty() ? std::string() : ext.substr(1);
}

// Part 0 has the container's own name and further parts swap the extension for a number: with
// "data.bin", part 0 is "data.bin" and part 1 is "data.part1". The result is empty while the
// storage is not open, so m_state has to be set before any part path is formed.
std::string FileContainerStorage::getPartName(int n) const
{
    if (!isOpen())
        return std::string();
    if (n < 1)
        return m_extension.empty() ? m_stem : m_stem + "." + m_extension;
    return fmt::format("{}.part{}", m_stem, n);
}

std::filesystem::path FileContainerStorage::getPartFilePath(int n) const
{
    return std::filesystem::path(m_rootFolder) / getPartName(n);
}

// Asks the file system for the size instead of using m_partSizes. A missing file, a failed query
// or a size above INT64_MAX gives 0, which callers treat as a part that cannot be used.
int64_t FileContainerStorage::measurePart(int n)
{
    if (!isOpen())
        return 0;
    std::error_code ec;
    const auto size = std::filesystem::file_size(getPartFilePath(n), ec);
    return ec || size > uint64_t(INT64_MAX) ? 0 : static_cast<int64_t>(size);
}

int64_t FileContainerStorage::getPartSize(int n)
{
    if (!isOpen() || n < 0 || static_cast<size_t>(n) >= m_parts.size())
        return 0;
    return measurePart(n);
}

void FileContainerStorage::close()
{
    // An empty m_tables makes the next lookup read the tables again, so entries of the previous
    // container cannot be used for the next one. The child chain is not touched here; open resets
    // it.
    m_tables.clear();
    m_metaHeaders.clear();
    m_rootFolder.clear();
    m_stem.clear();
    m_extension.clear();
    m_subpath.clear();
    m_name.clear();
    m_bSeenNameBlock = m_bSeenPartInfoBlock = false;
    MultiPartStorage<FileStorage>::close();
}

void FileContainerStorage::flush()
{
    const int n = m_iCurrentPart;
    if (!isPartSet(n))
        return;
    // A seek to the current position hands buffered bytes to the file.
    m_parts[n]->seek64(0, eSeekCurrent);
    if (!stateOk(m_parts[n]->getState()))
        m_state = eError;
    // Measured after the seek, since bytes still in the buffer would be absent from the size on
    // disk.
    m_partSizes[n] = measurePart(n);
    m_bSizesChanged = true;
}

// Grows the part list and does not shrink it. A count of 0 is taken as 1, and part 0 is not looked
// for here: with an empty list and a count of 3, parts 1 and 2 must exist. If one is missing, the
// list keeps its old size.
bool FileContainerStorage::setPartCount(uint32_t count)
{
    count = std::max<uint32_t>(count, 1);
    // The announced parts must be on disk: a damaged count must not make a huge part list.
    for (uint32_t i = static_cast<uint32_t>(std::max<size_t>(m_parts.size(), 1)); i < count; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(getPartFilePath(static_cast<int>(i)), ec))
            return false;
    }
    if (m_parts.size() < count) {
        m_parts.resize(count);
        m_partSizes.resize(count, 0);
    }
    return true;
}

bool FileContainerStorage::open(const FileName& name, eAccessMode access, bool flag, int64_t maxPartSize)
{
    return open(std::filesystem::path(name.getSystemPath(true, true)), name.getSubpath(), access, flag, maxPartSize);
}

// Reading accepts a container or, failing that, an ordinary file treated as a single part without
// meta headers. Writing starts a new file and opens it for both directions, because updateMetadata
// reads the headers back. Once the state is eOpen, a failure goes through close.
bool FileContainerStorage::open(const std::filesystem::path& path, const std::string& subpath, eAccessMode access,
                                bool, int64_t maxPartSize)
{
    if (isOpen() || !m_parts.empty())
        close();
    m_pChild.reset();
    eAccessMode acc;
    if (access == eWrite) {
        if (!subpath.empty())
            return false;  // items cannot be added
        std::error_code ec;
        std::filesystem::remove(path, ec);
        acc = eReadWrite;
        m_iMaxPartSize = maxPartSize;
    } else if (access == eRead) {
        acc = eRead;
    } else {
        return false;  // an existing container is never rewritten in place
    }
    const bool writing = acc == eReadWrite;

    m_metaHeaders.clear();
    if (!writing && isContainerFile(path, &m_metaHeaders)) {
        m_access = acc;
        // Set before the part functions are called, since getPartName and openPart refuse to work
        // while the storage is closed.
        m_state = eOpen;
        setRootFilePath(path);
        m_subpath = subpath;
        uint32_t count = 1;
        for (const tMetaHeader& h : m_metaHeaders)
            if (h.type() == ePartInfoBlock) {
                count = h.u32(kMetaPartCountOffset);
                m_iCarriedValue = h.u32(kMetaValueOffset);
                break;
            }
        m_parts.clear();
        m_partSizes.clear();
        // The order counts: when reading, openPart rejects an index beyond the part list, so
        // setPartCount must have sized the list first.
        if (!setPartCount(count) || !queryDataIntegrity() || !openPart(0)) {
            close();
            return false;
        }
    } else {
        std::error_code ec;
        if (!writing && !std::filesystem::exists(path, ec)) {
            close();
            return false;
        }
        m_metaHeaders.clear();
        m_access = acc;
        m_state = eOpen;
        setRootFilePath(path);
        m_subpath = subpath;
        m_parts.resize(1);
        m_partSizes.resize(1, 0);
        if (!openPart(0)) {
            close();
            return false;
        }
    }
    seek64(0, eSeekStart);
    if (subpath.empty())
        return true;
    // With any version allowed, the highest version of the named item is opened. A subpath that
    // cannot be resolved closes the whole storage, so a caller does not end up with the container
    // when it asked for an item.
    if (openContentFromSubpath(subpath, kAnyVersion))
        return true;
    close();
    return false;
}

// Opens part n, makes it the current one and records its size and start. A part that is already
// open returns true at once, without becoming current. When reading, n must lie within the list
// and the file must not be empty; when writing, the list grows as needed.
bool FileContainerStorage::openPart(int n)
{
    if (!isOpen() || n < 0)
        return false;
    if (isPartSet(n))
        return true;
    const bool writing = isWriting();
    if (static_cast<size_t>(n) >= m_parts.size() && !writing)
        return false;
    const std::filesystem::path path = getPartFilePath(n);
    std::error_code ec;
    // The file is created by a separate storage in eWrite mode and closed again, so that the
    // eReadWrite open below finds an existing file.
    if (writing && !std::filesystem::exists(path, ec)) {
        FileStorage create;
        if (!create.open(path, eWrite, m_locking))
            return false;
        create.close();
    }
    auto fs = std::make_unique<FileStorage>();
    if (!fs->open(path, writing ? eReadWrite : eRead, m_locking))
        return false;
    if (!writing && fs->getSize() == 0)
        return false;
    if (m_parts.size() <= static_cast<size_t>(n)) {
        m_parts.resize(static_cast<size_t>(n) + 1);
        m_partSizes.resize(static_cast<size_t>(n) + 1, 0);
    }
    m_partSizes[n] = fs->getSize();
    m_parts[n] = std::move(fs);
    m_iCurrentPart = n;
    m_iPartStart = getPartOffset(n);
    // A new part changes the part count, so the part-info block is written again. This comes after
    // the part is stored in m_parts, because the count is taken from that list and the update
    // reads and writes through it.
    return writing ? updateMetadata(kAnyVersion, std::string()) : true;
}

// Adds up part sizes until the position falls inside one. Reading uses the sizes on disk, writing
// the maximum part size. With parts of 100 and 50 bytes, position 99 is in part 0, position 120 is
// in part 1 with start 100, and position 150 is past the end and gives false.
bool FileContainerStorage::getPartIndexForPosition(int64_t position, int64_t& part, int64_t& partStart)
{
    part = 0;
    if (!isOpen() || position < 0)
        return false;
    const bool writing = isWriting();
    const int64_t size0 = writing ? m_iMaxPartSize : measurePart(0);
    if (size0 <= 0)
        return false;
    if (position < size0) {
        partStart = 0;
        return true;
    }
    // A position right on the boundary belongs to the start of the next part. When reading, that
    // part must exist; when writing, it may still have to be created.
    if (position == size0 && (writing || m_parts.size() >= 2)) {
        partStart = position;
        part = 1;
        return true;
    }
    int64_t s = size0;
    for (size_t k = 1; k < m_parts.size(); ++k) {
        const int64_t size = writing ? m_iMaxPartSize : measurePart(static_cast<int>(k));
        if (size <= 0)
            return false;
        int64_t e;
        if (__builtin_add_overflow(s, size, &e))
            return false;
        if (position < e) {
            part = static_cast<int64_t>(k);
            partStart = s;
            return true;
        }
        if (position == e && k + 1 < m_parts.size()) {
            part = static_cast<int64_t>(k) + 1;
            partStart = e;
            return true;
        }
        s = e;
    }
    return false;
}

// Stops at the first short chunk and returns the bytes read so far, so a result below n means the
// data ended or a read failed.
uint64_t FileContainerStorage::read64(void* dst, uint64_t n)
{
    auto* d = static_cast<uint8_t*>(dst);
    uint64_t done = 0;
    while (n > 0) {
        const uint64_t chunk = std::min(n, kChunk);
        const size_t got = read(d + done, static_cast<size_t>(chunk));
        done += got;
        if (got < chunk)
            break;
        n -= chunk;
    }
    return done;
}

// Unlike read64, a short chunk gives 0 even if earlier chunks were written; the result is either n
// or 0.
uint64_t FileContainerStorage::write64(const void* src, uint64_t n)
{
    const auto* s = static_cast<const uint8_t*>(src);
    uint64_t done = 0;
    while (n > 0) {
        const uint64_t chunk = std::min(n, kChunk);
        if (write(s + done, static_cast<size_t>(chunk)) < chunk)
            return 0;
        done += chunk;
        n -= chunk;
    }
    return done;
}

// The state is noted before the seek because the seek may change it. A storage that was closed or
// in error ends in eError, so moving the position back cannot hide an earlier failure.
void FileContainerStorage::restorePosition(int64_t position)
{
    const eState st = m_state;
    seek64(position, eSeekStart);
    if (st == eClosed || st == eError)
        m_state = eError;
}

bool FileContainerStorage::getAvailableContentTocs()
{
    FileContentRange whole;
    whole.offset = 0;
    whole.length = uint64_t(INT64_MAX);
    return getAvailableTocsFromRange(m_tables, whole);
}

// Skips the meta headers at the start of the range, then follows the chain of tables and appends
// one entry to tables for each. A table consists of a header record, an optional mapping, count
// entries, a closing record and the data area; the next header follows directly. A range too short
// to hold a table is a success with nothing appended.
bool FileContainerStorage::getAvailableTocsFromRange(std::vector<tTocTableInfo>& tables, const FileContentRange& range)
{
    if (!isOpen())
        return false;
    const int64_t saved = m_iCurrentPart < 0 ? 0 : std::max<int64_t>(getPos64(), 0);
    const uint64_t total = static_cast<uint64_t>(getCurrentStorageSize());
    const uint64_t rangeEnd = addSat(range.offset, range.length);
    // Reading stops at the end of the range or of the file, whichever comes first. Since pos is
    // kept at or below limit, the unsigned differences limit - pos below cannot wrap.
    const uint64_t limit = std::min(rangeEnd, total);

    auto walk = [&]() -> bool {
        if (range.offset > total)
            return false;
        seek64(static_cast<int64_t>(range.offset), eSeekStart);
        if (!stateOk(m_state))
            return false;
        uint64_t pos = range.offset;
        tMetaHeader block;
        if (limit - pos < kMetaHeaderSize)
            return true;  // too short for anything: no tables
        size_t got = read(block.bytes.data(), kMetaHeaderSize);
        if (got == 0)
            return stateOk(m_state);
        while (got == kMetaHeaderSize && block.hasMagic()) {
            // A part-info block is only a header, so its payload counts as 0; any other block is
            // followed by payloadLength bytes.
            const uint64_t payload = block.type() == ePartInfoBlock ? 0 : block.payloadLength();
            pos += kMetaHeaderSize + payload;
            if (pos >= limit)
                return false;
            seek64(static_cast<int64_t>(pos), eSeekStart);
            if (!stateOk(m_state))
                return false;
            got = limit - pos >= kMetaHeaderSize ? read(block.bytes.data(), kMetaHeaderSize) : 0;
        }
        uint8_t rec[kLargeRecordSize];
        if (limit - pos < kSmallRecordSize)
            return true;  // nothing after the meta headers
        // The last header read went past pos while testing for another meta header, so the
        // position is set back to where the first table begins.
        seek64(static_cast<int64_t>(pos), eSeekStart);
        if (!stateOk(m_state) || read(rec, kSmallRecordSize) != kSmallRecordSize)
            return false;
        // The record size depends on the first word, so the small size is read first and the
        // remainder only if that word is 1. The size found here is used for the whole chain.
        const size_t R = readU32(rec) == 1 ? kLargeRecordSize : kSmallRecordSize;
        if (R == kLargeRecordSize &&
            (limit - pos < R || read(rec + kSmallRecordSize, R - kSmallRecordSize) != R - kSmallRecordSize))
            return false;
        for (;;) {
            if (!isTocHeader(rec))
                return false;
            const uint64_t T = pos;
            const uint32_t count = readU32(rec + 16);
            const uint32_t flags = readU32(rec + 20);
            const uint64_t m = readU64(rec + 24);
            // The mapping holds 8 bytes per entry, two 32-bit numbers, and exists only if the
            // lowest flag bit is set; 3 entries take 24 bytes. The end is summed in 128 bits
            // because the 64-bit data size from the file could overflow a smaller type.
            const uint64_t M = (flags & 1) != 0 ? 8ull * count : 0;
            // header + mapping + (count + 1) entries + data must lie within the range and file.
            const unsigned __int128 end =
                (unsigned __int128)T + R + M + (unsigned __int128)(uint64_t(count) + 1) * R + m;
            // Checked before the mapping buffer is allocated, so a damaged count cannot ask for
            // more memory than the range and file could hold.
            if (end > limit)
                return false;
            tTocTableInfo info;
            info.position = T;
            info.count = count;
            info.dataSize = m;
            info.kind = readU32(rec);
            if (M != 0) {
                std::vector<uint8_t> raw(static_cast<size_t>(M));
                if (read(raw.data(), raw.size()) != raw.size())
                    return false;
                info.mapping = std::make_unique<std::vector<std::pair<uint32_t, uint32_t>>>();
                info.mapping->reserve(count);
                for (uint32_t i = 0; i < count; ++i)
                    info.mapping->emplace_back(readU32(&raw[8 * i]), readU32(&raw[8 * i + 4]));
            }
            tables.push_back(std::move(info));
            pos = static_cast<uint64_t>(end);
            // Fewer bytes than one record end the chain normally. If a full record remains, it has
            // to be a valid table header, otherwise the walk fails.
            if (limit - pos < R)
                return true;  // the chain is over
            seek64(static_cast<int64_t>(pos), eSeekStart);
            if (!stateOk(m_state) || read(rec, R) != R)
                return false;
        }
    };
    const bool ok = walk();
    // Set before restorePosition, which keeps the error through its seek.
    if (!ok)
        m_state = eError;
    restorePosition(saved);
    return ok;
}

bool FileContainerStorage::queryDataIntegrity()
{
    if (!isOpen())
        return false;
    if (m_tables.empty() && !getAvailableContentTocs())
        return false;
    const int64_t saved = m_iCurrentPart < 0 ? 0 : std::max<int64_t>(getPos64(), 0);
    bool ok = true;
    for (const tTocTableInfo& t : m_tables) {
        const uint64_t R = t.kind == 1 ? kLargeRecordSize : kSmallRecordSize;
        const uint64_t M = t.mapping ? 8ull * t.count : 0;
        // Start of the data area: the header, count entries and the closing record make count + 2
        // records, plus the mapping. With 3 entries and no mapping, that is position + 5 * R. The
        // loop then tries the header, the start of the data and its end, which shows whether the
        // parts holding them can be reached.
        const uint64_t D = t.position + M + (uint64_t(t.count) + 2) * R;
        for (uint64_t p : {t.position, D, D + t.dataSize}) {
            seek64(static_cast<int64_t>(p), eSeekStart);
            ok = ok && stateOk(m_state);
        }
    }
    if (!ok)
        m_state = eError;
    restorePosition(saved);
    return ok;
}

// Searches the tables in order, either through the mapping or by reading each entry. A given
// version ends the search at its first match; kAnyVersion looks on and keeps the highest. Not
// finding the item returns false and leaves the state alone, while a failed read or a bad range
// also sets eError. The info output is written only on success.
bool FileContainerStorage::findItem(eFindMode mode, const std::string& name, uint32_t index, uint32_t version,
                                    tContentParseInfo& info)
{
    if (m_pChild || !isOpen())
        return false;
    if (m_tables.empty() && (!getAvailableContentTocs() || m_tables.empty()))
        return false;
    // One record size serves all tables, because the walk that filled m_tables read the chain with
    // the size given by its first header.
    const size_t R = m_tables.front().kind == 1 ? kLargeRecordSize : kSmallRecordSize;
    const bool anyVersion = version == kAnyVersion;
    const uint64_t total = static_cast<uint64_t>(getCurrentStorageSize());

    bool found = false, haveBest = false;
    uint32_t best = 0;
    tContentParseInfo rec;
    uint8_t e[kLargeRecordSize], f[kLargeRecordSize];

    auto fail = [this] {
        m_state = eError;
        return false;
    };
    auto readRecord = [&](uint8_t* dst) { return read(dst, R) == R; };
    // Records E (with F, the record after it) as the best so far when its range checks out.
    // Returns false for a range outside the segment's data area.
    auto take = [&](const tTocTableInfo& t, uint64_t M, bool fIsClosing) -> bool {
        const uint64_t D = t.position + M + (uint64_t(t.count) + 2) * R;
        const uint64_t begin = readU64(e);
        // An entry stores only where its data begins; the end is the beginning in the record after
        // it. If the last entry begins at 400, the closing record holds 0 and the data area has
        // 1000 bytes, the item is 600 bytes long.
        uint64_t end = readU64(f);
        if (end == 0 && fIsClosing)
            end = t.dataSize;  // a closing record left at 0: the end of the data area
        // Offsets come from the file, so they must be in order and stay within both the data area
        // and the storage before a range is made from them.
        if (begin > end || end > t.dataSize || D + end > total)
            return false;
        rec.name = utf16leToUtf8(e + 32, R - 32);
        rec.itemIndex = readU32(e + 8);
        rec.version = readU32(e + 12);
        rec.firstWord = readU64(e + 16);
        rec.secondWord = readU64(e + 24);
        rec.range = FileContentRange();
        rec.range.offset = D + begin;
        rec.range.length = end - begin;
        rec.tablePosition = t.position;
        found = true;
        return true;
    };

    for (const tTocTableInfo& t : m_tables) {
        const uint64_t M = t.mapping ? 8ull * t.count : 0;
        if (mode == eByIndex && t.mapping) {
            const auto& pairs = *t.mapping;
            // Binary search on the item index, which relies on the pairs being sorted by it. The
            // pair's first number is then the entry's place in the table, and a place beyond the
            // table is skipped before it is used in a seek.
            auto it = std::lower_bound(pairs.begin(), pairs.end(), index,
                                       [](const std::pair<uint32_t, uint32_t>& p, uint32_t v) { return p.second < v; });
            if (it == pairs.end() || it->second != index || it->first >= pairs.size())
                continue;
            seek64(static_cast<int64_t>(t.position + R + M + uint64_t(it->first) * R), eSeekStart);
            if (!stateOk(m_state) || !readRecord(e))
                return fail();
            if (!anyVersion && readU32(e + 12) != version)
                continue;
            if (!readRecord(f))
                return fail();
            // Only a strictly higher version replaces the best one: of versions 2, 5 and 3 the
            // second wins, and for equal versions the earlier entry stays.
            if (haveBest && readU32(e + 12) <= best)
                continue;
            if (!take(t, M, uint64_t(it->first) + 1 == t.count))
                return fail();
            if (!anyVersion)
                break;
            best = rec.version;
            haveBest = true;
            continue;
        }
        seek64(static_cast<int64_t>(t.position + R + M), eSeekStart);
        if (!stateOk(m_state))
            return fail();
        bool stop = false;
        for (uint32_t k = 0; k < t.count; ++k) {
            if (!readRecord(e))
                return fail();
            if (!anyVersion && readU32(e + 12) != version)
                continue;
            const bool match =
                mode == eByName ? utf16leToUtf8(e + 32, R - 32) == name : readU32(e + 8) == index;
            if (!match)
                continue;
            if (!readRecord(f))
                return fail();
            ++k;  // the following record was consumed
            if (haveBest && readU32(e + 12) <= best)
                continue;
            // After the increment k is the number of the record in f. If it equals count, f is the
            // closing record, and its end value may be 0.
            if (!take(t, M, k == t.count))
                return fail();
            if (!anyVersion) {
                stop = true;
                break;
            }
            best = rec.version;
            haveBest = true;
        }
        if (stop)
            break;
    }
    if (!found)
        return false;
    int64_t part = 0, partStart = 0;
    // Parts are worked out for the chosen entry only, after the search, since this may query the
    // file size of several parts.
    if (!getPartIndexForPosition(static_cast<int64_t>(rec.range.offset), part, partStart))
        return fail();
    rec.range.part = static_cast<uint32_t>(part);
    info = rec;
    return true;
}

bool FileContainerStorage::getContentInfoOfItem(const std::string& name, uint32_t version, tContentParseInfo& info)
{
    return findItem(eByName, name, 0, version, info);
}

bool FileContainerStorage::getContentInfoOfItem(uint32_t index, uint32_t version, tContentParseInfo& info)
{
    return findItem(eByIndex, std::string(), index, version, info);
}

bool FileContainerStorage::getContentRangeOfItem(const std::string& name, uint32_t version, FileContentRange& range)
{
    if (m_pChild)
        return false;
    return getContentInfoOfItem(name, version, m_item) && getContentRangeOfContentInfo(m_item, range);
}

bool FileContainerStorage::getContentRangeOfItem(uint32_t index, uint32_t version, FileContentRange& range)
{
    if (m_pChild)
        return false;
    return getContentInfoOfItem(index, version, m_item) && getContentRangeOfContentInfo(m_item, range);
}

// Splits the item's range at the end of the part it starts in. An item of 100 bytes at offset 950,
// with a part 0 of 1000 bytes, has 50 bytes there and goes on at offset 0 of part 1. The result is
// false for an item of length 0, although range is filled in.
bool FileContainerStorage::getContentRangeOfContentInfo(const tContentParseInfo& info, FileContentRange& range)
{
    range = FileContentRange();
    range.part = info.range.part;
    range.offset = info.range.offset;
    range.length = info.range.length;
    const int64_t partOffset = getPartOffset(static_cast<int>(info.range.part));
    range.offsetInPart = info.range.offset - static_cast<uint64_t>(partOffset);
    const uint64_t partSize = static_cast<uint64_t>(getPartSize(static_cast<int>(info.range.part)));
    const uint64_t inPart = partSize > range.offsetInPart ? partSize - range.offsetInPart : 0;
    range.bytesInPart = std::min(range.length, inPart);
    if (range.bytesInPart < range.length) {
        range.furtherPart = range.part + 1;
        range.offsetInFurtherPart = 0;
    }
    return range.length != 0;
}

// Follows the children down to the last one, the item the whole subpath names. Null means that no
// item is open.
FileContainerParser* FileContainerStorage::getOpenItem() const
{
    FileContainerParser* p = m_pChild.get();
    while (p != nullptr && p->getChild() != nullptr)
        p = p->getChild();
    return p;
}

// Resolves the text one segment at a time, each lookup adding a child below the previous parser. A
// segment is either "<name" or "<<index>". Any failure drops the children built so far, so the
// storage has either a complete chain or none.
bool FileContainerStorage::openContentFromSubpath(const std::string& subpath, uint32_t version)
{
    m_pChild.reset();
    m_subpath.clear();
    std::string text = subpath;
    FileContainerParser* current = this;
    bool ok = !text.empty() && text[0] == '<';
    while (ok && !text.empty() && text[0] == '<') {
        tContentParseInfo info;
        FileContentRange range;
        std::string segmentText;
        std::string rest;
        if (text.size() >= 2 && text[1] == '<') {
            // For "<<12>" the bracket is found at 4 and the number is the two characters from 2. A
            // close of 2 would be "<<>", which has no number and is refused.
            const size_t close = text.find('>', 2);
            if (close == std::string::npos || close < 3) {
                ok = false;
                break;
            }
            unsigned int index = 0;
            bool numOk = false;
            size_t endPos = 0;
            DETAIL::LexicalCastHelper(text.substr(2, close - 2), index, &numOk, &endPos, 0, false);
            if (!numOk) {
                ok = false;
                break;
            }
            // Only the root looks up; a deeper parser answers false.
            if (!current->getContentInfoOfItem(static_cast<uint32_t>(index), version, info)) {
                ok = false;
                break;
            }
            rest = text.substr(close + 1);
        } else {
            // In "<a<b" the next segment begins at 2, so the name is "a" and "<b" remains. In the
            // last segment next is npos and the name runs to the end of the text.
            const size_t next = text.find('<', 1);
            segmentText = text.substr(0, next);
            const std::string name = text.substr(1, next == std::string::npos ? std::string::npos : next - 1);
            if (!current->getContentInfoOfItem(name, version, info)) {
                ok = false;
                break;
            }
            rest = next == std::string::npos ? std::string() : text.substr(next);
        }
        if (!getContentRangeOfContentInfo(info, range)) {
            ok = false;
            break;
        }
        auto child = std::make_unique<FileContainerParser>(*this, current, info.name, segmentText, info.tablePosition,
                                                           range.offset, range.length, info.firstWord,
                                                           info.secondWord, info.itemIndex, info.version);
        FileContainerParser* next = child.get();
        // The parent takes ownership, so the raw pointer taken before the move is what the loop
        // goes on with.
        current->setChild(std::move(child));
        current = next;
        text = rest;
    }
    if (ok && text.empty() && m_pChild) {
        // Stores the path made from the names found, so an item opened as "<<12>" is recorded
        // under its name.
        m_pChild->getContentFullSubpath(m_subpath);
        return true;
    }
    m_pChild.reset();
    m_subpath.clear();
    return false;
}

// Reads the meta headers again from the start of the storage and takes over what they carry: the
// part count, the carried value and the name. It stops at the first block without the magic bytes.
void FileContainerStorage::queryMetaHeaders()
{
    const int64_t saved = m_iCurrentPart < 0 ? 0 : std::max<int64_t>(getPos64(), 0);
    if (m_parts.empty()) {
        m_parts.resize(1);
        m_partSizes.resize(1, 0);
    } else {
        seek64(0, eSeekStart);
    }
    m_metaHeaders.clear();
    const uint64_t total = static_cast<uint64_t>(getCurrentStorageSize());
    uint64_t pos = 0;
    tMetaHeader block;
    // The min keeps the unsigned subtraction from wrapping if pos is past the end.
    while (total - std::min(pos, total) >= kMetaHeaderSize && read(block.bytes.data(), kMetaHeaderSize) == kMetaHeaderSize) {
        if (!block.hasMagic())
            break;
        pos += kMetaHeaderSize;
        if (block.type() == ePartInfoBlock) {
            m_metaHeaders.push_back(block);
            m_bSeenPartInfoBlock = true;
            m_iCarriedValue = block.u32(kMetaValueOffset);
            // No seek is needed before the next block, because a part-info block has no payload
            // and the read has already stopped right behind it.
            setPartCount(block.u32(kMetaPartCountOffset));
            continue;
        }
        if (block.type() == eNameBlock) {
            m_metaHeaders.push_back(block);
            m_bSeenNameBlock = true;
            m_name = utf16leToUtf8(block.bytes.data() + kMetaNameOffset, kMetaNameBytes);
        }
        pos += block.payloadLength();
        if (pos > total)
            break;
        seek64(static_cast<int64_t>(pos), eSeekStart);
        if (!stateOk(m_state))
            break;
    }
    restorePosition(saved);
}

// Writes the part-info block with the current part count. The headers are read first so that the
// block's place and the carried value come from the file. Without write access only that reading
// takes place, and the result is true.
bool FileContainerStorage::updateMetadata(uint32_t value, const std::string&)
{
    queryMetaHeaders();
    if (!isWriting())
        return true;
    const int64_t saved = m_iCurrentPart < 0 ? 0 : std::max<int64_t>(getPos64(), 0);
    // P becomes the place of the part-info block, which is right after the name blocks and their
    // payloads, or 0 if there are none. If such a block is already in the list, its entry is
    // replaced instead of a second one being added.
    int64_t P = 0;
    int replace = -1;
    for (size_t i = 0; i < m_metaHeaders.size(); ++i) {
        const tMetaHeader& h = m_metaHeaders[i];
        if (!h.hasMagic())
            continue;
        if (h.type() == ePartInfoBlock)
            replace = static_cast<int>(i);
        else if (h.type() == eNameBlock)
            P += static_cast<int64_t>(kMetaHeaderSize) + h.payloadLength();
    }
    bool ok = true;
    seek64(P, eSeekStart);
    if (!stateOk(m_state)) {
        ok = false;
    } else {
        tMetaHeader block;
        std::memcpy(block.bytes.data(), kMetaMagic, sizeof(kMetaMagic));
        writeU32(&block.bytes[kMetaTypeOffset], ePartInfoBlock);
        // kAnyVersion stands here for no new value, so the one read from the file is written back.
        // openPart relies on this when it only wants to update the count.
        writeU32(&block.bytes[kMetaValueOffset], value == kAnyVersion ? m_iCarriedValue : value);
        writeU32(&block.bytes[kMetaPartCountOffset], static_cast<uint32_t>(std::max<size_t>(m_parts.size(), 1)));
        if (write(block.bytes.data(), kMetaHeaderSize) < kMetaHeaderSize) {
            ok = false;
        } else {
            if (replace >= 0)
                m_metaHeaders[replace] = block;
            else
                m_metaHeaders.push_back(block);
            m_iCarriedValue = block.u32(kMetaValueOffset);
            m_bSeenPartInfoBlock = true;
            // Brings the new block to disk before the part is measured again, so the recorded part
            // size includes it.
            flush();
        }
    }
    restorePosition(saved);
    return ok;
}

}  // namespace ZT::GP
