/*
 * Checks how typed values turn into bytes and back: numbers, length-prefixed strings and UTF-16
 * strings, in both byte orders. A stream does its input and output through a storage, which holds
 * the position and the error state. A value that can't be read or written in full raises nothing;
 * it leaves that storage in error, so the tests look at the storage's state after the calls. Most
 * tests write with one helper stream and feed its bytes to the other. The last test opens files,
 * where the stream picks either the whole file or one item of a container as its storage.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContainerWriter.h"
#include "FileName_GP.h"
#include "FileStream_GP.h"
#include "MemoryStream_GP.h"
#include "Stream_GP.h"

using ZT::GP::Endian;
using ZT::GP::IStorage;
using ZT::GP::MemoryStorage;
using ZT::GP::MemoryStream;
using ZT::GP::Stream;

namespace {

using Bytes = std::vector<uint8_t>;

// A read-write memory stream growing in small steps, so growth happens inside the tests.
struct WriteStream : MemoryStream {
    explicit WriteStream(Endian::eByteOrder order = Endian::eLittleEndian)
    {
        // A plain memory stream starts closed, so the storage must be opened before the first
        // write. It starts at 4 bytes and grows by 4, so even one string makes it grow.
        m_storage.init(IStorage::eReadWrite, size_t(4), size_t(4));
        setByteOrder(order);
    }
    // Copies up to the written length. The capacity would not do, because it is rounded up to a
    // multiple of 4.
    Bytes bytes() const { return Bytes(getData(), getData() + getDataLength()); }
};

// A read stream over a copy of the given bytes.
struct ReadStream : MemoryStream {
    explicit ReadStream(Bytes b, Endian::eByteOrder order = Endian::eLittleEndian) : m_bytes(std::move(b))
    {
        // The storage reads directly from m_bytes, which is a member so that it lives as long as
        // the stream. It must not be resized after this.
        m_storage.init(IStorage::eRead, m_bytes.data(), m_bytes.size());
        setByteOrder(order);
    }
    Bytes m_bytes;
};

}  // namespace

TEST(Stream, WritesGoldenBytesInBothByteOrders)
{
    struct Case {
        const char* what;
        std::function<void(Stream&)> write;
        Bytes little;
        Bytes big;
    };
    // Strings start with a 32-bit count, and only this and the multi-byte values change with the
    // byte order. 1.0f is 0x3F800000 and -2.5 is 0xC004000000000000. For wide strings the count is
    // in UTF-16 units, not characters: U+1F600 becomes the pair D83D DE00 and counts as 2.
    const Case cases[] = {
        {"U8", [](Stream& s) { s.writeU8(0xAB); }, {0xAB}, {0xAB}},
        {"S8", [](Stream& s) { s.writeS8(-2); }, {0xFE}, {0xFE}},
        {"Boolean", [](Stream& s) { s.writeBoolean(true); s.writeBoolean(false); }, {1, 0}, {1, 0}},
        {"U16", [](Stream& s) { s.writeU16(0x1234); }, {0x34, 0x12}, {0x12, 0x34}},
        {"U32", [](Stream& s) { s.writeU32(0x01020304); }, {4, 3, 2, 1}, {1, 2, 3, 4}},
        {"S32", [](Stream& s) { s.writeS32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"U64", [](Stream& s) { s.writeU64(0x0102030405060708ull); },
         {8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"F32", [](Stream& s) { s.writeF32(1.0f); }, {0, 0, 0x80, 0x3F}, {0x3F, 0x80, 0, 0}},
        {"F64", [](Stream& s) { s.writeF64(-2.5); },
         {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, {0xC0, 0x04, 0, 0, 0, 0, 0, 0}},
        {"String", [](Stream& s) { s.writeString("ab"); },
         {2, 0, 0, 0, 0x61, 0x62}, {0, 0, 0, 2, 0x61, 0x62}},
        {"empty String", [](Stream& s) { s.writeString(""); }, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"WString", [](Stream& s) { s.writeWString("\xC3\xA9"); },
         {1, 0, 0, 0, 0xE9, 0x00}, {0, 0, 0, 1, 0x00, 0xE9}},
        {"WString above U+FFFF", [](Stream& s) { s.writeWString("\xF0\x9F\x98\x80"); },
         {2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}, {0, 0, 0, 2, 0xD8, 0x3D, 0xDE, 0x00}},
        {"WString drops invalid UTF-8", [](Stream& s) { s.writeWString("a\xFF" "b"); },
         {2, 0, 0, 0, 0x61, 0, 0x62, 0}, {0, 0, 0, 2, 0, 0x61, 0, 0x62}},
        {"Raw", [](Stream& s) { s.writeRaw("\x01\x02\x03", 3); }, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStream le;
        c.write(le);
        EXPECT_EQ(le.bytes(), c.little);
        WriteStream be(Endian::eBigEndian);
        c.write(be);
        EXPECT_EQ(be.bytes(), c.big);
    }
}

TEST(Stream, ReadsBackEveryValueInBothByteOrders)
{
    // The value 5 is neither of the two named orders; writer and reader must still agree on what
    // it means.
    for (auto order : {Endian::eLittleEndian, Endian::eBigEndian, Endian::eByteOrder(5)}) {
        SCOPED_TRACE(order);
        WriteStream w(order);
        w.writeU8(200);
        w.writeS8(-100);
        w.writeBoolean(true);
        w.writeU16(0xBEEF);
        w.writeS32(-123456789);
        w.writeU32(0xDEADBEEF);
        w.writeU64(0x0123456789ABCDEFull);
        // This is -5/32, exact in binary, so it can be compared with plain equality.
        w.writeF32(-0.15625f);
        w.writeF64(3.141592653589793);
        w.writeString("text");
        w.writeWString("caf\xC3\xA9 \xF0\x9F\x98\x80");

        // The bytes carry no type marks. The reads must repeat the order and types of the writes,
        // or everything after the first mismatch is wrong.
        ReadStream r(w.bytes(), order);
        EXPECT_EQ(r.readU8(), 200);
        EXPECT_EQ(r.readS8(), -100);
        EXPECT_TRUE(r.readBoolean());
        EXPECT_EQ(r.readU16(), 0xBEEF);
        EXPECT_EQ(r.readS32(), -123456789);
        EXPECT_EQ(r.readU32(), 0xDEADBEEFu);
        EXPECT_EQ(r.readU64(), 0x0123456789ABCDEFull);
        EXPECT_EQ(r.readF32(), -0.15625f);
        EXPECT_EQ(r.readF64(), 3.141592653589793);
        EXPECT_EQ(r.readString(), "text");
        EXPECT_EQ(r.readWString(), "caf\xC3\xA9 \xF0\x9F\x98\x80");
        // At end and not in error: the reads used up exactly the bytes that were written.
        EXPECT_EQ(r.getStorage()->getState(), IStorage::eAtEnd);
    }
}

TEST(Stream, ByteOrderAppliesFromTheNextValue)
{
    WriteStream w;
    w.writeU16(0x1234);
    // Bytes already written stay as they are, so one stream can mix both orders.
    w.setByteOrder(Endian::eBigEndian);
    w.writeU16(0x1234);
    EXPECT_EQ(w.bytes(), (Bytes{0x34, 0x12, 0x12, 0x34}));
}

TEST(Stream, BooleanReadsAnyNonZeroByteAsTrue)
{
    ReadStream r({0x02, 0x00});
    EXPECT_TRUE(r.readBoolean());
    EXPECT_FALSE(r.readBoolean());
}

TEST(Stream, ReadingPastTheEndSetsTheErrorStateAndZeroFills)
{
    ReadStream empty({});
    // Zero alone can't tell a stored 0 from missing data; only the storage's state does.
    EXPECT_EQ(empty.readU32(), 0u);
    EXPECT_EQ(empty.getStorage()->getState(), IStorage::eError);

    ReadStream partial({0x11, 0x22});
    // In little-endian order the two bytes present are the low ones: 0x22 * 256 + 0x11.
    EXPECT_EQ(partial.readU32(), 0x2211u);  // the missing bytes read as 0
    EXPECT_EQ(partial.getStorage()->getState(), IStorage::eError);
}

TEST(Stream, ReadsUtf16WithSurrogatesAndDropsBrokenUnits)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> units;
        std::string want;
    };
    // Only the broken unit is dropped. After a lone lead the next unit is looked at again as a
    // character of its own, so the "b" survives. The good pair gives 0x10000 + 0x3D * 0x400 +
    // 0x200 = U+1F600.
    const Case cases[] = {
        {"pair", {0x0061, 0xD83D, 0xDE00, 0x0062}, "a\xF0\x9F\x98\x80" "b"},
        {"lone lead", {0x0061, 0xD83D, 0x0062}, "ab"},
        {"lone trail", {0xDE00, 0x0062}, "b"},
        {"lead at the end", {0x0061, 0xD800}, "a"},
        {"BMP", {0x00E9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
    };
    for (auto order : {Endian::eLittleEndian, Endian::eBigEndian}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            WriteStream w(order);
            // The count and the units are written by hand, because writeWString takes UTF-8 and
            // drops what is invalid, so it could not produce a lone surrogate.
            w.writeU32(static_cast<uint32_t>(c.units.size()));
            for (uint16_t u : c.units)
                w.writeU16(u);
            ReadStream r(w.bytes(), order);
            EXPECT_EQ(r.readWString(), c.want);
        }
    }
}

TEST(Stream, WritesOnlyTheValidUtf8Sequences)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<uint16_t> want;
    };
    // The bad bytes in turn: a lead byte followed by a letter, a slash spelt in two bytes, U+D800,
    // U+110000, a continuation byte without a lead, and a sequence cut off by the end. In each
    // case exactly one valid letter remains.
    const Case cases[] = {
        {"truncated two-byte sequence keeps the next character", "\xC3" "a", {0x61}},
        {"overlong encoding", "\xC0\xAF" "x", {0x78}},
        {"encoded surrogate", "\xED\xA0\x80" "x", {0x78}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80" "x", {0x78}},
        {"stray continuation", "\x80" "x", {0x78}},
        {"incomplete at the end", "x\xF0\x9F\x98", {0x78}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStream w;
        w.writeWString(c.text);
        ReadStream r(w.bytes());
        // The count must cover the units that are kept, not the input bytes: for C3 followed by
        // "a" it is 1. A reader relying on a larger count would run into the next value.
        ASSERT_EQ(r.readU32(), c.want.size());
        for (uint16_t u : c.want)
            EXPECT_EQ(r.readU16(), u);
        EXPECT_EQ(r.getStorage()->getState(), IStorage::eAtEnd);
    }
}

TEST(Stream, DecodesLongWideStringsOnBothBufferPaths)
{
    // 1023 and 1024 are neighbours around a round size, and 70000 is far above both.
    for (size_t n : {size_t(1023), size_t(1024), size_t(70000)}) {
        SCOPED_TRACE(n);
        std::string text;
        // The letters repeat every 26 characters, and 1024 is no multiple of that, so a lost or
        // doubled piece of 1024 would break the sequence.
        for (size_t i = 0; i < n; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        WriteStream w(Endian::eBigEndian);
        w.writeWString(text);
        ReadStream r(w.bytes(), Endian::eBigEndian);
        EXPECT_EQ(r.readWString(), text);
        EXPECT_EQ(r.getStorage()->getState(), IStorage::eAtEnd);
    }
}

TEST(Stream, AnnouncedLengthsBeyondTheDataGiveWhatArrived)
{
    // 8 announced, 5 there.
    ReadStream s({8, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'});
    // The count promises more than there is. The reader gets the bytes that arrived, and the error
    // state is the only sign that the string is incomplete.
    EXPECT_EQ(s.readString(), "hello");
    EXPECT_EQ(s.getStorage()->getState(), IStorage::eError);

    // A damaged count of 4 G units must not allocate 8 GB before reading.
    ReadStream w({0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 'b', 0});
    EXPECT_EQ(w.readWString(), "ab");
    EXPECT_EQ(w.getStorage()->getState(), IStorage::eError);

    ReadStream big({0xFF, 0xFF, 0xFF, 0xFF, 'x'});
    // The same holds for byte strings, where the count announces nearly 4 GB and a single byte
    // follows.
    EXPECT_EQ(big.readString(), "x");
    EXPECT_EQ(big.getStorage()->getState(), IStorage::eError);

    ReadStream odd({3, 0, 0, 0, 'a', 0, 'b'});  // half a unit at the end is dropped
    // Three units would take 6 bytes and 3 are there, which makes one whole unit and one spare
    // byte.
    EXPECT_EQ(odd.readWString(), "a");
    EXPECT_EQ(odd.getStorage()->getState(), IStorage::eError);
}

TEST(Stream, ShortCStringIsTerminatedEvenWhenTruncated)
{
    ReadStream s({3, 'a', 'b', 'c'});
    // The prefix of this format is a single byte. The caller owns the returned array and has to
    // release it with delete[], which the smart pointer does.
    std::unique_ptr<char[]> str(s.readShortCString());
    EXPECT_EQ(std::memcmp(str.get(), "abc\0", 4), 0);

    ReadStream cut({5, 'a', 'b'});
    std::unique_ptr<char[]> part(cut.readShortCString());
    // The array is sized for the announced length plus the terminator, 5 + 1 = 6. Two bytes
    // arrived and the other four are zero.
    EXPECT_EQ(std::memcmp(part.get(), "ab\0\0\0\0", 6), 0);
    EXPECT_EQ(cut.getStorage()->getState(), IStorage::eError);
}

TEST(MemoryStream, ReportsTheWrittenLengthNotTheCapacity)
{
    MemoryStream m;
    EXPECT_FALSE(m.m_storage.isOpen());
    m.m_storage.init(IStorage::eReadWrite, 0x40000, 0x40000);
    m.writeU32(7);
    // The length counts the 4 bytes written, while the capacity on the next line stays at a whole
    // block.
    EXPECT_EQ(m.getDataLength(), 4);
    EXPECT_EQ(m.m_storage.getSize(), 0x40000u);

    // Reuse: deInit, init again; the stream stays bound to its storage.
    m.m_storage.deInit();
    m.writeU32(1);  // refused while closed
    EXPECT_EQ(m.getDataLength(), 0);
    m.m_storage.init(IStorage::eReadWrite, 0x40000, 0x40000);
    m.writeString("chunk");
    // 4 bytes of count and 5 letters.
    EXPECT_EQ(m.getDataLength(), 9);
    // Reading and writing share one position, which stands behind the text after the write.
    m.m_storage.seek(0, IStorage::eSeekStart);
    EXPECT_EQ(m.readString(), "chunk");
}

TEST(Stream, WritesToAFullForeignBufferAreLostAndTold)
{
    uint8_t buf[3] = {};
    MemoryStorage st;
    st.init(IStorage::eWrite, buf, sizeof buf);
    Stream s(&st);
    // Three of the four bytes fit, 04 03 02 in little-endian order, and the last is lost. A value
    // can thus be written in part.
    s.writeU32(0x01020304);
    EXPECT_EQ(st.getState(), IStorage::eError);
    EXPECT_EQ(buf[0], 4);
    s.writeU8(9);
    // The buffer was full and the storage in error, so the last write changed nothing and the
    // position is still 3.
    EXPECT_EQ(st.getPos64(), 3);
}

TEST(FileStream, ReadsAFileOrAnItemOfAContainerAndRefusesToWriteAnItem)
{
    ztest::TempDir d;
    // The same typed values, big-endian, as a plain file and as item "v" of a container.
    std::string values = "\x12\x34\x56\x78";
    // The length is given explicitly because the count holds zero bytes, at which a plain C string
    // would end.
    values += std::string("\x00\x00\x00\x02", 4) + "ok";
    ztest::writeFile(d.path / "plain.bin", values);
    // The padding item comes first, so reading item "v" only works if the stream finds where that
    // item begins.
    ztest::writeFile(d.path / "bank.bin",
                     ztest::segment(ztest::Segment{{{"pad", 1, 1, "xxxx"}, {"v", 2, 1, values}}, true}, 0));
    const std::string folder = ZT::GP::FileName::POSIX2HFSPath(d.path.string());
    // The last two names reach the same item, once by its name and once by the number 2 it was
    // given above.
    for (const char* name : {":plain.bin", ":bank.bin<v", ":bank.bin<<2>"}) {
        SCOPED_TRACE(name);
        ZT::GP::FileStream s;
        ASSERT_TRUE(s.open(ZT::GP::FileName(folder + name), ZT::GP::IStorage::eRead, ZT::GP::IStorage::eNoLock));
        s.setByteOrder(ZT::GP::Endian::eBigEndian);
        EXPECT_EQ(s.readU32(), 0x12345678u);
        EXPECT_EQ(s.readString(), "ok");
        // Positions count from the start of the item, not of the container, so file and item both
        // end at 4 + 4 + 2 = 10.
        EXPECT_EQ(s.getStorage()->getPos64(), int64_t(values.size()));
        const bool item = std::string(name).find('<') != std::string::npos;
        // The storage in use depends on the name: the item storage for a container item, otherwise
        // the file storage.
        EXPECT_EQ(s.getStorage() == &s.m_itemStorage, item);
        // Past the end nothing arrives: for an item that is the item's end, not the file's.
        EXPECT_EQ(s.readU8(), 0u);
        if (item) {
            EXPECT_EQ(s.getStorage()->getPos64(), int64_t(values.size()));
        }
    }
    ZT::GP::FileStream missing;
    EXPECT_FALSE(missing.open(ZT::GP::FileName(folder + ":bank.bin<zz"), ZT::GP::IStorage::eRead,
                              ZT::GP::IStorage::eNoLock));
    // After a failed open of an item the stream is bound to its file storage, not to the item
    // storage.
    EXPECT_EQ(missing.getStorage(), &missing.m_fileStorage);
    ZT::GP::FileStream writer;
    // The item exists and opened for reading above, so it is the write access that makes this open
    // fail.
    EXPECT_FALSE(writer.open(ZT::GP::FileName(folder + ":bank.bin<v"), ZT::GP::IStorage::eReadWrite,
                             ZT::GP::IStorage::eNoLock));
}
