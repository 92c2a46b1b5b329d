#pragma once
// The header's preset menu: every factory and user preset of the database in sections and
// folder submenus, then the presets beside the current one. Rebuilt on every opening; each entry
// carries a copy of its preset record held here, so that a rescan of the database while the
// menu is open leaves no entry pointing at a freed record. Main thread only.
#include <deque>
#include <string>
#include <vector>

#include "EasyPopupMenuControl_TGK.h"
#include "Preset_EFK.h"

namespace ZT::EFK::DB {
class PresetDatabase;
class PresetManager;
}  // namespace ZT::EFK::DB

namespace ZT::EFK::GUI {

class PresetMenu {
public:
    using Path = ZT::TGK::PopupMenuControlBase::Path;

    static constexpr const char* kCurrentMark = "\xE2\x80\xA2 ";
    static constexpr const char* kOtherMark = "   ";

    // Clears the menu and fills it from the database, holding the database's mutex throughout.
    // The roots are the folder names below which preset folders become submenus: the system
    // product name for factory presets, the product name for user presets.
    void fill(ZT::TGK::EasyPopupMenuControl& menu, const ZT::EFK::DB::PresetDatabase& db,
              const ZT::EFK::DB::Preset& current, const std::string& factoryRoot, const std::string& userRoot);

    // The record behind the common entry at the path; null for anything else.
    static const ZT::EFK::DB::Preset* presetAt(const ZT::TGK::EasyPopupMenuControl& menu, const Path& path);

    // Whether the database still lists the preset; a preset gone since the menu was filled
    // loads nothing.
    static bool isListed(const ZT::EFK::DB::PresetDatabase& db, const ZT::EFK::DB::Preset& preset);

    size_t getRecordCount() const { return m_records.size(); }

private:
    struct FolderStack {
        std::vector<Path> paths;
        std::vector<std::string> names;
    };
    void addPresetMenuEntry(ZT::TGK::EasyPopupMenuControl& menu, const ZT::EFK::DB::Preset& preset,
                            const ZT::EFK::DB::Preset& current, const std::string& root, const Path& section,
                            FolderStack& stack);
    void* keep(const ZT::EFK::DB::Preset& preset);

    // Stable addresses for the entries' values; replaced on every fill.
    std::deque<ZT::EFK::DB::Preset> m_records;
};

}  // namespace ZT::EFK::GUI
