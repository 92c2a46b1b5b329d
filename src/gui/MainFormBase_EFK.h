#pragma once
// The top form of every effect editor: a header strip (preset name, previous and next, the
// preset and plug-in menus, A/B and about) over the product's view, an inline name entry for
// saving a preset under a new name, the touch-screen preference and the controller-integration
// view without the header. Main thread only.
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>

#include "Control_TGK.h"
#include "ParameterLinkForm_AB.h"
#include "ResourceManager_TGK.h"
#include "ResourceRef_TGK.h"

namespace ZT::TGK {
class Font;
class FontManager;
class LabelControl;
class SwitchControl;
}  // namespace ZT::TGK
namespace ZT::UIA {
class WindowBase;
}
namespace ZT::EFK::COMP {
class Component;
class Manager;
}  // namespace ZT::EFK::COMP
namespace ZT::EFK::DB {
class PresetManager;
}

namespace ZT::EFK::GUI {

class ComponentContainerControl;
class HeaderMenuSource;

class MainFormBase : public ZT::AB::ParameterLinkForm, public ZT::TGK::ControlListener {
public:
    using FontRef = ZT::TGK::DETAIL::ResourceRef<ZT::TGK::Font, ZT::TGK::FontManager>;

    static constexpr uint32_t kFormID = 17300;
    static constexpr uint32_t kHeaderContainerID = 17301;
    static constexpr uint32_t kViewContainerID = 17302;
    static constexpr uint32_t kSaveAsContainerID = 17303;
    static constexpr uint32_t kHeaderFormID = 17400;
    static constexpr uint32_t kSaveAsFormID = 17401;
    static constexpr uint32_t kHeaderFontID = 17403;
    static constexpr uint32_t kHeaderGreyFontID = 17405;
    // Header controls.
    static constexpr uint32_t kPresetMenuID = 1;
    static constexpr uint32_t kAboutID = 4;
    static constexpr uint32_t kNextID = 6;
    static constexpr uint32_t kPrevID = 7;
    static constexpr uint32_t kPresetNameID = 8;
    static constexpr uint32_t kABSwitchID = 10;
    static constexpr uint32_t kPluginMenuID = 13;
    // Save-as controls.
    static constexpr uint32_t kNameEditID = 1001;
    static constexpr uint32_t kCancelID = 1002;
    static constexpr uint32_t kOkID = 1003;

    static constexpr const char* kTouchScreenModeKey = "TouchScreenMode";

    explicit MainFormBase(ZT::EFK::COMP::Manager& manager);
    MainFormBase(const MainFormBase&) = delete;
    MainFormBase& operator=(const MainFormBase&) = delete;
    ~MainFormBase() override;

    void init() override;
    bool onMouseEvent(uint32_t id, ZT::UIA::MouseEventData* data) override;

    void update() override;
    bool onControlEvent(uint32_t controlId, uint32_t eventId, ZT::TGK::ControlEventData* data) override;
    virtual void closePopupMenus();
    virtual void visitInfoURL() const {}
    virtual void setMouseCursorHiding(bool) {}
    virtual void onAboutClicked() {}
    virtual void onLoadClicked();
    virtual void onSaveClicked();
    virtual void onSaveAsClicked();
    virtual void onPrevPresetClicked();
    virtual void onNextPresetClicked();
    virtual void onSelectAClicked();
    virtual void onSelectBClicked();
    virtual void onCopyABBAClicked();
    virtual void onDeleteClicked();
    // The header's menus: the popup comes from the menu source (none: nothing opens).
    virtual void onPluginMenuClicked();
    virtual void onPresetMenuClicked();

    void initHeader();
    void initComponentView();
    ComponentContainerControl* createContainerAndEmbedForm(uint32_t id, ZT::TGK::Form* form);
    void hideSaveNewPresetControl();
    void onSaveAsFinshed();
    // Shows the text in the preset name label, cut with "..." to the label's width.
    void updatePresetNameLabel(const std::string& text);
    void setHVXViewVisible(bool visible);
    void initOstraFont(uint32_t fontId, int height, uint32_t textColour, uint32_t selectedTextColour,
                       uint32_t selectionBackground);
    // A preset file chosen in a file dialog; false when the user cancelled or no folder could be
    // had.
    static bool askUserForPath(std::string& path, const std::string& initialPath, ZT::UIA::WindowBase* parent,
                               uint32_t accessMode);

    // Requests from the plug-in menu, honoured on the next update.
    void requestSaveAs() { m_bSaveAsRequest = true; }
    void requestRefresh() { m_bRefresh = true; }
    void setHeaderMenuSource(HeaderMenuSource* source) { m_pMenuSource = source; }
    void setTouchScreenMode(bool on) { m_bTouchScreenMode = on; }

    ZT::EFK::COMP::Manager& getManager() const { return m_manager; }
    ZT::TGK::ResourceManager* getHeaderResourceManager() const { return m_pHeaderResources.get(); }
    ZT::TGK::Form* getHeaderForm() const { return m_pHeaderForm; }
    ZT::TGK::Form* getSaveAsForm() const { return m_pSaveAsForm; }
    ComponentContainerControl* getHeaderContainer() const { return m_pHeaderContainer; }
    ComponentContainerControl* getSaveAsContainer() const { return m_pSaveAsContainer; }
    ComponentContainerControl* getViewContainer() const { return m_pViewContainer; }
    ZT::TGK::LabelControl* getPresetNameLabel() const { return m_pPresetNameLabel; }
    ZT::TGK::SwitchControl* getABSwitch() const { return m_pABSwitch; }
    ZT::TGK::Control* getOpenPopup() const { return m_pOpenPopup; }
    bool isTouchScreenMode() const { return m_bTouchScreenMode; }
    bool isSaveAsVisible() const;
    std::string getNameEditText() const;
    void setNameEditText(const std::string& text);

protected:
    ZT::EFK::DB::PresetManager* getPresetManager() const;
    void notifyProgramChanged() const;
    void layoutHeader();

private:
    // The folder a new preset goes to; empty when none can be had.
    std::filesystem::path saveAsFolder() const;
    void openHeaderMenu(uint32_t menuId);
    void listenTo(ZT::TGK::Form* form, uint32_t controlId);

    ZT::EFK::COMP::Manager& m_manager;
    ZT::EFK::COMP::Component* m_pComponent;
    ComponentContainerControl* m_pHeaderContainer = nullptr;
    ZT::TGK::Form* m_pHeaderForm = nullptr;
    std::unique_ptr<ZT::TGK::ResourceManager> m_pHeaderResources;
    ComponentContainerControl* m_pSaveAsContainer = nullptr;
    ZT::TGK::Form* m_pSaveAsForm = nullptr;
    ZT::TGK::Control* m_pNameEdit = nullptr;
    ComponentContainerControl* m_pViewContainer = nullptr;
    ZT::TGK::Control* m_pPluginMenu = nullptr;
    ZT::TGK::Control* m_pPresetMenu = nullptr;
    ZT::TGK::LabelControl* m_pPresetNameLabel = nullptr;
    ZT::TGK::SwitchControl* m_pABSwitch = nullptr;
    ZT::TGK::Control* m_pNextButton = nullptr;
    ZT::TGK::Control* m_pPrevButton = nullptr;
    ZT::TGK::Control* m_pAboutButton = nullptr;
    std::list<FontRef*> m_fontRefs;
    bool m_bRefresh = false;
    bool m_bSaveAsRequest = false;
    bool m_bTouchScreenMode = false;
    HeaderMenuSource* m_pMenuSource = nullptr;
    ZT::TGK::Control* m_pOpenPopup = nullptr;
    uint32_t m_iOpenMenu = 0;
};

}  // namespace ZT::EFK::GUI
