// The VST 3 class id that stands for a VST 2 plug-in, and the class id's text form.
#include <gtest/gtest.h>

#include "ConvertUID_VST3.h"

namespace {

// A refused conversion gives an empty text, which matches no expected id.
std::string classIdText(int uniqueId, const char* name, bool controller) {
    Steinberg::FUID id;
    return ZT::VST3::convertVST2UID_To_FUID(id, uniqueId, name, controller) ? id.toString() : std::string();
}

}  // namespace

TEST(ClassId, IsBuiltFromTheUniqueIdAndTheLowerCaseName) {
    struct Case {
        int uniqueId;
        const char* name;
        bool controller;
        const char* text;
    };
    // The 16 bytes are three for the kind (565354, or 565345 for a controller), four for the
    // unique id, most significant first, and nine for the name. An eight-character name leaves one
    // zero byte at the end, and a longer one is cut after nine.
    const Case cases[] = {
        {0x5A742438, "Mirel EQ", false, "5653545A7424386D6972656C20657100"},
        {0x5A742438, "Mirel EQ", true, "5653455A7424386D6972656C20657100"},
        {0x5A742438, "MIREL EQ", false, "5653545A7424386D6972656C20657100"},
        {0x5A742438, "Mirel Bus Comp", false, "5653545A7424386D6972656C20627573"},  // nine characters
        {0x12345678, "", false, "56535412345678000000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(classIdText(c.uniqueId, c.name, c.controller), c.text) << c.name;
    Steinberg::FUID id;
    // A null name is refused, while the empty name above is accepted and leaves nine zero bytes.
    EXPECT_FALSE(ZT::VST3::convertVST2UID_To_FUID(id, 1, nullptr, false));
}

TEST(ClassId, TextFormAcceptsExactlyThirtyTwoHexDigitsOfAValidId) {
    Steinberg::FUID id;
    EXPECT_TRUE(id.fromString("5653545a7424386D6972656C20657100"));
    EXPECT_EQ(id.data()[0], 0x56);
    EXPECT_EQ(id.data()[15], 0x00);
    // A refused text must leave the id as it was.
    const Steinberg::FUID kept = id;
    // In order: empty, 30 digits, 34 digits, a G as the last of 32, and all zeros, which is well
    // formed but no valid id.
    for (const char* bad : {"", "5653545a7424386D6972656C206571", "5653545a7424386D6972656C2065710000",
                            "5653545a7424386D6972656C2065710G", "00000000000000000000000000000000"}) {
        EXPECT_FALSE(id.fromString(bad)) << bad;
        EXPECT_TRUE(id == kept) << bad;
    }
    EXPECT_FALSE(Steinberg::FUID().isValid());
}
