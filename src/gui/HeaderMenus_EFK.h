#pragma once
// The contents of the main form's header menus: the plug-in menu (editor commands and
// settings, refreshed on every opening) and the preset menu (rebuilt from the preset database on
// every opening). Styles each level as it opens and carries out the chosen entry. Main thread
// only. The popups borrow the resources of the form they open on: take the menus off the
// form (setHeaderMenuSource(nullptr)) and destroy them before the form.
#include <cstdint>
#include <string>

#include "EasyPopupMenuControl_TGK.h"
#include "HeaderMenuSource_EFK.h"
#include "PresetMenu_EFK.h"

namespace ZT::EFK::GUI {

class HeaderMenus : public HeaderMenuSource, public ZT::TGK::ControlListener {
public:
    using Path = ZT::TGK::PopupMenuControlBase::Path;

    // Plug-in menu ids.
    enum : int32_t {
        kSaveAs = 1,
        kSave = 2,
        kDelete = 3,
        kCopyAB = 4,
        kShowUserFolder = 5,
        kVisitWeb = 7,
        kTouchScreen = 8,
        kUsageTracking = 9,
        kUsageReadMore = 10,
    };
    // Top-level indices of the plug-in menu's refreshed entries.
    static constexpr int kDeleteIndex = 1;
    static constexpr int kCopyIndex = 3;
    static constexpr int kTouchScreenIndex = 8;

    static constexpr uint32_t kLevelBackgroundID = 17413;
    static constexpr uint32_t kSubMenuArrowID = 17420;
    static constexpr uint32_t kScrollBarColour = 0xFF404040;
    static constexpr int kPaneBorder = 10;
    static constexpr const char* kUsageArticleURL = "https://www.velmoraaudioworks.com/support/usage-data";

    HeaderMenus();
    HeaderMenus(const HeaderMenus&) = delete;
    HeaderMenus& operator=(const HeaderMenus&) = delete;
    ~HeaderMenus() override;

    ZT::TGK::Control* openPopup(uint32_t menuId, MainFormBase& form) override;
    void closePopup(uint32_t menuId, ZT::TGK::Control& popup) override;
    bool onControlEvent(uint32_t controlId, uint32_t eventId, ZT::TGK::ControlEventData* data) override;

    // Carry out the entry at the path, as a choice from the open menu does.
    void onPluginMenuClicked(MainFormBase& form, const Path& path);
    void onPresetMenuClicked(MainFormBase& form, const Path& path);

    ZT::TGK::EasyPopupMenuControl& getPluginMenu() { return m_pluginMenu; }
    ZT::TGK::EasyPopupMenuControl& getPresetMenu() { return m_presetMenu; }

private:
    void fillPluginMenu();
    void refreshPluginMenu(MainFormBase& form);
    void fillPresetMenu(MainFormBase& form);
    void styleLevel(uint32_t menuId, ZT::TGK::Control* level);

    ZT::TGK::EasyPopupMenuControl m_pluginMenu;
    ZT::TGK::EasyPopupMenuControl m_presetMenu;
    PresetMenu m_presets;
    MainFormBase* m_pForm = nullptr;
    uint32_t m_iOpenMenu = 0;
};

}  // namespace ZT::EFK::GUI
