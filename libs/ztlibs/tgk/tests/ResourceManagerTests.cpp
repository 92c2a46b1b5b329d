// Resource tables: the stored table record, lazy loading with use counts, attributes from table
// entries and from picture files, and the resource manager's all-or-nothing start.
#include "FontManager_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceManager_TGK.h"
#include "ResourceRef_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using UIA::Picture;

// A 4 x 2 picture with one half-transparent pixel, so that alpha detection says yes.
Bytes translucentPicture() { return tgaFile(4, 2, [](int x, int) { return x == 0 ? 0x80102030u : 0xFF102030u; }); }
// Each of the nine pixels has alpha 0xFF. The test that uses this picture looks only at pointers
// and counts, so its size and colour don't matter there.
Bytes opaquePicture() { return tgaFile(3, 3, [](int, int) { return 0xFF405060u; }); }

// Adds nothing to the fixture and only gives these tests their own suite name. Each test adds its
// resources, calls install() and only then initialises a manager.
class PictureTableTest : public ResourceTest {};

// The picture comes from an id that no table mentions, so its attributes have to come from the
// file itself.
TEST_F(PictureTableTest, TableZeroIsEmptyAndAllocationLoadsThePictureWithAlphaFromTheFile)
{
    add("XTGA", 7, translucentPicture());
    install();
    PictureManager pm;
    // Id 0 means "no table": init succeeds although no table resource was added. A non-zero id
    // whose table is absent makes init fail, as init(2) does further down.
    ASSERT_TRUE(pm.init(0));
    EXPECT_TRUE(pm.isInitialized());
    EXPECT_EQ(pm.getEntryCount(), 0u);
    // Id 7 has no entry yet, as the count of 0 has just shown. The allocation creates one, which
    // getEntry(7) then finds.
    Picture* p = pm.allocResource(7, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getWidth(), 4);
    EXPECT_TRUE(p->hasAlphaChannel());
    EXPECT_TRUE(p->getUseLegacyAlphaCompositing());
    const DETAIL::PictureEntry* entry = pm.getEntry(7);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->hasAlphaChannel());
    // Detection has done its work: the entry holds the answer (alpha, from the half-transparent
    // column x = 0) and no longer asks for it.
    EXPECT_FALSE(entry->getDetectAlpha());
    EXPECT_EQ(entry->getUseCount(), 1);
}

TEST_F(PictureTableTest, UseCountsKeepThePictureUntilTheLastReleaseAndReloadAfterwards)
{
    add("XTGA", 7, opaquePicture());
    install();
    PictureManager pm;
    ASSERT_TRUE(pm.init(0));
    Picture* first = pm.allocResource(7, false);
    ASSERT_NE(first, nullptr);
    // The second allocation returns the same pointer, whatever its bool argument, and raises the
    // use count from 1 to 2.
    EXPECT_EQ(pm.allocResource(7, true), first);
    // The result tells whether the picture is free after the call: 2 to 1 gives false, 1 to 0
    // gives true.
    EXPECT_FALSE(pm.releaseResource(7));
    EXPECT_EQ(pm.getEntry(7)->getResource(), first);
    EXPECT_TRUE(pm.releaseResource(7));
    // The last release drops the picture but keeps the entry, so getEntry(7) can still be
    // dereferenced here.
    EXPECT_EQ(pm.getEntry(7)->getResource(), nullptr);
    EXPECT_EQ(pm.getEntry(7)->getUseCount(), 0);
    EXPECT_TRUE(pm.releaseResource(7));   // already free
    EXPECT_TRUE(pm.releaseResource(99));  // never allocated: nothing changes
    // Releasing an unknown id must not create an entry, whereas allocating one does.
    EXPECT_EQ(pm.getEntry(99), nullptr);
    // Only non-null is checked, not a difference from the first pointer, because a new object may
    // be given the address of the freed one.
    ASSERT_NE(pm.allocResource(7, false), nullptr);
    EXPECT_EQ(pm.getEntry(7)->getUseCount(), 1);
}

TEST_F(PictureTableTest, MissingOrUnreadablePicturesGiveNullAndKeepTheEntryUnused)
{
    // Three bytes are shorter than the 18-byte TGA header, so id 3 exists but cannot be decoded.
    // Id 4 has no resource at all, and both must fail in the same way.
    add("XTGA", 3, Bytes{1, 2, 3});
    install();
    PictureManager pm;
    ASSERT_TRUE(pm.init(0));
    for (unsigned id : {3u, 4u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(pm.allocResource(id, false), nullptr);
        ASSERT_NE(pm.getEntry(id), nullptr);
        // A failed load must not count as a use, or the entry would look held with no picture
        // behind it.
        EXPECT_EQ(pm.getEntry(id)->getUseCount(), 0);
    }
}

TEST_F(PictureTableTest, TableAttributesOverrideTheFileAndASecondTableChangesOnlyTheEntry)
{
    // The values are picked to be told apart: alpha contradicts the file, and the four fixed
    // margins are 1 to 4, so that two swapped fields would show.
    Props table1;
    table1.alpha = false;
    table1.orientation = 2;
    table1.frames = 2;
    table1.resizable = 3;
    table1.top = 1;
    table1.bottom = 2;
    table1.left = 3;
    table1.right = 4;
    // Only frames (2 to 4) and alpha (false to true) differ from the first table, so a later
    // change in either can only come from the second.
    Props table2 = table1;
    table2.frames = 4;
    table2.alpha = true;
    add("PM  ", 1, tableRecord(3, {{5, propsRecord(table1)}}));
    add("PM  ", 2, tableRecord(3, {{5, propsRecord(table2)}, {6, propsRecord(Props{})}}));
    add("XTGA", 5, translucentPicture());
    install();
    PictureManager pm;
    ASSERT_TRUE(pm.init(1));
    Picture* p = pm.allocResource(5, false);
    ASSERT_NE(p, nullptr);
    // The table entry says no alpha although the file has some; no detection for table entries.
    EXPECT_FALSE(p->hasAlphaChannel());
    EXPECT_EQ(p->getAnimationOrientation(), UIA::PictureProperties::eHorizontal);
    EXPECT_EQ(p->getNumAnimations(), 2u);
    // The stored value 3 turns on both directions.
    EXPECT_TRUE(p->isVertResizable());
    EXPECT_TRUE(p->isHorzResizable());
    EXPECT_EQ(p->getFixedTop(), 1);
    EXPECT_EQ(p->getFixedBottom(), 2);
    EXPECT_EQ(p->getFixedLeft(), 3);
    EXPECT_EQ(p->getFixedRight(), 4);

    ASSERT_TRUE(pm.addResources(2));
    // Entry 5 is in both tables and is overwritten, and entry 6 is new: 1 + 1 gives 2 entries, not
    // 3.
    EXPECT_EQ(pm.getEntryCount(), 2u);
    EXPECT_EQ(pm.getEntry(5)->getNumAnimations(), 4u);
    EXPECT_EQ(p->getNumAnimations(), 2u);  // the loaded picture keeps its attributes
    EXPECT_FALSE(p->hasAlphaChannel());
    // The use count was 1, so this frees the picture. Only the next allocation builds one from the
    // changed entry, which is how 4 frames and alpha finally show.
    EXPECT_TRUE(pm.releaseResource(5));
    Picture* again = pm.allocResource(5, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getNumAnimations(), 4u);
    EXPECT_TRUE(again->hasAlphaChannel());

    // Entry setters reach the loaded picture as well.
    pm.getEntry(5)->setFixedLeft(9);
    // The stored orientation 2 was horizontal, so passing false has to turn the already loaded
    // picture to vertical.
    pm.getEntry(5)->setHorizontalAnimation(false);
    EXPECT_EQ(again->getFixedLeft(), 9);
    EXPECT_EQ(again->getAnimationOrientation(), UIA::PictureProperties::eVertical);
}

TEST_F(PictureTableTest, InitAndAddResourcesReportMissingTablesAndRefuseWithoutInit)
{
    add("PM  ", 1, tableRecord(3, {}));
    install();
    PictureManager pm;
    EXPECT_FALSE(pm.addResources(1));  // not initialised
    // A failed init leaves the manager uninitialised, so a later init with a valid table can still
    // succeed.
    EXPECT_FALSE(pm.init(2));
    EXPECT_FALSE(pm.isInitialized());
    ASSERT_TRUE(pm.init(1));
    // Id 0 is accepted by init as an empty start, but here it is refused because there is nothing
    // to add.
    EXPECT_FALSE(pm.addResources(0));
    EXPECT_FALSE(pm.addResources(3));
    // Adding a table that is already loaded is no error.
    EXPECT_TRUE(pm.addResources(1));
    pm.deInit();
    EXPECT_FALSE(pm.isInitialized());
}

// The stored table, read from bytes: what it declares and whether the read succeeds.
struct TableCase {
    const char* name;
    Bytes record;
    // Expected result of read(). The ids are compared even when it is false, because a failed read
    // keeps the entries it had reached.
    bool ok;
    std::vector<uint32_t> ids;
};

TEST(ResourceTableRecordTest, ReadsTheDeclaredEntriesAndBoundsTheCountByTheBytesLeft)
{
    const Bytes props = propsRecord(Props{});
    // With a count of 1000000000 and bytes for one entry, the read keeps id 4 and then fails
    // instead of trusting the count. An entry one byte short also leaves id 4 behind, so the entry
    // exists before its attributes are complete. A negative count is no failure: the table is just
    // empty, whatever bytes follow.
    const std::vector<TableCase> cases = {
        {"version 3 with two entries", tableRecord(3, {{9, props}, {2, props}}), true, {2, 9}},
        {"version 2 is an empty table", tableRecord(2, {{9, props}}), true, {}},
        {"version 0 is an empty table", Le().u32(0).b, true, {}},
        {"later versions read as 3", tableRecord(4, {{1, props}}), true, {1}},
        {"negative count is empty", Le().u32(3).s32(-5).raw(Le().u32(1).raw(props).b).b, true, {}},
        {"zero count", Le().u32(3).s32(0).b, true, {}},
        {"count beyond the bytes", Le().u32(3).s32(1000000000).u32(4).raw(props).b, false, {4}},
        {"truncated entry", Le().u32(3).s32(1).u32(4).raw(Bytes(props.begin(), props.end() - 1)).b, false, {4}},
        {"missing count", Le().u32(3).b, false, {}},
        {"empty", Bytes{}, false, {}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        PictureManager pm;
        ReadStream in(c.record);
        EXPECT_EQ(pm.read(in), c.ok);
        std::vector<uint32_t> ids;
        // Probes ids 0 to 9 in rising order, so a case must use ids below 10 and list them sorted:
        // a record holding 9 then 2 expects {2, 9}.
        for (uint32_t id = 0; id < 10; ++id)
            if (pm.getEntry(id))
                ids.push_back(id);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(ResourceTableRecordTest, WritesVersionThreeWithEntriesByAscendingIdAndReadsBackEqual)
{
    Props a;
    a.alpha = true;
    a.orientation = 2;
    a.frames = 3;
    a.resizable = 1;
    a.top = -1;
    a.right = 7;
    Props b;
    b.frames = 1;
    PictureManager pm;
    // Id 300 is stored before id 2 on purpose, so the written bytes can only match if write()
    // sorts by id.
    ReadStream in(tableRecord(3, {{300, propsRecord(b)}, {2, propsRecord(a)}}));
    ASSERT_TRUE(pm.read(in));
    WriteStream out;
    ASSERT_TRUE(pm.write(out));
    const Bytes expected = Le().u32(3).s32(2).u32(2).raw(propsRecord(a)).u32(300).raw(propsRecord(b)).b;
    EXPECT_EQ(out.bytes(), expected);
    // Reading the output into a second manager and writing it again compares all stored attributes
    // at once, without a check for each field.
    PictureManager back;
    ReadStream again(out.bytes());
    ASSERT_TRUE(back.read(again));
    WriteStream out2;
    ASSERT_TRUE(back.write(out2));
    EXPECT_EQ(out2.bytes(), expected);

    // Other tables store one U32 0 per entry and ignore its value.
    FontManager fm(nullptr);
    // Id 8 carries 77 and comes first. The output has id 1 first and a 0 in place of the 77, so
    // the value is not kept.
    ReadStream fonts(Le().u32(3).s32(2).u32(8).u32(77).u32(1).u32(0).b);
    ASSERT_TRUE(fm.read(fonts));
    WriteStream fontsOut;
    ASSERT_TRUE(fm.write(fontsOut));
    EXPECT_EQ(fontsOut.bytes(), Le().u32(3).s32(2).u32(1).u32(0).u32(8).u32(0).b);
}

class ResourceManagerTest : public ResourceTest {};

TEST_F(ResourceManagerTest, InitNeedsBothTablesAndLeavesNoManagerOnFailure)
{
    // Table 1 exists for pictures and fonts, but 17400 only for pictures. That allows one init to
    // fail on the fonts and another, with picture table 2, to fail on the pictures.
    add("PM  ", 1, tableRecord(3, {}));
    add("FM  ", 1, tableRecord(3, {}));
    add("PM  ", 17400, tableRecord(3, {}));
    install();
    ResourceManager rm;
    EXPECT_FALSE(rm.init(17400, 17400));  // the font table is missing
    EXPECT_FALSE(rm.isInitialized());
    // The picture table 17400 was there, yet no picture manager may remain once the font table
    // fails.
    EXPECT_EQ(rm.getPictureManager(), nullptr);
    EXPECT_EQ(rm.getFontManager(), nullptr);
    EXPECT_FALSE(rm.init(2, 1));
    EXPECT_EQ(rm.getPictureManager(), nullptr);

    ASSERT_TRUE(rm.init(1, 1));
    ASSERT_NE(rm.getPictureManager(), nullptr);
    ASSERT_NE(rm.getFontManager(), nullptr);
    // Both sides must share one picture manager; a second one would keep its own entries and use
    // counts.
    EXPECT_EQ(rm.getFontManager()->getPictureManager(), rm.getPictureManager());
    EXPECT_TRUE(rm.getFontManager()->getFontDataManager()->isInitialized());
    EXPECT_TRUE(rm.getFontManager()->getSizedFontDataManager()->isInitialized());
    // There is no table 5, so true here shows that a repeated init returns without looking at the
    // ids.
    EXPECT_TRUE(rm.init(5, 5));  // already initialised

    // A single 0 skips that table, as the next call shows, but two zeros leave nothing to add and
    // give false.
    EXPECT_FALSE(rm.addResources(0, 0));
    EXPECT_TRUE(rm.addResources(17400, 0));
    EXPECT_FALSE(rm.addResources(17400, 17400));
    EXPECT_TRUE(rm.addResources(1, 1));

    EXPECT_EQ(rm.getGeneralControlId(10000, 42), 42u);
    EXPECT_STREQ(ResourceManager::getFormResourceType(), "FRM ");
    auto s = rm.getResource(1, "PM  ");
    // The stream starts at the beginning of the stored record, so the first U32 read is the table
    // version, 3.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->readU32(), 3u);
    EXPECT_EQ(rm.getResource(2, "PM  "), nullptr);

    rm.deInit();
    EXPECT_FALSE(rm.isInitialized());
    EXPECT_EQ(rm.getPictureManager(), nullptr);
    EXPECT_FALSE(rm.addResources(1, 1));
}

// A manager that counts calls, behind a reference.
struct CountingManager {
    int allocs = 0, releases = 0;
    int value = 5;
    // Ignores the id and hands out the same address each time, so a test can check only the counts
    // and whether a pointer is held.
    int* allocResource(unsigned, bool)
    {
        ++allocs;
        return &value;
    }
    bool releaseResource(unsigned)
    {
        ++releases;
        return true;
    }
};

TEST(ResourceRefTest, ChangingTheIdReleasesFirstAndAcquiresOnlyNonZeroIdsWithAManager)
{
    // Declared before the reference and therefore destroyed after it, so the manager outlives
    // whatever the reference holds.
    CountingManager m;
    DETAIL::ResourceRef<int, CountingManager> ref;
    ref.setID(3, nullptr);
    EXPECT_EQ(ref.getID(), 3u);
    EXPECT_EQ(ref.get(), nullptr);
    // The id is unchanged but nothing is held yet, so equal ids alone are no reason to skip the
    // acquisition.
    ref.setID(3, &m);
    EXPECT_EQ(ref.get(), &m.value);
    ref.setID(3, &m);  // same id, already held
    EXPECT_EQ(m.allocs, 1);
    // Moving from 3 to 4 costs one release and one allocation, giving totals of 1 and 2.
    ref.setID(4, &m);
    EXPECT_EQ(m.releases, 1);
    EXPECT_EQ(m.allocs, 2);
    // Id 0 gives back what is held and acquires nothing: releases rise to 2 while allocations stay
    // at 2.
    ref.setID(0, &m);
    EXPECT_EQ(m.releases, 2);
    EXPECT_EQ(m.allocs, 2);
    EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
}  // namespace ZT::TGK::TEST
