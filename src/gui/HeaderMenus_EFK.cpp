/*
 * Supplies the popups behind the header's plug-in and preset buttons and carries out what the user
 * picks in them. The plug-in menu is built once and refreshed at each opening, while the preset
 * menu is filled anew from the database. openPopup records the form and the menu's number, the
 * popup's events are routed by those two values, and closePopup clears them, so a choice has to
 * arrive before the close. Plug-in entries act through their integer value, preset entries through
 * their path in the menu.
 */
#include "HeaderMenus_EFK.h"

#include <cstdio>
#include <filesystem>

#include "Component_EFK.h"
#include "External_UIA.h"
#include "Init_EFK.h"
#include "InterfaceBase_AB.h"
#include "MainFormBase_EFK.h"
#include "Manager_EFK.h"
#include "MenuEntry_TGK.h"
#include "PresetDatabase_EFK.h"
#include "PresetManager_EFK.h"
#include "Registry2Key_GP.h"
#include "ResourceManager_TGK.h"
#include "StandardMenuControl_TGK.h"
#include "SwitchControl_TGK.h"
#include "UsageDataTracking_EFK.h"

namespace ZT::EFK::GUI {

namespace {

using ZT::TGK::DETAIL::CheckboxMenuEntry;
using ZT::TGK::DETAIL::CommonMenuEntry;
using ZT::TGK::DETAIL::MenuEntry;

ZT::EFK::DB::PresetManager* presetManager(MainFormBase& form)
{
    return form.getManager().getPresetManager();
}

// Returns the fallback when the key cannot be opened or holds no readable value, so a missing
// preference leaves the caller's mode as it is.
bool readTouchScreenPreference(bool fallback)
{
    ZT::GP::Registry2::tKey key;
    key.createData();
    int value = 0;
    if (key.open(ZT::EFK::COMP::Component::kFrameworkPreferenceDomain,
                 ZT::GP::Registry2::tKey::eRead | ZT::GP::Registry2::tKey::eUser) &&
        key.getValueSint32(MainFormBase::kTouchScreenModeKey, value))
        return value != 0;
    return fallback;
}

// A key that cannot be opened drops the write without a report; the form still keeps the new mode.
void writeTouchScreenPreference(bool on)
{
    ZT::GP::Registry2::tKey key;
    key.createData();
    if (key.open(ZT::EFK::COMP::Component::kFrameworkPreferenceDomain,
                 ZT::GP::Registry2::tKey::eRead | ZT::GP::Registry2::tKey::eWrite | ZT::GP::Registry2::tKey::eCreate |
                     ZT::GP::Registry2::tKey::eUser))
        key.setValueBool(MainFormBase::kTouchScreenModeKey, on);
}

}  // namespace

HeaderMenus::HeaderMenus()
{
    // Both menus carry the same control ID, so an event's ID cannot tell them apart;
    // onControlEvent relies on m_iOpenMenu instead.
    m_pluginMenu.setID(ZT::TGK::PopupMenuControlBase::kControlID);
    m_presetMenu.setID(ZT::TGK::PopupMenuControlBase::kControlID);
    m_pluginMenu.addEventListener(this);
    m_presetMenu.addEventListener(this);
    fillPluginMenu();
}

HeaderMenus::~HeaderMenus()
{
    m_pluginMenu.removeEventListener(this);
    m_presetMenu.removeEventListener(this);
}

void HeaderMenus::fillPluginMenu()
{
    // The order of these calls is a contract, since refreshPluginMenu finds entries by position
    // and separators count too. Delete is 1, the copy entry 3, the touchscreen box 8 and the usage
    // submenu 10. An entry inserted above any of them shifts the positions below it, and the index
    // constants have to follow.
    const Path top;
    m_pluginMenu.addEntry(top, "Save as...", std::string(), int32_t(kSaveAs));
    m_pluginMenu.addEntry(top, "Delete", std::string(), int32_t(kDelete));
    m_pluginMenu.appendEntry(top, new ZT::TGK::DETAIL::SeparatorMenuEntry());
    m_pluginMenu.addEntry(top, "Copy A to B", std::string(), int32_t(kCopyAB));
    m_pluginMenu.appendEntry(top, new ZT::TGK::DETAIL::SeparatorMenuEntry());
    m_pluginMenu.addEntry(top, "Show User preset folder", std::string(), int32_t(kShowUserFolder));
    m_pluginMenu.addEntry(top, "Visit " + ZT::EFK::Lib::getProductName() + " on the web", std::string(),
                          int32_t(kVisitWeb));
    m_pluginMenu.appendEntry(top, new ZT::TGK::DETAIL::SeparatorMenuEntry());
    m_pluginMenu.addCheckboxEntry(top, "Touchscreen Mode", false, kTouchScreen);
    m_pluginMenu.appendEntry(top, new ZT::TGK::DETAIL::SeparatorMenuEntry());
    const Path usage = m_pluginMenu.addSubMenu(top, "Usage Data Tracking", -1);
    m_pluginMenu.addCheckboxEntry(usage, "Enabled", ZT::EFK::usage_data_tracking::isEnabled(), kUsageTracking);
    m_pluginMenu.addEntry(usage, "Read more...", std::string(), int32_t(kUsageReadMore));
}

void HeaderMenus::refreshPluginMenu(MainFormBase& form)
{
    ZT::EFK::DB::PresetManager* presets = presetManager(form);
    // Delete is offered only for a current preset that exists and is not a factory one; without a
    // preset manager it is disabled.
    if (MenuEntry* entry = m_pluginMenu.getMenuEntry({kDeleteIndex}))
        entry->m_bEnabled = presets != nullptr && !presets->getCurrentPreset().none && !presets->getCurrentPreset().factory;
    // Only the label follows the selected slot. The entry's value stays kCopyAB, so one handler
    // serves both directions.
    if (auto* entry = dynamic_cast<CommonMenuEntry*>(m_pluginMenu.getMenuEntry({kCopyIndex})))
        entry->m_text = presets != nullptr && presets->getSelectedSlot() == 1 ? "Copy B to A" : "Copy A to B";
    // The stored preference wins over the form's own mode, which is only the fallback. The form
    // then takes the result, so a change stored elsewhere is picked up at the next opening.
    const bool touch = readTouchScreenPreference(form.isTouchScreenMode());
    form.setTouchScreenMode(touch);
    if (auto* entry = dynamic_cast<CheckboxMenuEntry*>(m_pluginMenu.getMenuEntry({kTouchScreenIndex})))
        entry->m_bChecked = touch;
    // The path means top-level position 10, the usage submenu, then its first entry.
    if (auto* entry = dynamic_cast<CheckboxMenuEntry*>(m_pluginMenu.getMenuEntry({10, 0})))
        entry->m_bChecked = ZT::EFK::usage_data_tracking::isEnabled();
    form.setMouseCursorHiding(!touch);
}

void HeaderMenus::fillPresetMenu(MainFormBase& form)
{
    ZT::EFK::DB::PresetManager* presets = presetManager(form);
    // Stands for "no current preset" when the form has no preset manager.
    const ZT::EFK::DB::Preset none;
    m_presets.fill(m_presetMenu, ZT::EFK::DB::PresetDatabase::getDatabase(),
                   presets != nullptr ? presets->getCurrentPreset() : none, ZT::EFK::Lib::getSystemProductName(),
                   ZT::EFK::Lib::getProductName());
}

ZT::TGK::Control* HeaderMenus::openPopup(uint32_t menuId, MainFormBase& form)
{
    // Set before the popup is handed out, because onControlEvent ignores its events while the form
    // is null. An unknown menu number resets both values and yields no popup.
    m_pForm = &form;
    m_iOpenMenu = menuId;
    if (menuId == MainFormBase::kPluginMenuID) {
        refreshPluginMenu(form);
        return &m_pluginMenu;
    }
    if (menuId == MainFormBase::kPresetMenuID) {
        fillPresetMenu(form);
        return &m_presetMenu;
    }
    m_pForm = nullptr;
    m_iOpenMenu = 0;
    return nullptr;
}

void HeaderMenus::closePopup(uint32_t menuId, ZT::TGK::Control&)
{
    // Undoes the pressed look that styleLevel gave the plug-in button. A missing header form, or a
    // control that is not a switch, is skipped.
    if (menuId == MainFormBase::kPluginMenuID && m_pForm != nullptr)
        if (auto* button = dynamic_cast<ZT::TGK::SwitchControl*>(
                m_pForm->getHeaderForm() != nullptr ? m_pForm->getHeaderForm()->getControl(MainFormBase::kPluginMenuID)
                                                    : nullptr))
            button->setIndex(0);
    m_pForm = nullptr;
    m_iOpenMenu = 0;
}

// Runs when the popup reports a newly created level. The plug-in button is set to 1 here, not in
// openPopup, so it changes once a level actually exists.
void HeaderMenus::styleLevel(uint32_t menuId, ZT::TGK::Control* control)
{
    auto* level = dynamic_cast<ZT::TGK::DETAIL::StandardMenuControl*>(control);
    if (level == nullptr)
        return;
    level->setBackgroundDrawMode(ZT::TGK::DETAIL::PanelItem::eDrawMode(3));
    level->setBackgroundPictureID(kLevelBackgroundID);
    if (menuId == MainFormBase::kPluginMenuID && m_pForm != nullptr && m_pForm->getHeaderForm() != nullptr)
        if (auto* button =
                dynamic_cast<ZT::TGK::SwitchControl*>(m_pForm->getHeaderForm()->getControl(MainFormBase::kPluginMenuID)))
            button->setIndex(1);
    level->setVertScrollbarBGColor(kScrollBarColour);
    level->setVertScrollbarFGColor(kScrollBarColour);
    level->setHorzScrollbarBGColor(kScrollBarColour);
    level->setHorzScrollbarFGColor(kScrollBarColour);
    level->setPaneBordersAll(kPaneBorder);
    // The arrow picture is looked up in the header's resources; without a form or those resources
    // the level gets a null picture manager.
    ZT::TGK::ResourceManager* resources = m_pForm != nullptr ? m_pForm->getHeaderResourceManager() : nullptr;
    level->setSubMenuPictureID(kSubMenuArrowID, resources != nullptr ? resources->getPictureManager() : nullptr);
    level->m_arrowOffset = ZT::GP::Point(6, 5);
}

bool HeaderMenus::onControlEvent(uint32_t, uint32_t eventId, ZT::TGK::ControlEventData* data)
{
    // The cast fits only the popup's own events; other event numbers return before a field is
    // read. Each path answers false, even after a choice was carried out.
    auto* event = static_cast<ZT::TGK::PopupMenuControlBase::ControlDataEventData*>(data);
    if (m_pForm == nullptr || event == nullptr)
        return false;
    switch (eventId) {
        case ZT::TGK::PopupMenuControlBase::kLevelCreated:
            styleLevel(m_iOpenMenu, event->level);
            return false;
        case ZT::TGK::PopupMenuControlBase::kEntryChosen:
            if (event->path == nullptr)
                return false;
            if (m_iOpenMenu == MainFormBase::kPluginMenuID)
                onPluginMenuClicked(*m_pForm, *event->path);
            else if (m_iOpenMenu == MainFormBase::kPresetMenuID)
                onPresetMenuClicked(*m_pForm, *event->path);
            return false;
        default:
            return false;
    }
}

void HeaderMenus::onPluginMenuClicked(MainFormBase& form, const Path& path)
{
    MenuEntry* entry = m_pluginMenu.getMenuEntry(path);
    // Entries that carry no integer value end here, so the switch below never reads a value that
    // is not there.
    if (entry == nullptr || entry->getValueKind() != MenuEntry::eIntValue)
        return;
    switch (entry->getIntValue()) {
        case kSaveAs:
            form.requestSaveAs();
            break;
        case kSave:
            form.onSaveClicked();
            break;
        case kDelete:
            form.onDeleteClicked();
            break;
        case kCopyAB:
            form.onCopyABBAClicked();
            break;
        case kShowUserFolder: {
            std::filesystem::path folder;
            if (ZT::EFK::DB::PresetDatabase::getDatabase().getUserPresetFolder(folder, true)) {
                // u8string yields char8_t, which std::string does not accept directly, so the
                // bytes are copied over and the path stays UTF-8.
                const std::u8string text = folder.u8string();
                // One argument, without quotes: no shell stands between us and the opener.
                ZT::UIA::External::launchApplication(ZT::UIA::External::kDesktopOpener,
                                                     {std::string(text.begin(), text.end())});
            }
            break;
        }
        case kVisitWeb:
            form.visitInfoURL();
            break;
        case kTouchScreen: {
            // The new state is derived from the form, not from the check mark, and then goes to
            // the form, the preference, the box and the cursor setting.
            const bool touch = !form.isTouchScreenMode();
            form.setTouchScreenMode(touch);
            // Needed because refreshPluginMenu reads the preference at the next opening; an older
            // stored value would otherwise undo the toggle.
            writeTouchScreenPreference(touch);
            if (auto* box = dynamic_cast<CheckboxMenuEntry*>(entry))
                box->m_bChecked = touch;
            form.setMouseCursorHiding(!touch);
            break;
        }
        case kUsageTracking: {
            // Toggles the tracking module's own state, so a stale check mark cannot reverse the
            // user's choice.
            const bool enabled = !ZT::EFK::usage_data_tracking::isEnabled();
            ZT::EFK::usage_data_tracking::setEnabled(enabled);
            if (auto* box = dynamic_cast<CheckboxMenuEntry*>(entry))
                box->m_bChecked = enabled;
            break;
        }
        case kUsageReadMore:
            ZT::UIA::External::openURL(kUsageArticleURL);
            break;
        default:
            break;
    }
}

void HeaderMenus::onPresetMenuClicked(MainFormBase& form, const Path& path)
{
    MenuEntry* entry = m_presetMenu.getMenuEntry(path);
    // Only common entries can stand for a preset; other entry kinds and unknown paths return
    // before the host is told anything.
    if (entry == nullptr || entry->getMenuEntryType() != MenuEntry::eCommon)
        return;
    const ZT::EFK::DB::Preset* preset = PresetMenu::presetAt(m_presetMenu, path);
    ZT::EFK::DB::PresetManager* presets = presetManager(form);
    // A preset dropped by a rescan since the menu opened loads nothing.
    if (preset != nullptr && presets != nullptr &&
        PresetMenu::isListed(ZT::EFK::DB::PresetDatabase::getDatabase(), *preset) && presets->load(*preset))
        form.requestRefresh();
    // Both notifications go out for any common entry, even when nothing was loaded; only the
    // form's refresh depends on a successful load.
    form.getManager().getInterface().onProgramChange();
    form.getManager().getInterface().onProgramNameChange(-1);
}

}  // namespace ZT::EFK::GUI
