// Clipboard formats over the headless general pasteboard: text rules, raw bytes, file lists,
// the pasteboard item writer and the in-process format's token.
#include <gtest/gtest.h>

#include <cstring>

#include "ClipBoard_UIA.h"
#include "ExchangeData_UIA.h"
#include "FileListClipBoardFormat_UIA.h"
#include "HeadlessPasteboard_LINUX.h"
#include "InternalClipBoardFormat_UIA.h"
#include "PasteboardItemWriter_LINUX.h"
#include "TextClipBoardFormat_UIA.h"
#include "Utf_GP.h"

using namespace ZT;
using namespace ZT::UIA;
using WINSYS::PasteboardItem;

namespace {

// Gives the bytes of the units in the machine's own order, without a terminator. The copy is
// skipped for an empty string, where data() of the empty vector may be null.
std::vector<uint8_t> unitsBytes(const std::u16string& u) {
    std::vector<uint8_t> b(u.size() * 2);
    if (!u.empty()) std::memcpy(b.data(), u.data(), b.size());
    return b;
}

PasteboardItem item(const std::string& type, std::vector<uint8_t> bytes) {
    PasteboardItem i;
    i.set(type, std::move(bytes));
    return i;
}

// Goes by the string's length, so a NUL inside the text is kept.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Gives each test its own pasteboard system and puts the previous one back afterwards. Code under
// test reaches it through the installed pointer, so the tests can inspect the items directly.
class ClipboardTest : public ::testing::Test {
protected:
    WINSYS::HeadlessPasteboardSystem m_ps;
    WINSYS::HeadlessPasteboard& board() { return m_ps.general(); }
    void SetUp() override { m_pPrev = WINSYS::installPasteboardSystem(&m_ps); }
    void TearDown() override { WINSYS::installPasteboardSystem(m_pPrev); }
    WINSYS::IPasteboardSystem* m_pPrev = nullptr;
};

}  // namespace

TEST(ClipBoardFormatHandleTest, StandardNamesMapToSystemTypesAndFlavours) {
    // Two standard names are translated to system types. Other names are kept as the type, and the
    // prefix then decides between our own flavour and a foreign one.
    struct Case {
        std::string name, type;
        uint32_t flavor;
    } cases[] = {
        {"velmora-audioworks.unicodetext", "public.utf16-plain-text", kFlavorText},
        {"velmora-audioworks.filelist", "public.file-url", kFlavorFileList},
        {"velmora-audioworks.mything", "velmora-audioworks.mything", kFlavorOwn},
        {"com.other.type", "com.other.type", kFlavorOther},
    };
    for (const auto& c : cases) {
        ClipBoardFormatHandle h(c.name);
        EXPECT_EQ(h.getType(), c.type) << c.name;
        EXPECT_EQ(flavorFromFormatHandle(h), c.flavor) << c.name;
    }
}

TEST(ClipBoardFormatHandleTest, InternalTypeIsPrivateToTheModuleAndStable) {
    const std::string& t = InternalClipBoardFormat::FormatHandle().getType();
    const std::string prefix = "velmora-audioworks.application.internalclipboardformat.";
    // The prefix is followed by 36 characters with a dash after the first eight, the shape of a
    // UUID in text form.
    ASSERT_EQ(t.size(), prefix.size() + 36);
    EXPECT_EQ(t.substr(0, prefix.size()), prefix);
    EXPECT_EQ(t[prefix.size() + 8], '-');
    // Compares addresses: each call returns the same object, so the type cannot change while the
    // process runs.
    EXPECT_EQ(&InternalClipBoardFormat::FormatHandle(), &InternalClipBoardFormat::FormatHandle());
    EXPECT_EQ(flavorFromFormatType(t), kFlavorOwn);
}

TEST(TextClipBoardFormatTest, ReadingRawUnitsAppliesTheTextRules) {
    struct Case {
        const char* what;
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {"CR LF becomes CR", u"a\r\nb", u"a\rb"},
        {"leading BOM dropped", u"\xFEFFhi", u"hi"},
        {"BOM later kept", u"h\xFEFFi", u"h\xFEFFi"},
        {"lone LF kept", u"a\nb", u"a\nb"},
        {"lone CR kept", u"a\rb", u"a\rb"},
        {"CR CR LF", u"\r\r\n", u"\r\r"},
        {"stops at unit 0", std::u16string(u"a\0b", 3), u"a"},
        {"empty", u"", u""},
    };
    for (const auto& c : cases) {
        TextClipBoardFormat t;
        const auto b = unitsBytes(c.in);
        // The size is in bytes, two per unit. Reading raw units succeeds even for empty text,
        // unlike reading empty UTF-8 in the next test. Of CR CR LF, only the LF goes, because it
        // directly follows a CR.
        EXPECT_TRUE(t.readRawData(b.data(), b.size())) << c.what;
        EXPECT_EQ(t.getUnits(), c.out) << c.what;
    }
}

TEST(TextClipBoardFormatTest, ReadingUtf8GivesWhatItsUnitsWouldGive) {
    // Each text read as UTF-8 and through its UTF-16 units: the same value and units.
    struct Case {
        const char* what;
        std::string in;
        // False only when the input holds no character at all, in which case the old value stays.
        // A NUL at the start is different: it ends the text, so the read succeeds with an empty
        // value.
        bool read;
        std::string out;
    } cases[] = {
        {"plain", "Mix Bus 2", true, "Mix Bus 2"},
        {"CR LF becomes CR", "a\r\nb\r\n", true, "a\rb\r"},
        {"CR CR LF", "\r\r\n", true, "\r\r"},
        {"LF CR kept", "\n\r", true, "\n\r"},
        {"invalid byte between CR and LF", "a\r\xFF\nb", true, "a\rb"},
        {"leading BOM dropped once", "\xEF\xBB\xBF\xEF\xBB\xBFx", true, "\xEF\xBB\xBFx"},
        {"BOM after an invalid byte", "\xFF\xEF\xBB\xBFx", true, "x"},
        {"BOM later kept", "h\xEF\xBB\xBFi", true, "h\xEF\xBB\xBFi"},
        {"stops at NUL", std::string("ab\0cd", 5), true, "ab"},
        {"NUL first", std::string("\0cd", 3), true, ""},
        {"two, three and four bytes", "\xC3\xA9\xE2\x80\x93\xF0\x9F\x8E\xB5", true,
         "\xC3\xA9\xE2\x80\x93\xF0\x9F\x8E\xB5"},
        {"malformed, overlong and surrogate dropped", "a\xC3(\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80z", true,
         "a(z"},
        {"cut sequence at the end", "ab\xE2\x80", true, "ab"},
        {"only invalid bytes", "\xFF\xFE\x80", false, "kept"},
        {"empty", "", false, "kept"},
    };
    for (const auto& c : cases) {
        TextClipBoardFormat t;
        // A value set beforehand tells a read that gave empty text from one that changed nothing.
        t.setValue("kept");
        EXPECT_EQ(t.readUtf8(c.in.data(), c.in.size()), c.read) << c.what;
        EXPECT_EQ(t.getValue(), c.out) << c.what;
        if (!c.read) continue;
        TextClipBoardFormat units;
        // Sends the same text through UTF-16. The line end and BOM rules apply after invalid bytes
        // are dropped, so in a CR FF LF b the CR and LF become neighbours and both ways give a CR
        // b.
        const auto b = unitsBytes(GP::utf_to_utf<char16_t, char, true>::apply(c.in));
        units.readRawData(b.data(), b.size());
        EXPECT_EQ(units.getValue(), c.out) << c.what;
        EXPECT_EQ(t.getUnits(), units.getUnits()) << c.what;
        // Stops here on a difference, before the buffer is sized and compared.
        ASSERT_EQ(t.getRawDataSize(), units.getRawDataSize()) << c.what;
        std::vector<uint8_t> raw(t.getRawDataSize());
        if (!raw.empty()) t.writeRawData(raw.data());
        EXPECT_EQ(raw, unitsBytes(units.getUnits())) << c.what;
        // Comes last, since taking the value from an rvalue may leave t without its text.
        EXPECT_EQ(std::move(t).getValue(), c.out) << c.what;
    }
}

TEST(TextClipBoardFormatTest, OddByteCountDropsTheHalfUnit) {
    const uint8_t bytes[] = {0x61, 0x00, 0x62};
    TextClipBoardFormat t;
    // Three bytes make one whole unit, 0x0061, and the single 0x62 left over is ignored.
    t.readRawData(bytes, sizeof bytes);
    EXPECT_EQ(t.getValue(), "a");
}

TEST(TextClipBoardFormatTest, RawFormIsNativeUtf16WithoutTerminator) {
    TextClipBoardFormat t;
    t.setValue("a\xC3\xA9\xF0\x9F\x8E\xB5");  // a, e acute, a note outside the BMP
    // One unit each for the first two characters and a surrogate pair for the third: 4 units, so 8
    // bytes.
    ASSERT_EQ(t.getRawDataSize(), 8u);
    // The filler would show up in the comparison if any byte were left unwritten.
    std::vector<uint8_t> buf(8, 0xAA);
    t.writeRawData(buf.data());
    // Low byte first: 0061, 00E9, then the pair D83C DFB5.
    EXPECT_EQ(buf, (std::vector<uint8_t>{0x61, 0x00, 0xE9, 0x00, 0x3C, 0xD8, 0xB5, 0xDF}));
    EXPECT_EQ(t.getValue(), "a\xC3\xA9\xF0\x9F\x8E\xB5");
}

// Copying empty text is still a copy: the board gets an item of the text type whose data is empty.
TEST_F(ClipboardTest, CopyingEmptyTextWritesOneEmptyItem) {
    TextClipBoardFormat t;
    t.setValue("");
    ASSERT_TRUE(ClipBoard::setFormat(t));
    ASSERT_EQ(board().items().size(), 1u);
    const auto* d = board().items()[0].data("public.utf16-plain-text");
    // Null would mean that the item lacks the type, which is not the same as having it with no
    // bytes.
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->empty());
}

TEST_F(ClipboardTest, CopiedTextIsOneUtf16ItemAndPastesBack) {
    TextClipBoardFormat t;
    // The lone LF has to survive the round trip, because only an LF after a CR is removed.
    t.setValue("Gain \xE2\x80\x93 3 dB\nline 2");
    ASSERT_TRUE(ClipBoard::setFormat(t));
    ASSERT_EQ(board().items().size(), 1u);
    EXPECT_EQ(*board().items()[0].data("public.utf16-plain-text"), unitsBytes(t.getUnits()));
    TextClipBoardFormat back;
    ASSERT_TRUE(ClipBoard::getFormat(back));
    EXPECT_EQ(back.getValue(), "Gain \xE2\x80\x93 3 dB\nline 2");
}

TEST_F(ClipboardTest, TextItemStopsAtUnitZero) {
    // The units are 0061, 0000 and 0062. Reading ends at the zero, so the last one is not seen.
    board().writeItems({item("public.utf16-plain-text", {0x61, 0x00, 0x00, 0x00, 0x62, 0x00})});
    TextClipBoardFormat t;
    ASSERT_TRUE(ClipBoard::getFormat(t));
    EXPECT_EQ(t.getValue(), "a");
}

TEST_F(ClipboardTest, TextReadsOnlyTheFirstString) {
    board().writeItems({item("public.utf16-plain-text", unitsBytes(u"one")),
                        item("public.utf16-plain-text", unitsBytes(u"two"))});
    TextClipBoardFormat t;
    ASSERT_TRUE(ClipBoard::getFormat(t));
    EXPECT_EQ(t.getValue(), "one");
}

TEST_F(ClipboardTest, OtherTextTypesCountAsText) {
    struct Case {
        const char* type;
    } cases[] = {{"public.utf8-plain-text"}, {"public.plain-text"}};
    for (const auto& c : cases) {
        // The bytes of both types are read as UTF-8, and the CR LF rule applies to them as it does
        // to units.
        board().writeItems({item(c.type, bytesOf("caf\xC3\xA9\r\nbar"))});
        ExchangeData ex(ExchangeData::IOContext{&board()});
        // Asking for the text format must succeed even though the board holds neither item under
        // that format's own type.
        EXPECT_TRUE(ex.containsFormat(TextClipBoardFormat::FormatHandle())) << c.type;
        TextClipBoardFormat t;
        ASSERT_TRUE(ex.getFormat(t)) << c.type;
        EXPECT_EQ(t.getValue(), "caf\xC3\xA9\rbar") << c.type;
    }
}

// Items are tried in order until one yields a character. An item that yields none is passed over,
// but empty units are remembered and give an empty result if nothing better follows. A NUL at the
// start counts as a result, so the search ends there with empty text.
TEST_F(ClipboardTest, TheFirstItemWithACharacterGivesTheText) {
    const std::vector<uint8_t> invalid{0xFF, 0xFE}, empty;
    struct Case {
        const char* what;
        std::vector<PasteboardItem> items;
        bool read;
        std::string out;
    } cases[] = {
        {"UTF-8 of invalid bytes passed over",
         {item("public.utf8-plain-text", invalid), item("public.utf16-plain-text", unitsBytes(u"two"))},
         true,
         "two"},
        {"empty units passed over",
         {item("public.utf16-plain-text", empty), item("public.plain-text", bytesOf("x"))},
         true,
         "x"},
        {"units before UTF-8 in an item",
         {[&] {
             // UTF-8 is added first and the units still win, so the order of types within the item
             // does not matter.
             PasteboardItem i = item("public.utf8-plain-text", bytesOf("eight"));
             i.set("public.utf16-plain-text", unitsBytes(u"sixteen"));
             return i;
         }()},
         true,
         "sixteen"},
        {"UTF-8 before plain text in an item",
         {[&] {
              // Only the preferred text type of an item is tried: its UTF-8 is invalid, so the
              // whole item is passed over, and its plain text is not used instead.
              PasteboardItem i = item("public.plain-text", bytesOf("plain"));
              i.set("public.utf8-plain-text", invalid);
              return i;
          }(),
          item("public.plain-text", bytesOf("next"))},
         true,
         "next"},
        {"empty units when nothing else",
         {item("public.utf8-plain-text", invalid), item("public.utf16-plain-text", empty)},
         true,
         ""},
        {"NUL first",
         {item("public.utf8-plain-text", {0, 'a'}), item("public.utf16-plain-text", unitsBytes(u"two"))},
         true,
         ""},
        {"no character anywhere",
         {item("public.utf8-plain-text", invalid), item("public.plain-text", empty)},
         false,
         "kept"},
    };
    for (const auto& c : cases) {
        board().writeItems(c.items);
        TextClipBoardFormat t;
        // Shows in the last case that a failed read leaves the old value in place.
        t.setValue("kept");
        EXPECT_EQ(ClipBoard::getFormat(t), c.read) << c.what;
        EXPECT_EQ(t.getValue(), c.out) << c.what;
    }
}

TEST_F(ClipboardTest, AbsentFormatReadsFalseAndLeavesTheValue) {
    board().writeItems({item("com.other.type", bytesOf("x"))});
    TextClipBoardFormat t;
    t.setValue("kept");
    EXPECT_FALSE(ClipBoard::getFormat(t));
    EXPECT_EQ(t.getValue(), "kept");
    FileListClipBoardFormat f;
    EXPECT_FALSE(ClipBoard::getFormat(f));
    // Without a pasteboard the query simply answers that the format is absent.
    ExchangeData none(ExchangeData::IOContext{nullptr});
    EXPECT_FALSE(none.containsFormat(TextClipBoardFormat::FormatHandle()));
}

TEST_F(ClipboardTest, FileListIsOneUrlPerItemAndRoundTrips) {
    FileListClipBoardFormat f;
    // Covers the characters that need escaping: a space becomes %20, each UTF-8 byte of an
    // accented letter gets its own escape, and a percent sign becomes %25. Slashes stay as they
    // are.
    f.getFiles() = {"/tmp/a b/preset 1.ztfx", "/home/u/\xC3\xA9t\xC3\xA9%.wav"};
    ASSERT_TRUE(ClipBoard::setFormat(f));
    ASSERT_EQ(board().items().size(), 2u);
    EXPECT_EQ(*board().items()[0].data("public.file-url"), bytesOf("file:///tmp/a%20b/preset%201.ztfx"));
    EXPECT_EQ(*board().items()[1].data("public.file-url"), bytesOf("file:///home/u/%C3%A9t%C3%A9%25.wav"));
    FileListClipBoardFormat back;
    ASSERT_TRUE(ClipBoard::getFormat(back));
    ASSERT_EQ(back.getFiles().size(), 2u);
    // Reading undoes the escapes, so the paths match the ones copied, in the same order.
    EXPECT_EQ(back.getFiles()[0].string(), "/tmp/a b/preset 1.ztfx");
    EXPECT_EQ(back.getFiles()[1].string(), "/home/u/\xC3\xA9t\xC3\xA9%.wav");
}

// Of five items two remain. Passed over are the http URL, the one whose %FF decodes to a byte that
// is not valid UTF-8, and the one whose escape is cut short. An unusable item does not make the
// whole read fail, and localhost is accepted as a host.
TEST_F(ClipboardTest, FileListSkipsItemsThatAreNotUtf8FileUrls) {
    board().writeItems({item("public.file-url", bytesOf("file:///ok")), item("public.file-url", bytesOf("http://x/y")),
                        item("public.file-url", bytesOf("file:///bad%FF")),
                        item("public.file-url", bytesOf("file:///cut%2")),
                        item("public.file-url", bytesOf("file://localhost/also%20ok"))});
    FileListClipBoardFormat f;
    ASSERT_TRUE(ClipBoard::getFormat(f));
    ASSERT_EQ(f.getFiles().size(), 2u);
    EXPECT_EQ(f.getFiles()[0].string(), "/ok");
    EXPECT_EQ(f.getFiles()[1].string(), "/also ok");
}

TEST(PasteboardItemWriterTest, SortsDataByTypeAndListsWritableTypesInOrder) {
    COCOA::ZTCocoaPasteboardItemWriter w;
    EXPECT_TRUE(w.writableTypesForPasteboard().empty());
    w.assignWritableData({1}, "velmora-audioworks.x");
    // Data given as UTF-8 text is listed under the UTF-16 type: the writer keeps one place for
    // text, and the lookups below reach it by any of the three text types.
    w.assignWritableData({2}, "public.utf8-plain-text");
    w.assignWritableData({3}, "public.file-url");
    // The order is the writer's own, files, then text, then our own type, and not the order of
    // assignment, which was the reverse.
    EXPECT_EQ(w.writableTypesForPasteboard(),
              (std::vector<std::string>{"public.file-url", "public.utf16-plain-text", "velmora-audioworks.x"}));
    struct Case {
        const char* type;
        int expect;  // first byte, or -1 for no data
    } cases[] = {{"public.file-url", 3},        {"public.utf16-plain-text", 2}, {"public.plain-text", 2},
                 {"public.utf8-plain-text", 2}, {"velmora-audioworks.x", 1},   {"velmora-audioworks.y", -1}};
    for (const auto& c : cases) {
        const auto& d = w.findWritableData(c.type);
        // A type without data gives an empty optional, so value() is called only where data is
        // expected.
        if (c.expect < 0)
            EXPECT_FALSE(d.has_value()) << c.type;
        else
            EXPECT_EQ(d.value().at(0), c.expect) << c.type;
    }
    // The finished item carries the same three types in the same order.
    const PasteboardItem i = w.toPasteboardItem();
    ASSERT_EQ(i.types.size(), 3u);
    EXPECT_EQ(i.types[2].first, "velmora-audioworks.x");
}

TEST(InternalClipBoardFormatTest, TakesExactlySixteenBytes) {
    InternalClipBoardFormat f;
    // One byte longer than a token, so the read with size 17 stays inside the array.
    uint8_t bytes[17] = {};
    for (int i = 0; i < 17; ++i) bytes[i] = uint8_t(i + 1);
    EXPECT_FALSE(f.readRawData(bytes, 15));
    EXPECT_FALSE(f.readRawData(bytes, 17));
    // Neither wrong size may leave a partial token behind.
    EXPECT_FALSE(f.hasToken());
    EXPECT_TRUE(f.readRawData(bytes, 16));
    // Bytes count up from 1, so index 15 holds 16.
    EXPECT_EQ(f.getToken()[15], 16);
    std::vector<uint8_t> out(16);
    f.writeRawData(out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(bytes, bytes + 16));
}

// Builds drag data directly from a format. The items are held by the object itself, with no
// pasteboard behind it, and a file list again gives one item per path.
TEST(ExchangeDataTest, DragItemsComeFromTheWriterAndUnknownFlavoursAreLeftOut) {
    FileListClipBoardFormat f;
    f.getFiles() = {"/a", "/b"};
    ExchangeData drag(f, false);
    EXPECT_EQ(drag.getPasteboard(), nullptr);
    ASSERT_EQ(drag.getDraggingItems().size(), 2u);
    EXPECT_EQ(*drag.getDraggingItems()[1].data("public.file-url"), bytesOf("file:///b"));

    // A complete format whose type is neither a standard one nor our own, so it falls under the
    // foreign flavour.
    struct Other : RawDataClipBoardFormat {
        Other() : RawDataClipBoardFormat(&handle()) {}
        static const ClipBoardFormatHandle& handle() {
            // Static because the base class is handed the address of this handle, which must stay
            // valid as long as the format does.
            static ClipBoardFormatHandle h("com.other.type");
            return h;
        }
        bool readRawData(const void*, size_t) override { return true; }
        void writeRawData(void*) const override {}
        size_t getRawDataSize() const override { return 0; }
    } other;
    // The foreign flavour produces no dragging item at all, not an item with empty data.
    EXPECT_TRUE(ExchangeData(other, false).getDraggingItems().empty());
}
