/*
 * Pins down how versions are parsed, unpacked, printed, compared and tested for zero. The parser
 * runs through a table of texts with expected fields, covering separators, revision marks,
 * overflow and text that stops early. The comparison tests exercise the operators of the platform
 * library's type, with the parser supplying some of the operands.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "VersionNumber_COMMONS.h"

using namespace zt::commons;

// The alias must name the library's own type, since a separate type with equal fields would not
// have its operators.
static_assert(std::is_same_v<zt::commons::VersionNumber, ZT::GP::VersionNumber>);

namespace {

// The arguments are major, minor, patch, build and the build flag, in the order the aggregate
// takes them.
VersionNumber v(uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool flag) {
    return VersionNumber{a, b, c, d, flag};
}

}  // namespace

TEST(VersionParser, ReadsTheTableOfTexts) {
    struct Case {
        const char* text;
        VersionNumber expected;
    };
    const Case cases[] = {
        {"1.2.3", v(1, 2, 3, 0, false)},
        {"1.2.3.4", v(1, 2, 3, 4, true)},
        {"2.1 (R1234)", v(2, 1, 1234, 0, false)},
        {"3 (C7)", v(3, 7, 0, 0, false)},
        {"1.2.3 (R9", v(1, 2, 3, 9, true)},  // the revision number counts before the ')' is seen
        {"Version 1.2", v(0, 0, 0, 0, false)},
        {"", v(0, 0, 0, 0, false)},
        {"1.2.3.4.5", v(1, 2, 3, 4, true)},
        {"  7_1-2", v(7, 1, 2, 0, false)},
        {"\t7/1 2", v(7, 1, 2, 0, false)},
        {"1.2.", v(1, 2, 0, 0, false)},
        {"1..2", v(1, 0, 0, 0, false)},  // a separator is taken only when a number follows it
        {"1.99999999999", v(1, 0, 0, 0, false)},
        {"4294967295.4294967296", v(4294967295u, 0, 0, 0, false)},
        {"4294967296", v(0, 0, 0, 0, false)},
        {"1.2b3", v(1, 2, 0, 0, false)},
    };
    for (const Case& c : cases) {
        const VersionNumber got = toVersionNumber(c.text);
        // Fields are compared one by one because == overlooks a build that only one side has; the
        // streamed text names the failing row.
        EXPECT_EQ(got.major, c.expected.major) << c.text;
        EXPECT_EQ(got.minor, c.expected.minor) << c.text;
        EXPECT_EQ(got.patch, c.expected.patch) << c.text;
        EXPECT_EQ(got.build, c.expected.build) << c.text;
        EXPECT_EQ(got.hasBuild, c.expected.hasBuild) << c.text;
    }
}

TEST(VersionNumber, UnpacksPackedVersions) {
    const VersionNumber a = toVersionNumberFromBoostVersion(10700014);
    EXPECT_EQ(toString(a, 4), "1.7.14.0");
    EXPECT_FALSE(a.hasBuild);
    // 10300004 splits into 1, 300004 / 100000 = 3 and the remainder 4.
    EXPECT_EQ(toString(toVersionNumberFromBoostVersion(10300004), 3), "1.3.4");
    EXPECT_EQ(toString(toVersionNumberFromBoostVersion(0), 3), "0.0.0");
}

TEST(VersionNumber, PrintsTheAskedNumberOfParts) {
    const VersionNumber x = v(1, 2, 3, 4, true);
    EXPECT_EQ(toString(x, 0), "1");
    EXPECT_EQ(toString(x, 1), "1");
    EXPECT_EQ(toString(x, 2), "1.2");
    EXPECT_EQ(toString(x, 3), "1.2.3");
    EXPECT_EQ(toString(x, 4), "1.2.3.4");
    EXPECT_EQ(toString(x, 9), "1.2.3.4");
}

TEST(VersionNumber, ComparesBuildsOnlyWhenBothHaveOrLackTheFlag) {
    const VersionNumber plain = toVersionNumber("1.2.3");
    const VersionNumber built7 = toVersionNumber("1.2.3.7");
    const VersionNumber built4 = toVersionNumber("1.2.3.4");
    // Only built7 carries the flag, so its 7 is left out and the two count as equal; accordingly
    // neither sorts before the other.
    EXPECT_TRUE(plain == built7);
    EXPECT_FALSE(plain < built7);
    EXPECT_FALSE(built7 < plain);
    // Both carry the flag here, so 4 against 7 decides.
    EXPECT_FALSE(built4 == built7);
    EXPECT_TRUE(built4 < built7);
    EXPECT_FALSE(built7 < built4);
    // Builds without the flag still compare.
    EXPECT_TRUE(v(1, 2, 3, 1, false) < v(1, 2, 3, 2, false));
    EXPECT_FALSE(v(1, 2, 3, 1, false) == v(1, 2, 3, 2, false));
    // The first differing number decides, unsigned.
    EXPECT_TRUE(v(1, 9, 9, 9, true) < v(2, 0, 0, 0, false));
    // Read as signed, 4294967295 would be -1 and sort below 3.
    EXPECT_TRUE(v(1, 2, 3, 0, false) < v(1, 2, 4294967295u, 0, false));
    // Minor 3 against 2 settles it, although patch 0 is below 9.
    EXPECT_FALSE(v(1, 3, 0, 0, false) < v(1, 2, 9, 0, false));
}

TEST(VersionNumber, IsNullOnlyWhenTheNumbersAddUpToZero) {
    EXPECT_TRUE(isNull(VersionNumber{}));
    // A set build flag alone does not make a version non-null.
    EXPECT_TRUE(isNull(v(0, 0, 0, 0, true)));
    EXPECT_FALSE(isNull(v(0, 0, 1, 0, false)));
}
