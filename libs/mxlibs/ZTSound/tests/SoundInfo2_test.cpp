// The sound metadata record: its setters, its stored layout, and reading damaged layouts.
#include <gtest/gtest.h>

#include "Lib_SOUND.h"
#include "Properties_SOUND.h"
#include "SoundInfoTestSupport.h"

namespace ZT::SOUND::TEST {
namespace {

const ZT::GP::VersionNumber kV1_7_14{1, 7, 14, 0, false};

// A record with every field set, names with backslashes and non-ASCII text included.
SoundInfo2 fullRecord()
{
    SoundInfo2 r;
    r.m_strName = "Grüße \xF0\x9F\x8E\xB9 Bus";
    r.m_strAuthor = "A. Author";
    r.m_strVendor = "Vendor";
    r.m_strComment = "line one\nline two";
    r.setBankPath({"Factory", "Mixing", "Drums"});
    r.m_collUnknownAttributes = {"\\xfuture"};
    r.setDeviceTypeFlags(SoundInfo2::eDeviceTypeEffect | SoundInfo2::eDeviceTypeLoop);
    r.addCategorySubTypeForType("Dynamics", "Single Band Compressor");
    r.addCategoryChildForSubType("Dynamics", "Single Band Compressor", "Glue");
    r.addCategoryChildForSubType("My\\Type", "Sub", "Child");
    r.addCategoryType("Enhancer");
    r.m_collModes = {"Side-chain", "Vintage", "Home\\made"};
    r.m_aProperties = {{"plain", "1"}, {"with\\backslash", "2"}, {"@at", "3"}};
    r.m_aUnknownProperties = {{"\\@future", "x"}};
    r.m_iSoundType = 7;
    r.m_fTempo = 120.0f;
    r.m_uTempoTenths = 1200;
    r.m_iColor = -5;
    r.m_uVisibility = 0xFFFFFFFFFFFFFFF0ull;
    r.m_strIcon = "icon";
    r.m_iNumInputs = 4;
    r.m_iNumOutputs = 2;
    r.m_uCpuUsage = 11;
    r.m_uMemUsage = 22;
    r.m_uLoadTime = 33;
    return r;
}

TEST(SoundInfo2Record, SetBankPathKeepsUpToThreeEntriesBeforeTheFirstEmptyOne)
{
    const struct {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"a", "b", "c", "d"}, {"a", "b", "c"}},
        {{"a", "", "c"}, {"a"}},
        {{"", "b"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SoundInfo2 r;
        r.m_aBankPath = {"old"};
        r.setBankPath(c.in);
        EXPECT_EQ(r.m_aBankPath, c.out);
    }
}

TEST(SoundInfo2Record, SetDeviceTypeFlagsDerivesPrimaryTypeFromLowestKnownBit)
{
    const struct {
        uint32_t flags;
        int32_t primary;
    } cases[] = {{12, 3}, {16, 0}, {3, 1}, {2, 2}, {8, 4}, {0, 0}, {0x18, 4}};
    for (const auto& c : cases) {
        SoundInfo2 r;
        r.setDeviceTypeFlags(c.flags);
        EXPECT_EQ(r.m_uDeviceTypeFlags, c.flags);
        EXPECT_EQ(r.m_iPrimaryDeviceType, c.primary) << c.flags;
    }
}

TEST(SoundInfo2Record, CategoryAddersCreateMissingLevelsAndKeepExistingOnes)
{
    SoundInfo2 r;
    r.addCategoryChildForSubType("T", "S", "C");
    const SoundInfo2::CategoryMap once = r.m_aCategories;
    EXPECT_EQ(once, (SoundInfo2::CategoryMap{{"T", {{"S", {"C"}}}}}));
    r.addCategoryChildForSubType("T", "S", "C");
    r.addCategorySubTypeForType("T", "S");
    r.addCategoryType("T");
    EXPECT_EQ(r.m_aCategories, once);
    r.addCategorySubTypeForType("U", "V");
    r.addCategoryChildForSubType("T", "S2", "C2");
    EXPECT_EQ(r.m_aCategories.at("U"), (SoundInfo2::SubTypeMap{{"V", {}}}));
    EXPECT_EQ(r.m_aCategories.at("T").at("S2"), SoundInfo2::ChildSet{"C2"});
}

TEST(SoundInfo2Record, UnknownPropertyKeepsFirstValue)
{
    SoundInfo2 r;
    r.addUnknownPropertyEntry("k", "first");
    r.addUnknownPropertyEntry("k", "second");
    EXPECT_EQ(r.m_aUnknownProperties.at("k"), "first");
}

TEST(SoundInfo2Record, MoveAssignmentEmptiesSourceContainersAndCopiesScalars)
{
    SoundInfo2 src = fullRecord();
    const SoundInfo2 copy = src;
    SoundInfo2 dst;
    dst = std::move(src);
    EXPECT_EQ(dst, copy);
    EXPECT_TRUE(src.m_strName.empty());
    EXPECT_TRUE(src.m_aCategories.empty());
    EXPECT_TRUE(src.m_aProperties.empty());
    EXPECT_EQ(src.m_iColor, -5);
}

TEST(SoundInfo2Layout, DefaultRecordWritesGoldenBytes)
{
    ByteBuilder b;
    b.u32(2).u32(1).u32(0);
    for (int i = 0; i < 5; ++i)
        wstr(b, "");
    b.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0).u32(0).u32(0).u32(0).u32(0);
    b.u32(1).u32(0);  // one bank path, empty
    b.u32(0).u32(0);  // attributes, user-set values
    b.u32(7);
    const char* props[][2] = {{"\\@color", "0"},        {"\\@devicetypeflags", "0"}, {"\\@soundtype", "0"},
                              {"\\@tempo", "0"},        {"\\@verl", "1.7.14"},       {"\\@verm", "1.7.14"},
                              {"\\@visib", "0"}};
    for (const auto& p : props)
        wstr(wstr(b, p[0]), p[1]);
    EXPECT_EQ(writeRecord(SoundInfo2()), b.get());
}

TEST(SoundInfo2Layout, DefaultRecordReadsBackWithStampedVersions)
{
    SoundInfo2 expected;
    expected.m_aLastWriterVersion = kV1_7_14;
    expected.m_aHighestWriterVersion = kV1_7_14;
    EXPECT_EQ(roundTrip(SoundInfo2()), expected);
}

TEST(SoundInfo2Layout, FullRecordSurvivesWriteAndRead)
{
    const SoundInfo2 r = fullRecord();
    const SoundInfo2 back = roundTrip(r);  // the write stamps the versions of r too
    EXPECT_EQ(r.m_aLastWriterVersion, kV1_7_14);
    EXPECT_EQ(back, r);
}

TEST(SoundInfo2Layout, WriteStampsVersionsAndNeverLowersTheHighest)
{
    SoundInfo2 r;
    r.m_aHighestWriterVersion = {2, 0, 1, 0, false};
    ZT::GP::MemoryStorage closed;  // every write to it fails
    ZT::GP::Stream s(&closed);
    WriteContext ctx;
    r.write(s, ctx);
    EXPECT_EQ(r.m_aLastWriterVersion, kV1_7_14);
    EXPECT_EQ(r.m_aHighestWriterVersion, (ZT::GP::VersionNumber{2, 0, 1, 0, false}));
    EXPECT_EQ(roundTrip(r).m_aHighestWriterVersion, (ZT::GP::VersionNumber{2, 0, 1, 0, false}));
}

TEST(SoundInfo2Layout, BankPathsAreReadUpToThreeEntriesOfTheFirstPath)
{
    const struct {
        std::vector<std::vector<std::string>> paths;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}},
        {{{"1", "2", "3", "4", "5"}}, {"1", "2", "3"}},
        {{{"a"}, {"b", "c"}}, {"a"}},
    };
    for (const auto& c : cases) {
        StoredLayout layout;
        layout.bankPaths = c.paths;
        layout.name = "after";
        SoundInfo2 r;
        ASSERT_EQ(readRecord(layout.bytes(), r), ResultType(ResultType::eOk));
        EXPECT_EQ(r.m_aBankPath, c.expected);
        EXPECT_EQ(r.m_strName, "after");
    }
}

TEST(SoundInfo2Layout, EmptyAttributesAndDuplicateOrEmptyPropertiesFollowTheStoredRules)
{
    StoredLayout layout;
    layout.attributes = {"", "\\.Mode"};
    layout.properties = {{"a", "first"}, {"a", "second"}, {"b", "x"}, {"b", ""}, {"", "ignored"}};
    SoundInfo stored;
    ASSERT_EQ(readRecord(layout.bytes(), stored), ResultType(ResultType::eOk));
    EXPECT_EQ(stored.m_collAttributes, std::set<std::string>{"\\.Mode"});
    EXPECT_EQ(stored.m_aProperties, (std::map<std::string, std::string>{{"a", "first"}}));
}

TEST(SoundInfo2Layout, UserSetValuesAreReadButNotCarriedIntoTheRecord)
{
    StoredLayout layout;
    layout.userSet = {{"Custom", "yes"}, {"Other", ""}};
    SoundInfo stored;
    ASSERT_EQ(readRecord(layout.bytes(), stored), ResultType(ResultType::eOk));
    EXPECT_EQ(stored.m_collAttributes, (std::set<std::string>{"Custom", "Other"}));
    EXPECT_EQ(stored.m_aAttributeUserSet, (std::map<std::string, std::string>{{"Custom", "yes"}}));
}

TEST(SoundInfo2Layout, SetAttributeUserSetReportsChanges)
{
    SoundInfo s;
    EXPECT_FALSE(s.setAttributeUserSet("", "v"));
    EXPECT_TRUE(s.setAttributeUserSet("a", "v"));
    EXPECT_FALSE(s.setAttributeUserSet("a", "v"));
    EXPECT_TRUE(s.setAttributeUserSet("a", "w"));
    EXPECT_TRUE(s.setAttributeUserSet("a", ""));
    EXPECT_FALSE(s.setAttributeUserSet("a", ""));
    EXPECT_TRUE(s.setAttributeUserSet("b", ""));
}

TEST(SoundInfo2Errors, UnknownLayoutVersionGivesSixAndLeavesRecord)
{
    for (uint32_t version : {1u, 3u}) {
        StoredLayout layout;
        layout.version = version;
        SoundInfo2 r = fullRecord();
        const SoundInfo2 before = r;
        EXPECT_EQ(readRecord(layout.bytes(), r), ResultType(ResultType::eBadFormatVersion));
        EXPECT_EQ(r, before);
    }
}

TEST(SoundInfo2Errors, EveryTruncationGivesTwoAndLeavesRecord)
{
    SoundInfo2 full = fullRecord();
    const Bytes bytes = writeRecord(full);
    for (size_t n = 0; n < bytes.size(); ++n) {
        SoundInfo2 r = fullRecord();
        r.m_strName = "unchanged";
        const SoundInfo2 before = r;
        EXPECT_EQ(readRecord(Bytes(bytes.begin(), bytes.begin() + long(n)), r), ResultType(ResultType::eException))
            << n;
        EXPECT_EQ(r, before) << n;
    }
}

TEST(SoundInfo2Errors, HugeCountsAndLengthsFailWithoutReadingOn)
{
    // Offsets of the counts in a default layout.
    const Bytes good = StoredLayout().bytes();
    const size_t nameCount = 12, bankPathCount = 12 + 5 * 4 + 7 * 4, attributeCount = bankPathCount + 8;
    for (size_t at : {nameCount, bankPathCount, bankPathCount + 4, attributeCount, attributeCount + 4,
                      attributeCount + 8}) {
        for (uint32_t count : {0xFFFFFFFFu, 0x40000000u, 0x7FFFFFFFu}) {
            Bytes bad = good;
            putU32At(bad, at, count);
            SoundInfo2 r;
            EXPECT_EQ(readRecord(bad, r), ResultType(ResultType::eException)) << at << " " << count;
        }
    }
}

TEST(SoundInfo2Errors, UnpairedSurrogatesAreDroppedNotFatal)
{
    ByteBuilder b;
    b.u32(2).u32(1).u32(0);
    b.u32(4).u16('A').u16(0xD800).u16('B').u16(0xDC00);  // lone high, then lone low surrogate
    Bytes tail = StoredLayout().bytes();
    tail.erase(tail.begin(), tail.begin() + 16);  // drop version, major, minor and empty name
    b.bytes(tail);
    SoundInfo2 r;
    ASSERT_EQ(readRecord(b.get(), r), ResultType(ResultType::eOk));
    EXPECT_EQ(r.m_strName, "AB");
}

TEST(SoundInfo2Layout, BigEndianStreamRoundTripsWideStrings)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(256), size_t(256));
    ms.setByteOrder(ZT::GP::Endian::eBigEndian);
    WriteContext wctx;
    const SoundInfo2 r = fullRecord();
    ASSERT_EQ(r.write(ms, wctx), ResultType(ResultType::eOk));
    ByteReader in(Bytes(ms.getData(), ms.getData() + ms.getDataLength()));
    in.stream().setByteOrder(ZT::GP::Endian::eBigEndian);
    ReadContext rctx;
    SoundInfo2 back;
    ASSERT_EQ(back.read(in.stream(), rctx), ResultType(ResultType::eOk));
    EXPECT_EQ(back, r);
}

TEST(SoundInfo2Properties, DefaultRecordExportsTheStoredKeys)
{
    Properties props;
    SoundInfo2().exportProperties(props);
    std::vector<std::string> keys;
    for (const auto& [k, v] : props.getEntries())
        keys.push_back(k);
    const std::vector<std::string> expected = {
        "sound-info-sound-info-version", "sound-info-major-version", "sound-info-minor-version",
        "sound-info-sound-name", "sound-info-author", "sound-info-vendor", "sound-info-comment", "sound-info-icon",
        "sound-info-tempo", "sound-info-cpu-usage", "sound-info-mem-usage", "sound-info-load-time",
        "sound-info-num-inputs", "sound-info-num-outputs",
        "sound-info-property-1-key", "sound-info-property-1-value", "sound-info-property-2-key",
        "sound-info-property-2-value", "sound-info-property-3-key", "sound-info-property-3-value",
        "sound-info-property-4-key", "sound-info-property-4-value", "sound-info-property-5-key",
        "sound-info-property-5-value", "sound-info-property-6-key", "sound-info-property-6-value",
        "sound-info-property-7-key", "sound-info-property-7-value"};
    EXPECT_EQ(keys, expected);
    std::string v;
    ASSERT_TRUE(props.getValue("sound-info-num-inputs", v));
    EXPECT_EQ(v, "");
    ASSERT_TRUE(props.getValue("sound-info-sound-info-version", v));
    EXPECT_EQ(v, "2");
    ASSERT_TRUE(props.getValue("sound-info-property-1-key", v));
    EXPECT_EQ(v, "\\@color");
}

TEST(SoundInfo2Properties, ExportedRecordImportsIntoARecordOfTheSameDeviceType)
{
    const SoundInfo2 r = roundTrip(fullRecord());
    Properties props;
    r.exportProperties(props);
    // The keys carry no primary device type: the importing record's own decides how the
    // attributes and the device-type flags are read.
    SoundInfo2 back;
    back.setDeviceTypeFlags(SoundInfo2::eDeviceTypeEffect);
    back.importProperties(props);
    EXPECT_EQ(back, r);
}

TEST(SoundInfo2Properties, ImportKeepsAbsentFieldsAndLimitsTheBankPath)
{
    SoundInfo2 r;
    r.m_strName = "kept";
    r.setBankPath({"x", "y"});
    Properties props;
    props.append("sound-info-num-inputs", "");
    props.append("sound-info-author", "new author");
    for (const char* k : {"sound-info-bank-path-1-item-1", "sound-info-bank-path-1-item-2",
                          "sound-info-bank-path-1-item-3", "sound-info-bank-path-1-item-4"})
        props.append(k, std::string(k).substr(23));
    props.append("sound-info-attribute-1", "\\.Imported");
    props.append("sound-info-property-1-key", "name");
    props.append("sound-info-property-1-value", "value");
    r.importProperties(props);
    EXPECT_EQ(r.m_strName, "kept");
    EXPECT_EQ(r.m_strAuthor, "new author");
    EXPECT_EQ(r.m_iNumInputs, -1);
    EXPECT_EQ(r.m_aBankPath, (std::vector<std::string>{"item-1", "item-2", "item-3"}));
    EXPECT_EQ(r.m_collModes, std::set<std::string>{"Imported"});
    EXPECT_EQ(r.m_aProperties.at("name"), "value");
}

}  // namespace
}  // namespace ZT::SOUND::TEST
