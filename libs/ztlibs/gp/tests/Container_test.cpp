/*
 * Checks how item containers, which may be spread over several part files, are recognised,
 * searched, read and created. The tests build the bytes in memory with metaBlock() and segment(),
 * write them to a temporary folder, then open them through FileContainerStorage for lookups and
 * positions or through readItem() for one item's content. Expected positions follow from the
 * layout: a 256-byte meta block, then per segment a header, an optional mapping table, one record
 * per item, a closing record and the data. Damaged images are mostly valid ones with one field
 * patched, so a refusal points to that field.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ContainerWriter.h"
#include "FileContainerItemStorage_GP.h"
#include "FileContainerStorage_GP.h"
#include "FileName_GP.h"

using namespace ZT::GP;
using namespace ztest;

namespace {

// Passed as the version, this asks for the newest entry across the tables; within one table the
// first entry of a name stands for it.
constexpr uint32_t kAny = FileContainer::kAnyVersion;

// Reads the whole item named by subpath through an item storage; "" when it does not open.
std::string readItem(const std::filesystem::path& file, const std::string& subpath, bool* opened = nullptr)
{
    FileContainerItemStorage item;
    FileName name(file);
    // Path and subpath are joined as text, and the FileName constructor splits them again at the
    // '<'.
    const std::string hfs = name.getPath() + subpath;
    const bool ok = item.open(FileName(hfs), IStorage::eRead, IStorage::eNoLock);
    if (opened != nullptr)
        *opened = ok;
    if (!ok)
        return std::string();
    std::string out(static_cast<size_t>(item.getLength()), '\0');
    // Cutting the string to the count actually read makes a short read visible as a shorter
    // result.
    out.resize(item.read(out.data(), out.size()));
    return out;
}

// Items are given as name, index, version and data. The indices 7, 3 and 9 are neither sorted nor
// equal to the positions 0, 1 and 2, so a lookup that confuses index and position fails. The data
// takes 10 + 5 + 9 = 24 bytes.
Segment sampleSegment(bool mapping)
{
    return Segment{{{"a", 7, 1, "alpha-data"}, {"b", 3, 1, "bravo"}, {"c", 9, 1, "charlie!!"}}, mapping};
}

}  // namespace

// An image may start with a meta block or directly with a table header. Two of the refused images
// are valid tables with a single byte changed, at offset 4 or 11, so the check has to cover those
// bytes as well.
TEST(FileContainer, RecognisesMetaHeadersAndTableHeadersOnly)
{
    TempDir d;
    const std::string toc = segment(sampleSegment(false), 0);
    struct Case {
        const char* what;
        std::string bytes;
        bool container;
    } cases[] = {
        {"meta only", metaBlock(1, 0, 4, "Name") + "abcd", true},
        {"table first", toc, true},
        {"plain text", std::string(400, 'x'), false},
        {"short", "/\\ ZT FC", false},
        {"nonzero at 4", [&] { std::string s = toc; s[4] = 1; return s; }(), false},
        {"no F0 fill", [&] { std::string s = toc; s[11] = 0; return s; }(), false},
    };
    for (const Case& c : cases) {
        writeFile(d.path / "f.bin", c.bytes);
        std::vector<FileContainer::tMetaHeader> metas;
        EXPECT_EQ(FileContainer::isContainerFile(d.path / "f.bin", &metas), c.container) << c.what;
        // The list of meta headers is optional; a null pointer must not change the verdict.
        EXPECT_EQ(FileContainer::isContainerFile(d.path / "f.bin", nullptr), c.container) << c.what;
    }
}

TEST(FileContainer, FindsItemsBy160And640ByteRecordsByNameAndIndex)
{
    for (uint32_t kind : {0u, 1u}) {
        for (bool mapping : {false, true}) {
            SCOPED_TRACE(std::to_string(kind) + (mapping ? " mapped" : ""));
            TempDir d;
            // The block declares 3 payload bytes and "xyz" supplies them, so the table starts at
            // 256 + 3 = 259, the tablePosition expected below. Tables therefore need no alignment.
            const std::string bytes = metaBlock(1, 0, 3, "Bank") + "xyz" + segment(sampleSegment(mapping), kind);
            writeFile(d.path / "bank.dat", bytes);
            EXPECT_EQ(readItem(d.path / "bank.dat", "<a"), "alpha-data");
            EXPECT_EQ(readItem(d.path / "bank.dat", "<c"), "charlie!!");
            // A name follows a single '<', while an index stands between "<<" and '>'. Index 3 is
            // item b, the second record.
            EXPECT_EQ(readItem(d.path / "bank.dat", "<<3>"), "bravo");
            EXPECT_EQ(readItem(d.path / "bank.dat", "<<9>"), "charlie!!");

            FileContainerStorage c;
            ASSERT_TRUE(c.open(d.path / "bank.dat", "", IStorage::eRead, false, INT64_MAX));
            EXPECT_EQ(c.getContainerName(), "");  // name blocks are read on metadata queries only
            ASSERT_EQ(c.getTables().size(), 1u);
            // The mapping pointer is set just for a segment that carries the table; lookups by
            // index must work with and without it.
            EXPECT_EQ(c.getTables()[0].mapping != nullptr, mapping);
            FileContainerParser::tContentParseInfo byName, byIndex;
            ASSERT_TRUE(c.getContentInfoOfItem("c", kAny, byName));
            ASSERT_TRUE(c.getContentInfoOfItem(9u, kAny, byIndex));
            EXPECT_EQ(byName.range.offset, byIndex.range.offset);
            EXPECT_EQ(byName.range.length, 9u);
            EXPECT_EQ(byIndex.name, "c");
            EXPECT_EQ(byName.tablePosition, 259u);
            EXPECT_FALSE(c.getContentInfoOfItem("zz", kAny, byName));
            EXPECT_FALSE(c.getContentInfoOfItem(4u, kAny, byName));
            EXPECT_NE(c.getState(), IStorage::eError);  // not found is not a format failure
        }
    }
}

TEST(FileContainer, NewestVersionWinsUnlessOneIsAsked)
{
    TempDir d;
    // The search has to go through all three segments. Stopping at the first hit would give
    // version 2, and letting a later equal version win would give the 8-byte "v5-later" instead of
    // the 2-byte "v5".
    const std::string bytes = segment(Segment{{{"a", 1, 2, "v2-first"}, {"x", 2, 1, "x"}}}, 0) +
                              segment(Segment{{{"a", 1, 5, "v5"}, {"y", 3, 1, "y"}}}, 0) +
                              segment(Segment{{{"a", 1, 5, "v5-later"}, {"z", 4, 1, "z"}}}, 0);
    writeFile(d.path / "v.bin", bytes);
    FileContainerStorage c;
    ASSERT_TRUE(c.open(d.path / "v.bin", "", IStorage::eRead, false, INT64_MAX));
    EXPECT_EQ(c.getTables().size(), 3u);
    FileContainerParser::tContentParseInfo info;
    ASSERT_TRUE(c.getContentInfoOfItem("a", kAny, info));
    EXPECT_EQ(info.version, 5u);
    EXPECT_EQ(info.range.length, 2u);  // the first of equal versions
    // A given version is matched exactly: 2 is found although 5 exists, and 3 below is not
    // replaced by a neighbouring version.
    ASSERT_TRUE(c.getContentInfoOfItem("a", 2, info));
    EXPECT_EQ(info.range.length, 8u);
    ASSERT_TRUE(c.getContentInfoOfItem(1u, kAny, info));
    EXPECT_EQ(info.version, 5u);
    EXPECT_FALSE(c.getContentInfoOfItem("a", 3, info));
}

TEST(FileContainer, LookupByIndexThroughMappingTablesFindsTheRightEntryAndVersion)
{
    // Item 7 in three versions over three segments, two of them with a mapping table; entries
    // are not in index order, so a lookup that took the pair's place for the entry, or that
    // ignored the versions, lands on another item.
    TempDir d;
    // Index 7 is at position 2 in the first segment, 0 in the second and 1 in the third, and its
    // newest version is in the middle one. No fixed position or fixed table gives the right
    // answer.
    const std::string bytes =
        segment(Segment{{{"p", 12, 3, "twelve-v3"}, {"q", 4, 1, "four"}, {"a", 7, 2, "seven-v2"}}, true}, 0) +
        segment(Segment{{{"a", 7, 5, "seven-v5!"}, {"r", 12, 1, "twelve-v1-older"}, {"s", 2, 1, "two"}}, true}, 0) +
        segment(Segment{{{"t", 9, 1, "nine"}, {"a", 7, 4, "seven-v4-middle"}}, false}, 0);
    writeFile(d.path / "m.bin", bytes);
    FileContainerStorage c;
    ASSERT_TRUE(c.open(d.path / "m.bin", "", IStorage::eRead, false, INT64_MAX));
    ASSERT_EQ(c.getTables().size(), 3u);
    const struct Case {
        uint32_t index;
        uint32_t version;
        bool found;
        const char* name;
        uint32_t foundVersion;
        // Data length in bytes. It differs between the versions of an item and so tells which data
        // was found: "seven-v2" is 8, "seven-v5!" 9 and "seven-v4-middle" 15.
        uint64_t length;
    } cases[] = {
        {7, kAny, true, "a", 5, 9},   // the newest, in the second table
        {7, 2, true, "a", 2, 8},      // an older one asked by version, first table
        {7, 4, true, "a", 4, 15},     // the table without mapping
        {7, 3, false, "", 0, 0},      // no such version
        {12, kAny, true, "p", 3, 9},  // the first table's is newer than the second's
        {12, 1, true, "r", 1, 15},
        {4, kAny, true, "q", 1, 4},
        {2, kAny, true, "s", 1, 3},   // last entry of a mapped table: its end is the closing record
        {9, 1, true, "t", 1, 4},
        {5, kAny, false, "", 0, 0},   // between indices the tables list
        {13, kAny, false, "", 0, 0},  // past every index
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.index) + " v" + std::to_string(k.version));
        FileContainerParser::tContentParseInfo info;
        ASSERT_EQ(c.getContentInfoOfItem(k.index, k.version, info), k.found);
        // After a miss the result struct is not inspected, so nothing is demanded of what a failed
        // lookup leaves in it.
        if (!k.found)
            continue;
        EXPECT_EQ(info.name, k.name);
        EXPECT_EQ(info.itemIndex, k.index);
        EXPECT_EQ(info.version, k.foundVersion);
        EXPECT_EQ(info.range.length, k.length);
        // The same entry by name and version.
        FileContainerParser::tContentParseInfo byName;
        // Name and exact version must lead to the same offset as the index did, so the two ways of
        // searching check each other.
        ASSERT_TRUE(c.getContentInfoOfItem(std::string(k.name), k.foundVersion, byName));
        EXPECT_EQ(byName.range.offset, info.range.offset);
    }
    EXPECT_NE(c.getState(), IStorage::eError);
    EXPECT_EQ(readItem(d.path / "m.bin", "<<7>"), "seven-v5!");
    EXPECT_EQ(readItem(d.path / "m.bin", "<<12>"), "twelve-v3");
    EXPECT_EQ(readItem(d.path / "m.bin", "<<2>"), "two");
}

TEST(FileContainer, SecondEntryOfTheSameNameInOneSegmentIsNeverSeen)
{
    TempDir d;
    // Both entries are named a, one with index 1 and version 1, the other with index 2 and version
    // 9. When no version is asked for, the first entry represents the segment, so version 1 is
    // returned although 9 is present.
    writeFile(d.path / "s.bin", segment(Segment{{{"a", 1, 1, "one"}, {"a", 2, 9, "nine"}, {"b", 3, 1, "b"}}}, 0));
    FileContainerStorage c;
    ASSERT_TRUE(c.open(d.path / "s.bin", "", IStorage::eRead, false, INT64_MAX));
    FileContainerParser::tContentParseInfo info;
    ASSERT_TRUE(c.getContentInfoOfItem("a", kAny, info));
    EXPECT_EQ(info.version, 1u);
    // Asked by version, the first is passed over without consuming the second.
    ASSERT_TRUE(c.getContentInfoOfItem("a", 9, info));
    EXPECT_EQ(info.range.length, 4u);
}

TEST(FileContainer, ItemsSpreadOverTwoPartFiles)
{
    TempDir d;
    const std::string data(700, 'q');
    // The second argument is the part count stored in the block. The second file takes the first
    // one's name with the extension replaced by .part1.
    std::string all = metaBlock(2, 2, 0) +
                      segment(Segment{{{"first", 1, 1, "0123456789"}, {"big", 2, 1, data + "END"}}}, 0);
    // The image has 256 + 640 + 10 + 703 = 1609 bytes, so the cut falls at 1309. Item big starts
    // at 906, which leaves 403 of its bytes in the first file and 300 in the second.
    const size_t split = all.size() - 300;  // inside "big"
    writeFile(d.path / "multi.zfc", all.substr(0, split));
    writeFile(d.path / "multi.part1", all.substr(split));
    EXPECT_EQ(readItem(d.path / "multi.zfc", "<first"), "0123456789");
    EXPECT_EQ(readItem(d.path / "multi.zfc", "<big"), data + "END");

    FileContainerStorage c;
    ASSERT_TRUE(c.open(d.path / "multi.zfc", "", IStorage::eRead, false, INT64_MAX));
    EXPECT_EQ(c.getPartName(0), "multi.zfc");
    EXPECT_EQ(c.getPartName(1), "multi.part1");
    FileContentRange r;
    ASSERT_TRUE(c.getContentRangeOfItem("big", kAny, r));
    EXPECT_EQ(r.part, 0u);
    // bytesInPart covers the share in the starting part, here 403; with the 300 bytes behind the
    // cut it makes the full 703.
    EXPECT_EQ(r.bytesInPart + 300, r.length);
    EXPECT_EQ(r.furtherPart, 1u);

    // Without its second part the container does not open.
    std::filesystem::remove(d.path / "multi.part1");
    // The block still counts two parts, so the missing file is noticed on opening and not at the
    // first read that reaches it.
    EXPECT_FALSE(c.open(d.path / "multi.zfc", "", IStorage::eRead, false, INT64_MAX));
}

TEST(FileContainer, PositionsAcrossParts)
{
    TempDir d;
    // Meta block (256) + header and two records (480) + 764 data bytes: parts of 1000 and 500.
    std::string data(264, 'a');
    for (int i = 0; i < 500; ++i)
        data += static_cast<char>('0' + i % 10);
    const std::string all = metaBlock(2, 2, 0) + segment(Segment{{{"d", 1, 1, data}}}, 0);
    ASSERT_EQ(all.size(), 1500u);
    writeFile(d.path / "data.bin", all.substr(0, 1000));
    writeFile(d.path / "data.part1", all.substr(1000));
    FileContainerStorage c;
    ASSERT_TRUE(c.open(d.path / "data.bin", "", IStorage::eRead, false, INT64_MAX));
    // Positions run over all parts: 1200 is byte 200 of part 1, whose start is 1000.
    c.seek64(1200, IStorage::eSeekStart);
    EXPECT_EQ(c.getCurrentPart(), 1);
    EXPECT_EQ(c.getPartStart(), 1000);
    EXPECT_EQ(c.getPos64(), 1200);
    // A position on the boundary still belongs to the part that ends there. The read that follows
    // has to move on to part 1 by itself to return the first ten digits.
    c.seek64(1000, IStorage::eSeekStart);
    EXPECT_EQ(c.getCurrentPart(), 0);
    char buf[600];
    ASSERT_EQ(c.read(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    c.seek64(900, IStorage::eSeekStart);
    // One call takes 100 bytes from the first part and 500 from the second. Ending exactly at the
    // last byte gives eAtEnd, while asking for 200 with 100 left, as below, returns the 100 and
    // sets eError.
    EXPECT_EQ(c.read(buf, 600), 600u);
    EXPECT_EQ(c.getState(), IStorage::eAtEnd);
    c.seek64(1400, IStorage::eSeekStart);
    EXPECT_EQ(c.read(buf, 200), 100u);
    EXPECT_EQ(c.getState(), IStorage::eError);
    // A seek clears the error left by the short read, so the storage stays usable.
    c.seek64(0, IStorage::eSeekEnd);
    EXPECT_EQ(c.getPos64(), 1500);
    EXPECT_EQ(c.getState(), IStorage::eOpen);
}

TEST(FileContainer, SubpathTable)
{
    TempDir d;
    writeFile(d.path / "t.bin", segment(sampleSegment(false), 0));
    struct Case {
        const char* subpath;
        bool opens;
        // The subpath reported after opening. An item opened by index is reported by its name, so
        // "<<7>" and "<<7 junk>" both become "<a"; after a refusal it is empty.
        const char* stored;
    } cases[] = {
        {"<a", true, "<a"},     {"<<7>", true, "<a"},  {"<<7 junk>", true, "<a"}, {"<a<b", false, ""},
        {"a", false, ""},       {"<<>", false, ""},    {"<<7", false, ""},       {"<zz", false, ""},
        {"<<7><b", false, ""},  {"<<x>", false, ""},
    };
    for (const Case& k : cases) {
        FileContainerStorage c;
        const bool ok = c.open(d.path / "t.bin", k.subpath, IStorage::eRead, false, INT64_MAX);
        EXPECT_EQ(ok, k.opens) << k.subpath;
        EXPECT_EQ(c.getSubpath(), k.stored) << k.subpath;
        // The static check has to agree with the outcome of a real open for the same subpath.
        EXPECT_EQ(FileContainer::isContainerFileContent(FileName(d.path / "t.bin"), k.subpath), k.opens) << k.subpath;
    }
    // A second segment is refused even when the first opened an item.
    FileContainerStorage c;
    ASSERT_TRUE(c.open(d.path / "t.bin", "", IStorage::eRead, false, INT64_MAX));
    EXPECT_TRUE(c.openContentFromSubpath("<b", kAny));
    EXPECT_EQ(c.getSubpath(), "<b");
    EXPECT_FALSE(c.openContentFromSubpath("<b<a", kAny));
    // The refused call also ends the item opened before it: b was open after the first call, and
    // now nothing is.
    EXPECT_EQ(c.getOpenItem(), nullptr);
}

TEST(FileContainer, PlainFilesMissingFilesEmptyItemsAndWritesAreRefused)
{
    TempDir d;
    writeFile(d.path / "plain.txt", "just text");
    FileContainerStorage c;
    // With an empty subpath, a file without container headers opens as plain data; naming an item
    // in the same file is refused.
    ASSERT_TRUE(c.open(d.path / "plain.txt", "", IStorage::eRead, false, INT64_MAX));
    char buf[9];
    EXPECT_EQ(c.read(buf, 9), 9u);
    EXPECT_FALSE(c.open(d.path / "plain.txt", "<a", IStorage::eRead, false, INT64_MAX));
    EXPECT_FALSE(c.open(d.path / "missing.bin", "", IStorage::eRead, false, INT64_MAX));
    // A failed open for reading must not leave a new file behind.
    EXPECT_FALSE(std::filesystem::exists(d.path / "missing.bin"));

    const std::string bytes = segment(Segment{{{"empty", 1, 1, ""}, {"full", 2, 1, "x"}}}, 0);
    writeFile(d.path / "e.bin", bytes);
    bool opened = true;
    // An item of length 0 is listed in the table but does not open. Since readItem() would return
    // "" for an empty item as well as for a failure, the flag is what tells them apart.
    readItem(d.path / "e.bin", "<empty", &opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(readItem(d.path / "e.bin", "<full"), "x");

    // Items are never opened for writing, and an existing container is not rewritten.
    FileContainerItemStorage item;
    EXPECT_FALSE(item.open(FileName(FileName(d.path / "e.bin").getPath() + "<full"), IStorage::eWrite, IStorage::eNoLock));
    EXPECT_FALSE(item.open(FileName(FileName(d.path / "e.bin").getPath() + "<full"), IStorage::eReadWrite, IStorage::eNoLock));
    EXPECT_FALSE(c.open(d.path / "e.bin", "", IStorage::eReadWrite, false, INT64_MAX));
    EXPECT_EQ(readFileBytes(d.path / "e.bin"), bytes);
}

TEST(FileContainer, DamagedCountsSizesAndOffsetsAreRefused)
{
    TempDir d;
    const std::string good = segment(sampleSegment(true), 0);
    // The patches hit the item count at offset 16 and the 64-bit data size at 24. A size of 2^40
    // merely exceeds the file, while ~0 wraps around when added to a position, so a bounds check
    // by plain addition would let it through.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"huge count", [&] { std::string s = good; putU32(s, 16, 0xFFFFFFFF); return s; }()},
        {"count one more", [&] { std::string s = good; putU32(s, 16, 4); return s; }()},
        {"data size past end", [&] { std::string s = good; putU64(s, 24, 1ull << 40); return s; }()},
        {"data size huge", [&] { std::string s = good; putU64(s, 24, ~0ull); return s; }()},
        {"huge part count", metaBlock(2, 0x7FFFFFFF, 0) + good},
        {"meta payload past end", metaBlock(1, 0, 0x7FFFFFFF) + good},
    };
    for (const Case& k : cases) {
        writeFile(d.path / "bad.bin", k.bytes);
        FileContainerStorage c;
        EXPECT_FALSE(c.open(d.path / "bad.bin", "<a", IStorage::eRead, false, INT64_MAX)) << k.what;
    }
    // An entry whose offsets leave the data area: the lookup fails with state 3.
    std::string s = good;
    // The header takes 160 bytes and the mapping 3 pairs of 8, so the first record starts at 184,
    // with its offset field in front. The data area has 24 bytes, and 1000 lies outside it.
    putU64(s, 160 + 24 + 160 * 0, 1000);  // item a's offset (entries after header + mapping)
    writeFile(d.path / "bad.bin", s);
    FileContainerStorage c;
    // Opening without an item succeeds, because this offset is checked when the entry is looked up
    // and not while the tables are listed.
    ASSERT_TRUE(c.open(d.path / "bad.bin", "", IStorage::eRead, false, INT64_MAX));
    FileContainerParser::tContentParseInfo info;
    EXPECT_FALSE(c.getContentInfoOfItem("a", kAny, info));
    EXPECT_EQ(c.getState(), IStorage::eError);
}

TEST(FileContainer, NewContainerKeepsItsPartInformationBlock)
{
    TempDir d;
    FileContainerStorage c;
    // The last argument limits the part size to 1000 bytes. Creating the container writes the
    // 256-byte block with a part count of 1 at once, yet the position stays 0, so a caller has to
    // seek past the block before writing.
    ASSERT_TRUE(c.open(d.path / "new.bin", "", IStorage::eWrite, false, 1000));
    EXPECT_EQ(c.getPos64(), 0);
    std::string head = readFileBytes(d.path / "new.bin");
    ASSERT_EQ(head.size(), 256u);
    EXPECT_EQ(head, metaBlock(2, 1, 0));

    // The writer keeps clear of the block: data after it, 1010 bytes with parts of 1000.
    c.seek64(256, IStorage::eSeekStart);
    // 256 + 744 fills the first part to 1000 bytes, and the other 10 go to a second part, which
    // raises the stored count to 2.
    const std::string payload(744 + 10, 'w');
    EXPECT_EQ(c.write(payload.data(), payload.size()), payload.size());
    c.close();
    EXPECT_EQ(std::filesystem::file_size(d.path / "new.bin"), 1000u);
    EXPECT_EQ(std::filesystem::file_size(d.path / "new.part1"), 10u);
    EXPECT_EQ(readFileBytes(d.path / "new.bin").substr(0, 256), metaBlock(2, 2, 0));
}

TEST(FileContainer, KeptFuzzCorpusParsesWithoutFault)
{
    const std::filesystem::path corpus = std::filesystem::path(ZT_TEST_DATA_DIR).parent_path() / "corpus" / "container";
    TempDir d;
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string bytes = readFileBytes(entry.path());
        // As the fuzz target: the first two bytes choose where part 1 begins.
        const size_t split = bytes.size() >= 2 ? (uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8) : 0;
        const std::string body = bytes.size() >= 2 ? bytes.substr(2) : bytes;
        // A second part left from the previous entry would otherwise be joined to this one.
        std::filesystem::remove(d.path / "c.part1");
        if (split > 0 && split < body.size()) {
            writeFile(d.path / "c.bin", body.substr(0, split));
            writeFile(d.path / "c.part1", body.substr(split));
        } else {
            writeFile(d.path / "c.bin", body);
        }
        // No result is compared; the test passes when these reads by name and by index simply
        // return.
        for (const char* sub : {"<a", "<<0>", "<<7>", "<b"})
            readItem(d.path / "c.bin", sub);
        ++n;
    }
    // An empty corpus folder would otherwise pass without testing anything.
    EXPECT_GT(n, 0u);
}
