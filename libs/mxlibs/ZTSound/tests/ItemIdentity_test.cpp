// Item types and identity, identities as text, and properties.
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "ItemTypes_SOUND.h"
#include "ItemUuidSeed_SOUND.h"
#include "Item_SOUND.h"
#include "Lib_SOUND.h"
#include "Properties_SOUND.h"
#include "SoundTestSupport.h"

namespace ZT::SOUND::TEST {
namespace {

// Each case lists every id its type may answer to, itself included; the ids from 0 to 129 outside
// that list must be refused. Type 101, for example, derives from 101, 106 and 1 only.
TEST(ItemTypesTest, ChainsFollowTheBaseOfEachType)
{
    struct Case {
        uint32_t cls;
        std::vector<uint32_t> chain;
    };
    const std::vector<Case> cases = {
        {1, {1}},           {100, {100, 1}},           {101, {101, 106, 1}},      {114, {114, 104, 1}},
        {116, {116, 115, 1}}, {117, {117, 115, 1}},    {118, {118, 106, 1}},      {122, {122, 106, 1}},
        {123, {123, 1}},     {108, {108, 1}},
    };
    for (const Case& c : cases) {
        for (uint32_t id = 0; id < 130; ++id) {
            const bool inChain = std::find(c.chain.begin(), c.chain.end(), id) != c.chain.end();
            EXPECT_EQ(isItemTypeDerivedFrom(c.cls, id, kDomainZTSD), inChain) << c.cls << " from " << id;
        }
        // The domain is part of the identity: even a type's own id fails under another domain.
        EXPECT_FALSE(isItemTypeDerivedFrom(c.cls, c.cls, fourCC("ZTSE")));
    }
}

TEST(ItemTypesTest, NamesAreExactAndUnassignedIdsAreAbsent)
{
    EXPECT_EQ(getItemTypeName(113), "InternalResourceReferenceItem");
    EXPECT_EQ(getItemTypeName(113).size(), 29u);
    EXPECT_EQ(getItemTypeName(101), "Preset");
    EXPECT_EQ(getItemTypeName(123), "ModuleBank");
    // An id without a table entry answers a negative number, and so does 0.
    for (uint32_t id : {105u, 107u, 119u, 124u, 0u})
        EXPECT_LT(findItemType(id), 0) << id;
    EXPECT_EQ(std::size(s_aItemTypes), 22u);
    // The first letter sits in the highest byte: Z, T, S, D are 5A, 54, 53, 44. A little-endian
    // stream therefore shows the text reversed, as DSTZ.
    EXPECT_EQ(kDomainZTSD, 0x5A545344u);
}

TEST(ItemTypesTest, PlainItemAnswersItsIdentity)
{
    Item item;
    EXPECT_EQ(item.getDomainID(), kDomainZTSD);
    EXPECT_EQ(item.getItemID(), 1u);
    EXPECT_EQ(item.getItemName(), "Item");
    EXPECT_TRUE(item.isDerivedFrom(1, kDomainZTSD));
    EXPECT_FALSE(item.isDerivedFrom(1, 0));
    EXPECT_FALSE(item.isDerivedFrom(101, kDomainZTSD));
    // ValueItem reports id 101, whose chain runs through 106, so this checks the virtual answers
    // of a derived class against the type table.
    ValueItem preset;
    EXPECT_TRUE(preset.isDerivedFrom(106, kDomainZTSD));
    EXPECT_EQ(preset.getItemName(), "Preset");
}

TEST(ItemTypesTest, CompiledLibraryVersionIsOneSevenFourteen)
{
    EXPECT_EQ(Lib::s_aCompiledVersion.major, 1u);
    EXPECT_EQ(Lib::s_aCompiledVersion.minor, 7u);
    EXPECT_EQ(Lib::s_aCompiledVersion.patch, 14u);
    EXPECT_EQ(Lib::s_aCompiledVersion.build, 0u);
}

// The base factory knows id 1 in kDomainZTSD and answers null for another domain, another id, or a
// generic item with no frames.
TEST(ItemFactoryTest, BaseFactoryCreatesOnlyPlainItems)
{
    ItemFactory base;
    EXPECT_NE(base.createItem(1, kDomainZTSD), nullptr);
    EXPECT_EQ(base.createItem(1, 0), nullptr);
    EXPECT_EQ(base.createItem(100, kDomainZTSD), nullptr);
    EXPECT_EQ(base.createGenericItem(ItemFrameStack()), nullptr);
}

TEST(ItemUuidTest, ExportsWordsAndTailBytesInDecimal)
{
    std::string text = "old";
    // The fourth argument starts the eight tail bytes, which count upwards: 4 gives 4 to 11. The
    // export replaces the old text and does not append to it.
    makeUuid(1, 2, 3, 4).exportString(text);
    EXPECT_EQ(text, "1 2 3 4 5 6 7 8 9 10 11");
    ItemUuid(7).exportString(text);
    EXPECT_EQ(text, "7 0 0 0 0 0 0 0 0 0 0");
    // The tail counts in single bytes, so starting at 250 it reaches 255 and wraps to 0 and 1.
    ItemUuid big = makeUuid(0xFFFFFFFF, 0xFFFF, 0xFFFF, 250);
    big.exportString(text);
    EXPECT_EQ(text, "4294967295 65535 65535 250 251 252 253 254 255 0 1");
}

TEST(ItemUuidTest, FreshIdentitiesDifferAndEqualityTakesAllBytes)
{
    EXPECT_FALSE(ItemUuid() == ItemUuid());
    ItemUuid a = makeUuid(1, 2, 3, 4), b = a;
    EXPECT_TRUE(a == b);
    // One flipped bit in the last tail byte is enough to make two identities unequal.
    b.m_aData4[7] ^= 1;
    EXPECT_FALSE(a == b);
}

// A seeded thread draws the same identities in the same order for the same seed; another seed,
// or another thread, draws others.
TEST(ItemUuidTest, ASeedGivesTheSameIdentitiesInOrder)
{
    // Constructing the vector default-constructs three identities, each drawing from the sequence
    // just seeded, so their positions show the order of the draws.
    const auto draw = [](uint64_t seed) {
        seedItemUuids(seed);
        std::vector<ItemUuid> out(3);
        return out;
    };
    const std::vector<ItemUuid> a = draw(42), b = draw(42), c = draw(43);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a[0] == a[1] || a[1] == a[2]);
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(a[i] == c[i]) << i;
    seedItemUuids(42);
    ItemUuid elsewhere(0u);
    // The seed belongs to the calling thread, so the first draw of a new thread differs from a[0]
    // although 42 was just set here. The join must come before the comparison, as the thread
    // writes to a local variable.
    std::thread([&] { elsewhere = ItemUuid(); }).join();
    EXPECT_FALSE(elsewhere == a[0]);
}

TEST(PropertiesTest, FormatsEachValueType)
{
    enum class Kind : int32_t { eMinus = -3 };
    Properties p;
    p.append("u64", std::numeric_limits<uint64_t>::max());
    p.append("u32", uint32_t(42));
    p.append("str", std::string("name"));
    // A string literal converts to bool more readily than to std::string, so expecting the text
    // here also shows that the bool overload does not catch it.
    p.append("lit", "text");
    p.append("empty", "");
    // The float is widened to double before formatting, so the digits show the exact stored value
    // nearest to 0.1 and not a rounded 0.1.
    p.append("float", 0.1f);
    // An enum is written as its signed underlying number, hence -3.
    p.append("enum", Kind::eMinus);
    p.append("yes", true);
    p.append("no", false);
    const std::vector<Properties::Entry> expected = {
        {"u64", "18446744073709551615"}, {"u32", "42"},
        {"str", "name"},                 {"lit", "text"},
        {"empty", ""},                   {"float", "0.10000000149011612"},
        {"enum", "-3"},                  {"yes", "true"},
        {"no", "false"},
    };
    EXPECT_EQ(p.getEntries(), expected);
}

TEST(PropertiesTest, GetValueFindsFirstExactKeyOnly)
{
    Properties p;
    // Appending an existing key adds a second entry and replaces nothing; the lookup then stops at
    // the first one, giving 1.
    p.append("bankname", uint32_t(1));
    p.append("bankname", uint32_t(2));
    std::string v = "untouched";
    EXPECT_TRUE(p.getValue("bankname", v));
    EXPECT_EQ(v, "1");
    v = "untouched";
    // Keys match by full length and case. A failed lookup leaves the output string as it was, so a
    // caller may preset a default in it.
    EXPECT_FALSE(p.getValue("BANKNAME", v));
    EXPECT_FALSE(p.getValue("bank", v));
    EXPECT_FALSE(p.getValue("absent", v));
    EXPECT_EQ(v, "untouched");
}

TEST(PropertiesTest, PlainItemExportsAndImportsNothing)
{
    Item item;
    Properties p;
    item.exportProperties(p);
    EXPECT_EQ(p.size(), 0u);
    // An unknown key given to a plain item is ignored without creating children.
    p.append("anything", uint32_t(1));
    item.importProperties(p);
    EXPECT_EQ(item.getNumChildItems(), 0u);
}

}  // namespace
}  // namespace ZT::SOUND::TEST
