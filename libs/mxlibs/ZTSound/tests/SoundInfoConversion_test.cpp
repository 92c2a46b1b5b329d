// Category taxonomy, and the folding of categories, modes and newer fields into stored
// attributes and properties.
#include <gtest/gtest.h>

#include <bit>
#include <thread>

#include <fmt/format.h>

#include "SoundInfoConversion_SOUND.h"
#include "SoundInfoTestSupport.h"

namespace ZT::SOUND::TEST {
namespace {

using Attrs = std::set<std::string>;
using Conv = SoundInfoConversion;

SoundInfo2 withCategory(int32_t primary, const std::string& type, const std::string& sub,
                        const std::string& child = "")
{
    SoundInfo2 r;
    r.m_iPrimaryDeviceType = primary;
    r.m_uDeviceTypeFlags = primary == 4 ? 8 : uint32_t(primary);
    if (child.empty())
        r.addCategorySubTypeForType(type, sub);
    else
        r.addCategoryChildForSubType(type, sub, child);
    return r;
}

// A record read from a stored layout with primary device type p and these attributes and
// properties.
SoundInfo2 readStored(int32_t primary, std::vector<std::string> attributes,
                      std::vector<std::pair<std::string, std::string>> properties = {}, uint32_t tenths = 0)
{
    StoredLayout layout;
    layout.primary = primary;
    layout.attributes = std::move(attributes);
    layout.properties = std::move(properties);
    layout.tempoTenths = tenths;
    SoundInfo2 r;
    EXPECT_EQ(readRecord(layout.bytes(), r), ResultType(ResultType::eOk));
    return r;
}

TEST(SoundInfoTaxonomy, HasTheListedSizes)
{
    Conv::init();
    EXPECT_EQ(Conv::getTypes(1).size(), 19u);
    EXPECT_EQ(Conv::getSubTypes(1).size(), 160u);
    EXPECT_EQ(Conv::getModes(1).size(), 19u);
    EXPECT_EQ(Conv::getTypes(2).size(), 19u);
    EXPECT_EQ(Conv::getSubTypes(2).size(), 69u);
    EXPECT_EQ(Conv::getModes(2).size(), 20u);
    EXPECT_EQ(Conv::getTypes(0).size(), 0u);
    // "Type", "SubType", "Mode" and one entry per type, with or without sub types.
    EXPECT_EQ(Conv::s_aAttributeSetMap[1].size(), 3u + 19u);
    EXPECT_EQ(Conv::s_aAttributeSetMap[2].size(), 3u + 19u);
    EXPECT_TRUE(Conv::s_aAttributeSetMap[2].at("Enhancer").empty());
    EXPECT_TRUE(Conv::s_bMapInited.load());
    const auto& names = Conv::getSubTypes(1).names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(SoundInfoTaxonomy, FindsTheTypeOfASubTypeInTheFlaggedLists)
{
    const struct {
        uint32_t flags;
        const char* sub;
        const char* type;  // null: not found
    } cases[] = {{2, "Limiter", "Dynamics"}, {1, "Limiter", nullptr},      {3, "Cello", "Bowed Strings"},
                 {0, "Cello", nullptr},       {2, "Dynamics", nullptr},     {1, "Wooden", "Percussion"},
                 {2, "Mode", nullptr},        {2, "Type", nullptr}};
    for (const auto& c : cases) {
        std::string type = "unchanged";
        EXPECT_EQ(Conv::getTypeForSubType(c.flags, c.sub, type), c.type != nullptr) << c.sub;
        EXPECT_EQ(type, c.type ? c.type : "unchanged");
    }
}

TEST(SoundInfoTaxonomy, FirstUseFromManyThreadsSeesOneTable)
{
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            std::string type;
            if (Conv::getTypeForSubType(2, "Limiter", type) && type == "Dynamics")
                ++found;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(found.load(), 8);
}

TEST(SoundInfoTaxonomy, SamplerAttributesNameTheirSoundType)
{
    const struct {
        const char* attribute;
        int value;  // 0: none
    } cases[] = {{"HaldrenInstrumentMulti", 5}, {"HaldrenBank", 6}, {"HaldrenPresetGroup", 8},
                 {"Haldren", 0},               {"haldrenMulti", 0}, {"MultiHaldren", 0}, {"Haldre", 0}};
    for (const auto& c : cases) {
        uint32_t v = 0;
        EXPECT_EQ(Conv::getHaldrenSpecificSoundTypeFromAttribute(c.attribute, v), c.value != 0) << c.attribute;
        EXPECT_EQ(int(v), c.value);
    }
}

TEST(SoundInfoCategories, AreStoredBareOrEscapedByDeviceTypeAndReadBack)
{
    const struct {
        SoundInfo2 record;
        Attrs attributes;
    } cases[] = {
        {withCategory(2, "Dynamics", "Single Band Compressor"), {"Dynamics", "Single Band Compressor"}},
        {withCategory(4, "Dynamics", "Single Band Compressor"),
         {"\\:Dynamics", "\\:Dynamics\\:Single Band Compressor"}},
        {withCategory(0, "Dynamics", "Limiter"), {"\\:Dynamics", "\\:Dynamics\\:Limiter"}},
        {withCategory(2, "Outside", "Limiter"), {"\\:Outside", "\\:Outside\\:Limiter"}},
        {withCategory(1, "Bass", "Sub Bass", "Wobbly"), {"Bass", "Sub Bass", "\\:Bass\\:Sub Bass\\:Wobbly"}},
        {withCategory(2, "A\\B", "C\\", "\\D"), {"\\:A\\\\B", "\\:A\\\\B\\:C\\\\", "\\:A\\\\B\\:C\\\\\\:\\\\D"}},
        {withCategory(3, "Drums", "Limiter"), {"Drums", "\\:Drums\\:Limiter"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storedAttributes(c.record), c.attributes);
        EXPECT_EQ(roundTrip(c.record).m_aCategories, c.record.m_aCategories);
    }
}

TEST(SoundInfoCategories, MisfiledSubTypeComesBackUnderItsOwnTypeAndDropsItsChild)
{
    const SoundInfo2 r = withCategory(2, "Reverb", "Limiter", "Child");
    EXPECT_EQ(storedAttributes(r), (Attrs{"Reverb", "Limiter", "\\:Reverb\\:Limiter\\:Child"}));
    const SoundInfo2::CategoryMap expected = {{"Reverb", {}}, {"Dynamics", {{"Limiter", {}}}}};
    EXPECT_EQ(roundTrip(r).m_aCategories, expected);
}

TEST(SoundInfoCategories, MalformedCategoryAttributesAreKeptUnknown)
{
    const std::vector<std::string> kept = {"\\:T\\x", "\\:T\\:S\\x", "\\x", "\\", "\\.Mode\\x"};
    const SoundInfo2 r = readStored(2, kept);
    EXPECT_EQ(r.m_collUnknownAttributes, Attrs(kept.begin(), kept.end()));
    EXPECT_TRUE(r.m_aCategories.empty());
    EXPECT_EQ(storedAttributes(r), Attrs(kept.begin(), kept.end()));
}

TEST(SoundInfoModes, KnownModesAreBareOthersEscapedAndAllReadBack)
{
    SoundInfo2 r;
    r.setDeviceTypeFlags(SoundInfo2::eDeviceTypeEffect);
    r.m_collModes = {"Side-chain", "Arpeggiated", "Odd\\Mode"};
    EXPECT_EQ(storedAttributes(r), (Attrs{"Side-chain", "\\.Arpeggiated", "\\.Odd\\\\Mode"}));
    EXPECT_EQ(roundTrip(r).m_collModes, r.m_collModes);
}

TEST(SoundInfoModes, BareAttributesOutsideTheTaxonomyAreDropped)
{
    const SoundInfo2 r = readStored(2, {"Nonsense", "Vintage", "\\\\Escaped", "HaldrenGroup"});
    EXPECT_EQ(r.m_collModes, Attrs{"Vintage"});
    EXPECT_TRUE(r.m_collUnknownAttributes.empty());
    EXPECT_TRUE(r.m_aCategories.empty());
    EXPECT_EQ(r.m_iSoundType, 8);
}

TEST(SoundInfoModes, SoundTypesFiveToNineAreAttributesOthersOnlyProperties)
{
    for (int32_t type : {3, 5, 6, 7, 8, 9, -1}) {
        SoundInfo2 r;
        r.m_iSoundType = type;
        EXPECT_EQ(storedAttributes(r).size(), type >= 5 ? 1u : 0u);
        EXPECT_EQ(roundTrip(r).m_iSoundType, type);
    }
}

TEST(SoundInfoProperties, PlainKeysAreEscapedAndUnknownKeysKept)
{
    SoundInfo2 r;
    r.m_aProperties = {{"a\\b", "1"}, {"\\@tempo", "2"}};
    SoundInfo stored;
    stored.buildFrom(r);
    EXPECT_EQ(stored.m_aProperties.at("a\\\\b"), "1");
    EXPECT_EQ(stored.m_aProperties.at("\\\\@tempo"), "2");
    EXPECT_EQ(roundTrip(r).m_aProperties, r.m_aProperties);

    const SoundInfo2 read = readStored(0, {}, {{"\\@future", "f"}, {"\\x", "y"}, {"\\", "z"}, {"n\\q", "w"}});
    EXPECT_EQ(read.m_aUnknownProperties,
              (std::map<std::string, std::string>{{"\\@future", "f"}, {"\\x", "y"}, {"\\", "z"}, {"n\\q", "w"}}));
    SoundInfo again;
    again.buildFrom(read);
    EXPECT_EQ(again.m_aProperties.at("\\@future"), "f");
}

TEST(SoundInfoProperties, KeyThatStartsWithNulIsKeptAndWrittenBackUnchanged)
{
    const std::string key("\0x", 2);
    const SoundInfo2 r = readStored(0, {}, {{key, "v"}, {std::string("ab\0cd", 5), "w"}});
    EXPECT_TRUE(r.m_aProperties.count("") == 0);
    EXPECT_EQ(r.m_aUnknownProperties.at(key), "v");
    EXPECT_EQ(r.m_aProperties.at("ab"), "w");  // the name ends at the NUL
    EXPECT_EQ(roundTrip(r).m_aUnknownProperties.at(key), "v");
}

TEST(SoundInfoProperties, TempoFloatIsTakenOnlyWhereItAgreesWithTheTenths)
{
    SoundInfo2 r;
    r.m_fTempo = 120.0f;
    r.m_uTempoTenths = 1200;
    SoundInfo stored;
    stored.buildFrom(r);
    EXPECT_EQ(stored.m_aProperties.at("\\@tempo"), "42F00000");
    EXPECT_EQ(stored.m_uTempoTenths, 1200u);
    EXPECT_EQ(roundTrip(r).m_fTempo, 120.0f);

    r.m_uTempoTenths = 0;
    EXPECT_EQ(roundTrip(r).m_fTempo, 0.0f);

    const auto hex = [](float f) { return fmt::format("{:X}", std::bit_cast<uint32_t>(f)); };
    SoundInfo2 far = readStored(0, {}, {{"\\@tempo", hex(123.5f)}}, 1234);
    EXPECT_FLOAT_EQ(far.m_fTempo, 123.4f);
    EXPECT_EQ(far.m_uTempoTenths, 1234u);
    SoundInfo2 near = readStored(0, {}, {{"\\@tempo", hex(123.43f)}}, 1234);
    EXPECT_EQ(near.m_fTempo, 123.43f);
    EXPECT_EQ(near.m_uTempoTenths, 1234u);
    SoundInfo2 huge = readStored(0, {}, {{"\\@tempo", "zz"}}, 0xFFFFFFFF);
    EXPECT_EQ(huge.m_uTempoTenths, 0xFFFFFFFFu);
}

TEST(SoundInfoProperties, DeviceTypeFlagsMustAgreeWithTheStoredPrimaryType)
{
    EXPECT_EQ(readStored(1, {}, {{"\\@devicetypeflags", "3"}}).m_uDeviceTypeFlags, 3u);
    const SoundInfo2 ignored = readStored(2, {}, {{"\\@devicetypeflags", "3"}});
    EXPECT_EQ(ignored.m_uDeviceTypeFlags, 2u);
    EXPECT_EQ(ignored.m_iPrimaryDeviceType, 2);
    for (uint32_t flags : {4u, 8u, 0x18u, 0x102u}) {
        SoundInfo2 r;
        r.setDeviceTypeFlags(flags);
        const SoundInfo2 back = roundTrip(r);
        EXPECT_EQ(back.m_uDeviceTypeFlags, flags);
        EXPECT_EQ(back.m_iPrimaryDeviceType, r.m_iPrimaryDeviceType);
    }
}

TEST(SoundInfoProperties, NumbersThatDoNotParse)
{
    const struct {
        const char* key;
        const char* value;
        int32_t color;
        uint64_t visibility;
        int32_t soundType;
    } cases[] = {
        {"\\@visib", "abc", 0, 0, 0},
        {"\\@visib", "-1", 0, 0xFFFFFFFFFFFFFFFFull, 0},
        {"\\@visib", "+18446744073709551615", 0, 0xFFFFFFFFFFFFFFFFull, 0},
        {"\\@visib", "18446744073709551616", 0, 0, 0},
        {"\\@color", "abc", 0, 0, 0},
        {"\\@color", "-2147483648", -2147483647 - 1, 0, 0},
        {"\\@color", "2147483648", 0, 0, 0},
        {"\\@soundtype", "7x", 0, 0, 0},
        {"\\@soundtype", "+9", 0, 0, 9},
    };
    for (const auto& c : cases) {
        const SoundInfo2 r = readStored(0, {}, {{c.key, c.value}});
        EXPECT_EQ(r.m_iColor, c.color) << c.key << c.value;
        EXPECT_EQ(r.m_uVisibility, c.visibility) << c.key << c.value;
        EXPECT_EQ(r.m_iSoundType, c.soundType) << c.key << c.value;
        EXPECT_TRUE(r.m_aUnknownProperties.empty());
    }
}

TEST(SoundInfoProperties, WriterVersionsReadFromText)
{
    const SoundInfo2 r = readStored(0, {}, {{"\\@verl", "2.3.4"}, {"\\@verm", "10.0.1.7"}});
    EXPECT_EQ(r.m_aLastWriterVersion, (ZT::GP::VersionNumber{2, 3, 4, 0, false}));
    EXPECT_EQ(r.m_aHighestWriterVersion, (ZT::GP::VersionNumber{10, 0, 1, 7, true}));
}

TEST(SoundInfoBankChain, QR7WithoutDeviceTypeReadsAsInstrument)
{
    StoredLayout layout;
    layout.bankPaths = {{"QR7", "Bank"}};
    layout.attributes = {"Bass", "Sub Bass"};
    SoundInfo2 r;
    ASSERT_EQ(readRecord(layout.bytes(), r), ResultType(ResultType::eOk));
    EXPECT_EQ(r.m_iPrimaryDeviceType, 1);
    EXPECT_EQ(r.m_uDeviceTypeFlags, 1u);
    EXPECT_EQ(r.m_aCategories, (SoundInfo2::CategoryMap{{"Bass", {{"Sub Bass", {}}}}}));

    // Flags of no known type stay through repeated writes and reads; "0" does not undo the default.
    SoundInfo2 unknownType;
    unknownType.setBankPath({"QR7"});
    unknownType.setDeviceTypeFlags(0x10);
    const SoundInfo2 twice = roundTrip(roundTrip(unknownType));
    EXPECT_EQ(twice.m_uDeviceTypeFlags, 0x10u);
    EXPECT_EQ(twice.m_iPrimaryDeviceType, 0);
    layout.properties = {{"\\@devicetypeflags", "0"}};
    SoundInfo2 zero;
    ASSERT_EQ(readRecord(layout.bytes(), zero), ResultType(ResultType::eOk));
    EXPECT_EQ(zero.m_iPrimaryDeviceType, 1);
    layout.properties.clear();

    layout.bankPaths = {{"Bank", "QR7"}};
    SoundInfo2 other;
    ASSERT_EQ(readRecord(layout.bytes(), other), ResultType(ResultType::eOk));
    EXPECT_EQ(other.m_iPrimaryDeviceType, 0);
    EXPECT_TRUE(other.m_aCategories.empty());
}

}  // namespace
}  // namespace ZT::SOUND::TEST
