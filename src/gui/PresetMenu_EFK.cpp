/*
 * Builds the preset menu from the database's factory and user lists, with submenus that mirror the
 * folders below each root, then a flat list of the presets that share the current preset's folder.
 * Each preset entry carries a pointer to a copy kept in m_records, and presetAt turns a chosen
 * path back into that copy, so the pointer is good only until the next fill. isListed tells
 * whether a preset is in the database now, which may have changed since the menu was filled.
 */
#include "PresetMenu_EFK.h"

#include <algorithm>
#include <mutex>

#include "MenuEntry_TGK.h"
#include "PresetDatabase_EFK.h"

namespace ZT::EFK::GUI {

namespace fs = std::filesystem;
using ZT::EFK::DB::Preset;

namespace {

std::string marked(bool current, const std::string& name)
{
    return std::string(current ? PresetMenu::kCurrentMark : PresetMenu::kOtherMark) + name + PresetMenu::kOtherMark;
}

bool isCurrent(const Preset& preset, const Preset& current)
{
    return !current.none && preset == current;
}

std::string utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// True when the folder holds the file, at any depth.
bool contains(const fs::path& folder, const fs::path& file)
{
    // Compares whole path elements, so a/b holds a/b/c but neither a/bc/c nor a/b itself; the
    // final test demands something left after the folder.
    auto f = folder.begin();
    auto p = file.begin();
    for (; f != folder.end(); ++f, ++p)
        if (p == file.end() || *p != *f)
            return false;
    return p != file.end();
}

}  // namespace

void* PresetMenu::keep(const Preset& preset)
{
    // The menu entry holds this address, so a record must stay where it is while more are added.
    m_records.push_back(preset);
    return &m_records.back();
}

void PresetMenu::fill(ZT::TGK::EasyPopupMenuControl& menu, const ZT::EFK::DB::PresetDatabase& db,
                      const Preset& current, const std::string& factoryRoot, const std::string& userRoot)
{
    menu.clear();
    // Emptied after the menu, whose entries point into the records.
    m_records.clear();
    std::lock_guard<std::recursive_mutex> lock(db.getMutex());
    const bool factory = !current.none && current.factory;
    const std::vector<Preset>& factoryList = db.getFactoryPresets();
    const std::vector<Preset>& userList = db.getUserPresets();

    if (!factoryList.empty()) {
        Path section;
        if (ZT::EFK::DB::PresetDatabase::s_bFoundFactoryPresetsInRoot)
            section = menu.addSubMenu(Path(), marked(factory, "Factory"), 0);
        // With no section made, the path stays empty and the factory folders go to the menu's top
        // level.
        FolderStack stack;
        for (const Preset& preset : factoryList)
            if (!preset.name.empty())
                addPresetMenuEntry(menu, preset, current, factoryRoot, section, stack);
    }
    if (!userList.empty()) {
        const Path section = menu.addSubMenu(Path(), marked(!factory, "User"), 0);
        FolderStack stack;
        for (const Preset& preset : userList)
            if (!preset.name.empty())
                addPresetMenuEntry(menu, preset, current, userRoot, section, stack);
    }

    const std::vector<Preset>& quick = factory && !factoryList.empty() ? factoryList : userList;
    if (quick.empty())
        return;
    menu.appendEntry(Path(), new ZT::TGK::DETAIL::SeparatorMenuEntry());
    // Presets in subfolders of this folder are not repeated here, as the parent must match
    // exactly.
    const fs::path folder = current.path.parent_path();
    for (const Preset& preset : quick)
        if (!preset.name.empty() && preset.path.parent_path() == folder)
            menu.addEntry(Path(), marked(isCurrent(preset, current), preset.name), std::string(), keep(preset));
}

// Elements up to and including the one named root are skipped; the rest are matched against the
// stack left by the preceding preset. With A and B on the stack, a preset in root/A/C keeps A,
// drops B and opens C under A. Only folders on the stack are reused, so a list that returns to a
// folder after leaving it calls addSubMenu for it again.
void PresetMenu::addPresetMenuEntry(ZT::TGK::EasyPopupMenuControl& menu, const Preset& preset, const Preset& current,
                                    const std::string& root, const Path& section, FolderStack& stack)
{
    const fs::path parent = preset.path.parent_path();
    fs::path walked;
    bool rootSeen = false;
    size_t depth = 0;
    for (const fs::path& element : parent) {
        walked /= element;
        if (!rootSeen) {
            rootSeen = utf8(element) == root;
            continue;
        }
        ++depth;
        const std::string name = utf8(element);
        if (stack.names.size() >= depth && stack.names[depth - 1] != name) {
            stack.names.resize(depth - 1);
            stack.paths.resize(depth - 1);
        }
        if (stack.names.size() < depth) {
            // The folder is marked when the current preset lies anywhere inside it.
            const bool holdsCurrent = !current.none && contains(walked, current.path);
            const Path& under = stack.paths.empty() ? section : stack.paths.back();
            stack.paths.push_back(menu.addSubMenu(under, marked(holdsCurrent, name), 0));
            stack.names.push_back(name);
        }
    }
    if (!rootSeen)
        depth = 0;
    // Drops deeper folders left by the preceding preset: after root/A/B, a preset in root/A leaves
    // just A.
    stack.names.resize(std::min(stack.names.size(), depth));
    stack.paths.resize(std::min(stack.paths.size(), depth));
    const Path& under = stack.paths.empty() ? section : stack.paths.back();
    menu.addEntry(under, marked(isCurrent(preset, current), preset.name), std::string(), keep(preset));
}

const Preset* PresetMenu::presetAt(const ZT::TGK::EasyPopupMenuControl& menu, const Path& path)
{
    const ZT::TGK::DETAIL::MenuEntry* entry = menu.getMenuEntry(path);
    if (entry == nullptr || entry->getMenuEntryType() != ZT::TGK::DETAIL::MenuEntry::eCommon ||
        entry->getValueKind() != ZT::TGK::DETAIL::MenuEntry::ePointerValue)
        return nullptr;
    // The cast relies on the menu having been filled by fill, whose pointer values come from keep.
    return static_cast<const Preset*>(entry->getPointerValue());
}

bool PresetMenu::isListed(const ZT::EFK::DB::PresetDatabase& db, const Preset& preset)
{
    std::lock_guard<std::recursive_mutex> lock(db.getMutex());
    const std::vector<Preset>& list = preset.factory ? db.getFactoryPresets() : db.getUserPresets();
    return std::find(list.begin(), list.end(), preset) != list.end();
}

}  // namespace ZT::EFK::GUI
