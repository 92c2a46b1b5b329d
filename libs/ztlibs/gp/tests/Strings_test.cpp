/*
 * Pins down what the text helpers return for fixed inputs: searching, splitting, number parsing,
 * UTF-8 and UTF-16 conversion, legacy encodings, platform strings and file URLs. The tests share
 * no state, and non-ASCII text is written as hex escapes, so results do not hang on the encoding
 * of the source. Much of the weight lies on bad input, where the helpers differ: some throw, some
 * drop the bad bytes, some return an empty string and some leave the caller's variable as it was.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "CFString_GP.h"
#include "LexicalCastHelper_GP.h"
#include "StringEncoding_GP.h"
#include "StringUtil_GP.h"
#include "URI_GP.h"

using namespace ZT::GP;
using ZT::MACOS::CFURLObject;
constexpr std::size_t npos = StringUtil::npos;

// Positions count bytes, and case folding reaches beyond ASCII. Malformed UTF-8 throws, even when
// both strings end in the same cut-off sequence.
TEST(StringUtil, FindsSubstringsIgnoringCaseAndRejectsInvalidUtf8) {
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("die strasse", "STRASSE", 0), 4u);
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("die strasse", "STRASSE", 11), npos);
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("abc", "", 1), 1u);
    // The first ü takes bytes 0 and 1 and "ber " takes 2 to 5, so the match is at byte 6, not at
    // character 5. The literals are split because a following b would be read as another hex digit
    // of the escape.
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("\xC3\xBC" "ber \xC3\xBC" "X", "\xC3\x9Cx", 0), 6u);  // üx
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("abc", "abcd", 0), npos);
    EXPECT_THROW(StringUtil::findPosOfSubStringNoCase("a\xFF" "b", "B", 0), std::out_of_range);
    EXPECT_THROW(StringUtil::countMatchingCharacters("ab\xE2\x82", "AB\xE2\x82", 0, false), std::out_of_range);
    EXPECT_EQ(StringUtil::countMatchingCharacters("Hello", "HELP", 0, false), 3u);
    EXPECT_EQ(StringUtil::countMatchingCharacters("Hello", "HELP", 0, true), 1u);
    EXPECT_EQ(StringUtil::countMatchingCharacters("Hello", "HELP", 5, false), 0u);
}

TEST(StringUtil, SplitsTokensAndReplacesWithoutRescanningInsertedText) {
    std::string token = "x";
    // The result is the position of the separator, so a caller resumes one past it: 1 here, hence
    // the start at 2 below.
    EXPECT_EQ(StringUtil::findNextToken("a,,b", ",", token, 0, false), 1u);
    EXPECT_EQ(token, "a");
    EXPECT_EQ(StringUtil::findNextToken("a,,b", ",", token, 2, false), 2u);
    EXPECT_EQ(token, "");
    // With the last argument true the empty token at 2 is passed over and b is taken. Here npos
    // means that no separator follows the token, not that there was no token.
    EXPECT_EQ(StringUtil::findNextToken("a,,b", ",", token, 2, true), npos);
    EXPECT_EQ(token, "b");
    EXPECT_EQ(StringUtil::findNextToken("a,", ",", token, 2, true), npos);
    EXPECT_EQ(token, "");

    std::string text = "aa";
    // Each of the two letters becomes "aa", which gives four. Searching the inserted text again
    // would never end.
    StringUtil::replaceSubstring(text, "a", "aa");
    EXPECT_EQ(text, "aaaa");
    StringUtil::replaceSubstring(text, "", "b");
    EXPECT_EQ(text, "aaaa");
    EXPECT_EQ(StringUtil::substrFirst("abc", 10), "abc");
}

TEST(StringUtil, AsciiChecks) {
    EXPECT_FALSE(StringUtil::isAscii(""));
    EXPECT_TRUE(StringUtil::isAscii("abc"));
    // The explicit length keeps the NUL inside the string; built from the bare literal it would
    // end after the a.
    EXPECT_FALSE(StringUtil::isAscii(std::string("a\0b", 3)));
    EXPECT_EQ(StringUtil::toAscii("caf\xE9"), "");
    EXPECT_EQ(StringUtil::fromAscii("cafe"), "cafe");
}

TEST(StringUtil, ParsesNumbersReportingPositionsAndFailures) {
    float f = 7;
    EXPECT_EQ(StringUtil::getFloat("1.5", f, 0), 3u);
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_EQ(StringUtil::getFloat("1.5 ", f, 0), 3u);
    // A known value, to show that a failed parse leaves the target alone.
    f = 7;
    EXPECT_EQ(StringUtil::getFloat("x", f, 0), npos);
    EXPECT_EQ(f, 7);
    EXPECT_EQ(StringUtil::getFloat("1.5", f, 3), npos);
    unsigned u = 0;
    // Starts on the blank at 2, reads the digits at 3 and 4 and returns 5, the index of the comma.
    EXPECT_EQ(StringUtil::getUnsigned("ab 12,", u, 2), 5u);
    EXPECT_EQ(u, 12u);
    std::uint32_t h = 0;
    EXPECT_EQ(StringUtil::getHex("ff", h, 0), 2u);
    EXPECT_EQ(h, 255u);
    EXPECT_EQ(StringUtil::getHex("x 0x1A;", h, 1), 5u);
    EXPECT_EQ(h, 0x1Au);
    h = 9;
    EXPECT_EQ(StringUtil::getHex("zz", h, 0), npos);
    // Eighteen hex digits make 72 bits, too many for the 32-bit target, so the parse fails instead
    // of wrapping and h keeps its 9.
    EXPECT_EQ(StringUtil::getHex("ffffffffffffffffff", h, 0), npos);
    EXPECT_EQ(StringUtil::getHex("ff", h, 2), npos);
    EXPECT_EQ(h, 9u);

    int i = 5;
    bool ok = false;
    // A trailing blank is accepted, a trailing letter fails the cast. After the last failure the
    // target reads 0, unlike getFloat and getHex, which leave it untouched.
    DETAIL::LexicalCastHelper("42 ", i, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(i, 42);
    DETAIL::LexicalCastHelper("42x", i, &ok);
    EXPECT_FALSE(ok);
    DETAIL::LexicalCastHelper("4\xC3\xA9", i, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(i, 0);
}

TEST(Utf, ConvertsSurrogatePairsAndDropsInvalidSequences) {
    const std::string grin = "\xF0\x9F\x98\x80";
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00. The extra parentheses keep the macro from splitting at the template
    // commas.
    EXPECT_EQ((utf_to_utf<char16_t, char, true>::apply(grin)), (std::u16string{0xD83D, 0xDE00}));
    // 0xD800 lacks a low half and 0xDC00 a high half, so both go, while the b between them must
    // survive.
    const std::u16string units{u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00};
    EXPECT_EQ(StringUtil::fromUTF(units.data(), units.size()), "a" + grin + "b");
    // Bad lead byte, overlong '/', encoded surrogate, truncated tail: all dropped.
    const std::string bad = "a\xFF" "b\xC0\xAF" "c\xED\xA0\x80" "d\xE2\x82";
    EXPECT_EQ(StringUtil::fromUTF_filter(bad), "abcd");
    EXPECT_EQ((utf_to_utf<char16_t, char, true>::apply(bad)), u"abcd");
    std::string out = "x";
    StringUtil::appendUTF8String(out, "\xC3\xA9\xC3", 3);
    EXPECT_EQ(out, "x\xC3\xA9");
    StringUtil::appendUTF8String(out, nullptr, 3);
    EXPECT_EQ(out, "x\xC3\xA9");
}

TEST(StringEncoding, DecodesLegacyAndPercentEncodedText) {
    // The input is raw bytes in the given encoding, the output UTF-8. A bad byte empties the whole
    // result for eWindowsLatin1 and eUTF8, while eUTF8Filtered drops just that byte. In percent
    // encoding a % without two hex digits stays as text, and %FF decodes to a byte that is
    // dropped.
    struct Case {
        std::string in;
        int encoding;
        std::string out;
    } cases[] = {
        {"Gr\x9F\xA7" "e", StringEncoding::eMacRoman, "Gr\xC3\xBC\xC3\x9F" "e"},
        {"\xDB\xF0", StringEncoding::eMacRoman2, "\xE2\x82\xAC\xEF\xA3\xBF"},  // euro, Apple logo
        {"\x80\x9F\xE9", StringEncoding::eWindowsLatin1, "\xE2\x82\xAC\xC5\xB8\xC3\xA9"},
        {"a\x81", StringEncoding::eWindowsLatin1, ""},  // byte undefined in Windows Latin 1
        {"50%25", StringEncoding::ePercentEncodedUTF8, "50%"},
        {"100%", StringEncoding::ePercentEncodedUTF8, "100%"},
        {"%C3%a9%FF%4", StringEncoding::ePercentEncodedUTF8, "\xC3\xA9%4"},
        {"ok\xFF", StringEncoding::eUTF8Filtered, "ok"},
        {"\xC3\xA9", StringEncoding::eUTF8, "\xC3\xA9"},
        {"\xC3", StringEncoding::eUTF8, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(StringEncoding(c.in, c.encoding)), c.out) << c.in;
}

TEST(StringEncoding, EncodesUtf8ReplacingWhatTheTargetCannotHold) {
    // Starts as true, so the first call has to clear it.
    bool loss = true;
    EXPECT_EQ(wstrToEncoded("Gr\xC3\xBC\xC3\x9F" "e", StringEncoding::eMacRoman, &loss), "Gr\x9F\xA7" "e");
    EXPECT_FALSE(loss);
    EXPECT_EQ(wstrToEncoded("a\xE4\xB8\xAD" "b\xE2\x82\xAC", StringEncoding::eWindowsLatin1, &loss), "a?b\x80");
    EXPECT_TRUE(loss);
    EXPECT_EQ(wstrToEncoded("x\xFFy", StringEncoding::eUTF8Filtered, &loss), "x\xFFy");
    EXPECT_FALSE(loss);
    EXPECT_EQ(wstrToEncoded(std::string("a\0b", 3), StringEncoding::eUTF8, nullptr), "a");
}

TEST(StringCF, RoundTripsThroughPlatformStrings) {
    CFString cf("h\xC3\xA9\xFFllo");
    EXPECT_EQ(std::string(StringCF(cf.get())), "h\xC3\xA9llo");
    EXPECT_EQ(zt::corefoundation::utf8String(cf.get()), "h\xC3\xA9llo");
    EXPECT_EQ(std::string(StringCF(nullptr)), "");
    NSStringRef ns;
    // The flag decides what empty text gives: no object with false, an empty string object with
    // true.
    ns.createWith("", false);
    EXPECT_EQ(ns.get(), nullptr);
    ns.createWith(std::string(), true);
    ASSERT_NE(ns.get(), nullptr);
    EXPECT_EQ(ns.get()->length(), 0u);
}

// One malformed escape discards all the text before it too. Empty input also gives an empty
// result, so the caller cannot tell the two apart.
TEST(DecodeURI, DecodesOrFailsWhole) {
    EXPECT_EQ(util::decodeURI("a%20b+c"), "a b c");
    EXPECT_EQ(util::decodeURI("%e2%82%AC"), "\xE2\x82\xAC");
    EXPECT_EQ(util::decodeURI("abc%2"), "");
    EXPECT_EQ(util::decodeURI("%zz"), "");
    EXPECT_EQ(util::decodeURI("%"), "");
    EXPECT_EQ(util::decodeURI(""), "");
}

namespace {
URI uriFromText(const std::string& text) {
    CFString s(text);
    CFURLObject* pUrl = CFURLObject::createWithString(s.get());
    URI uri(pUrl);
    // Gives up the reference from the creation; the returned URI has to live on the one it holds
    // itself.
    if (pUrl) pUrl->release();
    return uri;
}
}  // namespace

TEST(URI, GivesComposedPathsAndRefusesMalformedUtf8) {
    URI uri = uriFromText("file:///tmp/Caf" "e%CC%81%20x/a%3Ab.txt");
    EXPECT_EQ(uri.getAsPath(), "/tmp/Caf\xC3\xA9 x/a:b.txt");
    std::string path = "old";
    EXPECT_TRUE(uri.getFileNameString(path));
    // The path is turned into colon-separated form under "Root", and a colon within a name becomes
    // a slash: a:b.txt ends as a/b.txt.
    EXPECT_EQ(path, "Root:tmp:Caf\xC3\xA9 x:a/b.txt");

    URI bad = uriFromText("file:///tmp/%FF");
    path = "old";
    EXPECT_FALSE(bad.getFileNameString(path));
    EXPECT_EQ(path, "");
    EXPECT_EQ(bad.getAsPath(), "");

    URI none(nullptr);
    // A null URL leaves the caller's string as it was, whereas the undecodable one above clears
    // it.
    path = "old";
    EXPECT_FALSE(none.getFileNameString(path));
    EXPECT_EQ(path, "old");
    EXPECT_EQ(none.getAsPath(), "");
}
