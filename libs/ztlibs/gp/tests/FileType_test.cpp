/*
 * Checks the global registry that maps extensions and Mac type codes to file types and groups, and
 * the text comparison wstrcmpc. Each registry test starts from the standard set of 16 types and 20
 * groups, which are the counts the registry must return to after an undo. A registration runs in a
 * fixed order: beginRegister, the register calls, endRegister with the same handle, then
 * unregister to undo it, newest first. Calls out of that order are ignored or answered with null,
 * and the tests pin down which.
 */
#include <gtest/gtest.h>

#include <string>

#include "FileTypeManager_GP.h"
#include "StringCompare_GP.h"

using namespace ZT::GP;

namespace {

class FileTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileTypeManager::deInit();
        // A fatal failure here keeps the test body from running, so the tests may use the standard
        // types without checking them for null.
        ASSERT_TRUE(FileTypeManager::init());
    }
    void TearDown() override { FileTypeManager::deInit(); }

    // Inside the tests a call std(...) finds this member, while std:: still names the namespace,
    // because a name before :: is looked up among namespaces and types only.
    static FileTypeDescr* std(FileTypeManager::eStdFileType t) { return FileTypeManager::getStdType(t); }
};

// The array of five accepts exactly four characters and the closing NUL, so a shorter code must be
// padded ("WAV ") or it does not compile.
constexpr FileTypeMacMagic magic(const char (&c)[5]) {
    return makeMacMagic(c[0], c[1], c[2], c[3]);
}

}  // namespace

TEST_F(FileTypeTest, RegistersTheStandardTypesAndGroups) {
    EXPECT_EQ(FileTypeManager::getTypeCount(), 16u);
    EXPECT_EQ(FileTypeManager::getGroupCount(), 20u);
    EXPECT_EQ(std(FileTypeManager::eWav)->getName(), "WAV File");
    EXPECT_EQ(std(FileTypeManager::eDynamicLibrary)->getPluralName(), "Dynamic Link Libraries");
    // The vectors are compared in order, so changing the order of registration fails here too.
    EXPECT_EQ(std(FileTypeManager::eJpeg)->getExtensions(),
              (std::vector<std::string>{"jpeg", "jpg", "jpe", "jfif", "jif"}));
    EXPECT_EQ(std(FileTypeManager::eWav)->getMacMagics(),
              (std::vector<FileTypeMacMagic>{0x57415645, magic("WAV "), magic(".WAV")}));

    // A null type asks for the group of all files. The pointer comparison below shows that the
    // registry hands out its own single object and not an equal copy.
    const FileTypeGroupDescr* all = FileTypeManager::getGroupDescrFor(nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all, FileTypeManager::getStdGroup(FileTypeManager::eGroupAllFiles));
    EXPECT_EQ(all->getName(), "Unknown");
    EXPECT_EQ(all->getPluralName(), "All Files");
    EXPECT_EQ(all->getTypes(), (std::vector<const FileTypeDescr*>{std(FileTypeManager::eUnknown)}));

    EXPECT_EQ(FileTypeManager::getStdGroup(FileTypeManager::eGroupAudio)->getTypes(),
              (std::vector<const FileTypeDescr*>{std(FileTypeManager::eWav), std(FileTypeManager::eAiff),
                                                 std(FileTypeManager::eSd2)}));
    EXPECT_EQ(FileTypeManager::getStdGroup(FileTypeManager::eGroupMidiSequence)->getTypes(),
              (std::vector<const FileTypeDescr*>{std(FileTypeManager::eMidi)}));
    // The standard bitmap group and the group of the bitmap type are two separate objects. The
    // standard one holds no types, so going through it does not reach eBitmap.
    const FileTypeGroupDescr* bitmaps = FileTypeManager::getStdGroup(FileTypeManager::eGroupBitmap);
    EXPECT_NE(bitmaps, std(FileTypeManager::eBitmap)->getGroup());
    EXPECT_TRUE(bitmaps->getTypes().empty());
}

TEST_F(FileTypeTest, FindsTypesByExtensionWithoutRegardToCase) {
    struct Case {
        const char* extension;
        int expected;  // standard index, -1 for none
    };
    // Two kinds of miss are told apart: an unregistered or empty extension gives the unknown type
    // (index 0), while "*" gives null.
    const Case cases[] = {{"WAV", 3},  {"wav", 3}, {"Wav", 3}, {"aiff", 4}, {"aif", 4}, {"AIF", 4},
                          {"jpg", 12}, {"jif", 12}, {"ttf", 14}, {"xyz", 0}, {"", 0},    {"*", -1}};
    for (const Case& c : cases) {
        // The negative marker is handled before the cast, so it never becomes an enum value.
        const FileTypeDescr* expected =
            c.expected < 0 ? nullptr : std(static_cast<FileTypeManager::eStdFileType>(c.expected));
        EXPECT_EQ(FileTypeManager::getUniqueTypeForExtension(c.extension), expected) << c.extension;
    }
}

TEST_F(FileTypeTest, FindsTypesByMacTypeCode) {
    struct Case {
        FileTypeMacMagic code;
        int expected;
    };
    // Codes that nobody registered, and 0 as well, give the unknown type, so these lookups can be
    // used without a null check while the registry is initialised.
    const Case cases[] = {{magic("WAVE"), 3}, {magic("WAV "), 3}, {magic(".WAV"), 3}, {magic("aPcs"), 8},
                          {magic("AIFF"), 4}, {magic("????"), 0}, {magic("ZZZZ"), 0}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FileTypeManager::getUniqueTypeForMacMagic(c.code),
                  std(static_cast<FileTypeManager::eStdFileType>(c.expected)))
            << std::hex << c.code;
}

TEST_F(FileTypeTest, GivesDefaultExtensions) {
    EXPECT_STREQ(FileTypeManager::getDefaultExtension(nullptr), "*");
    EXPECT_STREQ(FileTypeManager::getDefaultExtension(std(FileTypeManager::eAiff)), "aif");
    // After deInit the same questions are answered with null instead of "*" or the unknown type.
    // TearDown calls deInit again, so a repeated call has to be harmless.
    FileTypeManager::deInit();
    EXPECT_EQ(FileTypeManager::getDefaultExtension(nullptr), nullptr);
    EXPECT_EQ(FileTypeManager::getUniqueTypeForMacMagic(magic("WAVE")), nullptr);
}

TEST_F(FileTypeTest, AmbiguousExtensionLastsUntilItsRegistrationIsUndone) {
    auto h = FileTypeManager::beginRegister();
    ASSERT_TRUE(h.isValid());
    FileTypeDescr* other = FileTypeManager::registerType("Other Wave", "Other Waves", "wav", magic("OWAV"));
    ASSERT_NE(other, nullptr);
    FileTypeManager::endRegister(h);
    // Two types now claim "wav" and the lookup answers only when there is a single owner, so it
    // gives null. The type code OWAV has one owner and still resolves.
    EXPECT_EQ(FileTypeManager::getUniqueTypeForExtension("wav"), nullptr);
    EXPECT_EQ(FileTypeManager::getUniqueTypeForMacMagic(magic("OWAV")), other);

    // The handle is taken by reference and made invalid on success. The pointer other belongs to
    // the undone registration and must not be used from here on.
    FileTypeManager::unregister(h);
    EXPECT_FALSE(h.isValid());
    EXPECT_EQ(FileTypeManager::getUniqueTypeForExtension("wav"), std(FileTypeManager::eWav));
    EXPECT_EQ(FileTypeManager::getTypeCount(), 16u);
    EXPECT_EQ(FileTypeManager::getGroupCount(), 20u);
}

TEST_F(FileTypeTest, UndoesRegistrationsNewestFirstOnly) {
    auto older = FileTypeManager::beginRegister();
    FileTypeManager::registerType("A", "As", "aaa", magic("AAAA"));
    FileTypeManager::endRegister(older);
    auto newer = FileTypeManager::beginRegister();
    FileTypeManager::registerType("B", "Bs", "bbb", magic("BBBB"));
    FileTypeManager::endRegister(newer);

    // Undoing works like a stack. The refused call changes nothing and leaves the handle valid, so
    // it can be repeated once the newer registration is gone: 18 types, then 17, then 16.
    FileTypeManager::unregister(older);  // a newer one still stands
    EXPECT_TRUE(older.isValid());
    EXPECT_EQ(FileTypeManager::getTypeCount(), 18u);

    FileTypeManager::unregister(newer);
    EXPECT_EQ(FileTypeManager::getTypeCount(), 17u);
    EXPECT_EQ(FileTypeManager::getUniqueTypeForExtension("bbb"), std(FileTypeManager::eUnknown));
    FileTypeManager::unregister(older);
    EXPECT_FALSE(older.isValid());
    EXPECT_EQ(FileTypeManager::getTypeCount(), 16u);
    EXPECT_EQ(FileTypeManager::getUniqueTypeForExtension("aaa"), std(FileTypeManager::eUnknown));
}

TEST_F(FileTypeTest, SecondBeginJoinsTheOpenRegistration) {
    auto first = FileTypeManager::beginRegister();
    // Only the handle from the first begin owns the registration. The second is invalid, so code
    // that nests inside an open registration can still register types but cannot close it.
    auto second = FileTypeManager::beginRegister();
    EXPECT_TRUE(first.isValid());
    EXPECT_FALSE(second.isValid());
    EXPECT_NE(FileTypeManager::registerType("C", "Cs", "ccc", magic("CCCC")), nullptr);
    FileTypeManager::endRegister(second);  // ignored
    FileTypeManager::unregister(first);    // still open: ignored
    EXPECT_EQ(FileTypeManager::getTypeCount(), 17u);
    FileTypeManager::endRegister(first);
    FileTypeManager::unregister(first);
    EXPECT_EQ(FileTypeManager::getTypeCount(), 16u);
}

TEST_F(FileTypeTest, RefusesRegistrationWithoutOpenTransactionOrBeforeInit) {
    // Outside a registration both calls return null and leave the counts alone.
    EXPECT_EQ(FileTypeManager::registerType("D", "Ds", "ddd", magic("DDDD")), nullptr);
    EXPECT_EQ(FileTypeManager::registerGroup("D", "Ds"), nullptr);
    EXPECT_EQ(FileTypeManager::getTypeCount(), 16u);
    EXPECT_TRUE(FileTypeManager::init());  // a second init registers nothing
    EXPECT_EQ(FileTypeManager::getTypeCount(), 16u);

    FileTypeManager::deInit();
    // With the registry shut down the whole sequence has to pass without a crash; nothing is
    // promised about the handle.
    auto h = FileTypeManager::beginRegister();
    EXPECT_EQ(FileTypeManager::registerType("D", "Ds", "ddd", magic("DDDD")), nullptr);
    FileTypeManager::endRegister(h);
    FileTypeManager::unregister(h);
}

TEST_F(FileTypeTest, ExtensionAddedToAnOlderTypeOutlivesTheNewerRegistration) {
    auto h = FileTypeManager::beginRegister();
    FileTypeGroupDescr* group = FileTypeManager::registerGroup("Loops", "Loops");
    FileTypeManager::registerTypeInGroup(std(FileTypeManager::eWav), group);
    FileTypeManager::registerExtensionForType(std(FileTypeManager::eWav), "wave");
    FileTypeManager::endRegister(h);
    // Undoing removes what the registration created. The extension was added to eWav, which was
    // there before, so it stays, and the lookup still ignores case.
    FileTypeManager::unregister(h);
    EXPECT_EQ(FileTypeManager::getUniqueTypeForExtension("WAVE"), std(FileTypeManager::eWav));
}

TEST(WStrCmpC, OrdersByCodePoint) {
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        int expected;
    };
    // The result is exactly -1, 0 or 1. Order follows the code point and not a locale: "z" (0x7A)
    // comes before "é" (0xE9), and "w" (0x77) after "W" (0x57) when case counts. A text that is
    // the beginning of another comes first.
    const Case cases[] = {
        {"abc", "ABD", false, -1}, {"abc", "ab", true, 1},   {"", "", true, 0},
        {"", "", false, 0},        {"wav", "WAV", false, 0}, {"wav", "WAV", true, 1},
        {"ab", "abc", false, -1},  {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false, 0},  // été / ÉTÉ
        {"z", "\xC3\xA9", false, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(wstrcmpc(c.a, c.b, c.caseSensitive), c.expected) << c.a << " " << c.b;
}

TEST(WStrCmpC, ComparesInvalidUtf8AsBytesWithoutThrowing) {
    EXPECT_EQ(wstrcmpc("a\xFF", "a\xFF", false), 0);
    EXPECT_EQ(wstrcmpc("A\xFF", "a\xFF", false), 0);  // the valid head still ignores case
    EXPECT_EQ(wstrcmpc("a\xFF", "a\xFE", false), 1);
    // The left text is a proper beginning of the right one, so it sorts first, although its last
    // byte is an incomplete character.
    EXPECT_EQ(wstrcmpc("a\xC3", "a\xC3\xA9", false), -1);
    // Bytes compare as unsigned: 0xE2 is above "b" (0x62). As signed values the order would be
    // reversed.
    EXPECT_EQ(wstrcmpc("\xE2\x82", "b", true), 1);
}

TEST_F(FileTypeTest, LookupOfInvalidUtf8ExtensionFindsNothingWithoutThrowing) {
    EXPECT_EQ(FileTypeManager::getUniqueTypeForExtension("w\xFF" "v"), std(FileTypeManager::eUnknown));
}
