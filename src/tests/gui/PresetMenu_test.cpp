// The preset menu: sections, folder submenus, marks and the quick list, built from a database of
// the test's own; chosen entries that outlive a rescan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuEntry_TGK.h"
#include "PresetDatabase_EFK.h"
#include "PresetMenu_EFK.h"

namespace ZT::EFK::GUI::TEST {
namespace {

using ZT::EFK::DB::Preset;
using ZT::TGK::DETAIL::MenuEntry;
using Path = PresetMenu::Path;

// The bullet is one character but three bytes in UTF-8, so with its space the mark is four bytes
// long.
const std::string B = "\xE2\x80\xA2 ";  // current
// Does double duty: it is the prefix of an entry that is not current and the suffix of every
// label. A preset named A therefore reads "   A   " when it is not current, and bullet, space, "A
// " when it is.
const std::string S = "   ";            // other

// The path carries the folder structure that the menu is expected to show, and no file has to
// exist behind it.
Preset preset(const std::string& path, const std::string& name, bool factory)
{
    Preset p;
    p.factory = factory;
    p.none = false;
    p.name = name;
    p.path = path;
    return p;
}

// One line per entry, indented by depth: "-" for separators, "+" before submenus, "*" before
// entries carrying a preset.
void dump(const ZT::TGK::EasyPopupMenuControl& menu, const Path& path, const std::string& indent,
          std::vector<std::string>& out)
{
    // A path holds one index per level and the empty path is the root, so {0, 1} is the second
    // entry of the first submenu. Each child gets a copy of the path, which leaves the parent's
    // own path intact for the next sibling.
    const int count = menu.getNumEntries(path);
    for (int i = 0; i < count; ++i) {
        Path at = path;
        at.push_back(i);
        const MenuEntry* entry = menu.getMenuEntry(at);
        switch (entry->getMenuEntryType()) {
            case MenuEntry::eSeparator:
                out.push_back(indent + "-");
                break;
            case MenuEntry::eSubMenu:
                // Separators have been handled by the case above, so the cast to an entry with
                // text is only reached for submenus and the remaining entries.
                out.push_back(indent + "+" + static_cast<const ZT::TGK::DETAIL::CommonMenuEntry*>(entry)->m_text);
                dump(menu, at, indent + "  ", out);
                break;
            default:
                // The star comes from the record found at the path and not from the label, so an
                // entry with the right text but no preset attached fails the comparison.
                out.push_back(indent + (PresetMenu::presetAt(menu, at) != nullptr ? "*" : "") +
                              static_cast<const ZT::TGK::DETAIL::CommonMenuEntry*>(entry)->m_text);
        }
    }
}

class PresetMenuTest : public ::testing::Test {
protected:
    // The flag is static and outlives the fixture. Without the reset, a test that sets it would
    // change the section layout for tests that run later in the same process.
    void TearDown() override { ZT::EFK::DB::PresetDatabase::s_bFoundFactoryPresetsInRoot = false; }
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        dump(popup, Path(), "", out);
        return out;
    }
    // The two folder names match the second part of the test paths, /f/Sys for factory presets and
    // /u/Prod for user presets. Neither name appears as a line in the expected menus.
    void fill(const Preset& current) { menu.fill(popup, db, current, "Sys", "Prod"); }

    ZT::EFK::DB::PresetDatabase db;
    ZT::TGK::EasyPopupMenuControl popup;
    PresetMenu menu;
};

TEST_F(PresetMenuTest, UserPresetsInTheRootShowInTheirSectionAndTheQuickList)
{
    const Preset a = preset("/u/Prod/A.ztfx", "A", false);
    db.addPresets({a, preset("/u/Prod/B.ztfx", "B", false)});
    fill(a);
    // The current preset is marked on three lines: its section, its entry there and its entry in
    // the quick list after the separator. With no factory presets there is no Factory section at
    // all.
    EXPECT_EQ(lines(), (std::vector<std::string>{"+" + B + "User" + S, "  *" + B + "A" + S, "  *" + S + "B" + S, "-",
                                                  "*" + B + "A" + S, "*" + S + "B" + S}));
    EXPECT_EQ(std::string(B).size(), 4u);
}

TEST_F(PresetMenuTest, FactoryFoldersGoInsideOrOutsideTheFactorySection)
{
    const Preset user = preset("/u/Prod/Mine.ztfx", "Mine", false);
    // The last preset has an empty name and is missing from the expected lines, so a record
    // without a name gives no entry. Deep lies inside Drums and checks nesting below the first
    // folder.
    const std::vector<Preset> factory = {preset("/f/Sys/Drums/Kick.ztfx", "Kick", true),
                                         preset("/f/Sys/Drums/Snare.ztfx", "Snare", true),
                                         preset("/f/Sys/Drums/Deep/Tom.ztfx", "Tom", true),
                                         preset("/f/Sys/Init.ztfx", "Init", true),
                                         preset("/f/Sys/Unnamed.ztfx", "", true)};
    db.addPresets(factory);
    db.addPresets({user});
    // Within Drums the presets come before the subfolder Deep, while Init, which lies directly in
    // Sys, comes after the folder Drums.
    const std::vector<std::string> folders = {"+" + S + "Drums" + S, "  *" + S + "Kick" + S, "  *" + S + "Snare" + S,
                                              "  +" + S + "Deep" + S, "    *" + S + "Tom" + S,
                                              "*" + S + "Init" + S};
    struct Case {
        bool inRoot;
        std::string prefix;
    } cases[] = {{true, "  "}, {false, ""}};
    // With the flag set, the folders hang under a Factory header and move in by two spaces, so "
    // *   Kick   " becomes "    *   Kick   ". Without it there is no header and they stand at the
    // top level.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inRoot);
        ZT::EFK::DB::PresetDatabase::s_bFoundFactoryPresetsInRoot = c.inRoot;
        // The database is loaded once and the same popup is filled twice, so fill must follow the
        // flag's value at that moment and must replace the entries of the pass before.
        fill(user);
        std::vector<std::string> expected;
        if (c.inRoot)
            expected.push_back("+" + S + "Factory" + S);
        for (const std::string& line : folders)
            expected.push_back(c.prefix + line);
        // The separator is spelled as a std::string because the element type of the braced list is
        // deduced, which needs one type throughout. The quick list holds only Mine, the one preset
        // in the current preset's folder.
        for (const std::string& line : {"+" + B + "User" + S, "  *" + B + "Mine" + S, std::string("-"),
                                        "*" + B + "Mine" + S})
            expected.push_back(line);
        EXPECT_EQ(lines(), expected);
    }
}

TEST_F(PresetMenuTest, CurrentFactoryPresetMarksItsSectionFoldersAndQuickList)
{
    ZT::EFK::DB::PresetDatabase::s_bFoundFactoryPresetsInRoot = true;
    const Preset snare = preset("/f/Sys/Drums/Snare.ztfx", "Snare", true);
    db.addPresets({preset("/f/Sys/Drums/Kick.ztfx", "Kick", true), snare, preset("/f/Sys/Init.ztfx", "Init", true)});
    db.addPresets({preset("/u/Prod/Mine.ztfx", "Mine", false)});
    fill(snare);
    // The mark follows the current preset down through Factory and Drums to Snare, and User loses
    // it. The quick list shows Kick and Snare, which share the folder Drums, and leaves out Init
    // one level above.
    EXPECT_EQ(lines(), (std::vector<std::string>{"+" + B + "Factory" + S, "  +" + B + "Drums" + S,
                                                  "    *" + S + "Kick" + S, "    *" + B + "Snare" + S,
                                                  "  *" + S + "Init" + S, "+" + S + "User" + S,
                                                  "  *" + S + "Mine" + S, "-", "*" + S + "Kick" + S,
                                                  "*" + B + "Snare" + S}));
}

TEST_F(PresetMenuTest, EntriesKeepTheirRecordsAcrossARescan)
{
    const Preset a = preset("/u/Prod/A.ztfx", "A", false);
    const Preset b = preset("/u/Prod/B.ztfx", "B", false);
    db.addPresets({a, b});
    fill(a);
    // With user presets only, the User section is entry 0, so this path leads to its second
    // preset, B. Entry 1 at the top level is the separator.
    const Path chosen = {0, 1};
    // The database drops and re-reads its lists while the menu is open.
    db.removePreset(b);
    db.removePreset(a);
    db.addPresets({preset("/u/Prod/C.ztfx", "C", false), a});
    // B has left the database and the list has been rebuilt, so an index into it, or a pointer to
    // its old element, could not give B's name and path any more. The entry has to hold a record
    // of its own.
    const Preset* record = PresetMenu::presetAt(popup, chosen);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "B");
    EXPECT_EQ(record->path, b.path);
    // A chosen entry can outlive its preset, and isListed tells the two cases apart: B is gone,
    // while A was dropped and added again and counts as listed.
    EXPECT_FALSE(PresetMenu::isListed(db, *record));
    EXPECT_TRUE(PresetMenu::isListed(db, *PresetMenu::presetAt(popup, {0, 0})));
    // Sections and separators carry no preset.
    EXPECT_EQ(PresetMenu::presetAt(popup, {0}), nullptr);
    EXPECT_EQ(PresetMenu::presetAt(popup, {1}), nullptr);
}

TEST_F(PresetMenuTest, EmptyDatabaseGivesAnEmptyMenu)
{
    db.addPresets({preset("/u/Prod/A.ztfx", "A", false)});
    // The first fill puts entries and a record into the menu, so that the second one has something
    // to clear. Checking only a fresh menu would miss leftovers.
    fill(Preset());
    db.removePreset(db.getUserPresets().front());
    fill(Preset());
    // Not even a lone separator may remain, and the record count below shows that the records go
    // together with their entries.
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(menu.getRecordCount(), 0u);
}

}  // namespace
}  // namespace ZT::EFK::GUI::TEST
