#pragma once
// The top form of every effect editor: a header strip (preset name, previous and next, the
// preset and plug-in button menus, A/B and about) over the product's view, an inline name entry
// for saving a preset under a new name, the touch-screen preference and the controller-integration
// view without the header. The plug-in menu's entries are made once and refreshed whenever it
// opens; the preset menu is rebuilt from the preset database whenever it opens. Main thread only.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "Control_TGK.h"
#include "Message_GP.h"
#include "ParameterLinkForm_AB.h"
#include "PopupMenuControlBase_TGK.h"
#include "Preset_EFK.h"
#include "PresetMenu_EFK.h"
#include "ResourceManager_TGK.h"
#include "ResourceRef_TGK.h"

namespace ZT::TGK {
class ButtonMenuControl2;
class EasyPopupMenuControl;
class Font;
class FontManager;
class LabelControl;
class SwitchControl;
}  // namespace ZT::TGK
namespace ZT::UIA {
class WindowBase;
}
namespace ZT::AB {
class InterfaceBase;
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

class MainFormBase : public ZT::AB::ParameterLinkForm, public ZT::TGK::ControlListener {
public:
    using FontRef = ZT::TGK::DETAIL::ResourceRef<ZT::TGK::Font, ZT::TGK::FontManager>;
    using MenuEventData = ZT::TGK::PopupMenuControlBase::ControlDataEventData;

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

    // Plug-in menu entry ids.
    enum : int32_t {
        kMenuSaveAs = 1,
        kMenuSave = 2,
        kMenuDelete = 3,
        kMenuCopyAB = 4,
        kMenuShowUserFolder = 5,
        kMenuVisitWeb = 7,
        kMenuTouchScreen = 8,
        kMenuUsageTracking = 9,
        kMenuUsageReadMore = 10,
    };
    // Top-level indices of the plug-in menu's entries refreshed on opening.
    static constexpr int kDeleteIndex = 1;
    static constexpr int kCopyIndex = 3;
    static constexpr int kTouchScreenIndex = 8;
    static constexpr int kUsageIndex = 10;
    // Look of every menu level.
    static constexpr uint32_t kLevelBackgroundID = 17413;
    static constexpr uint32_t kSubMenuArrowID = 17420;
    static constexpr uint32_t kScrollBarColour = 0xFF404040;
    static constexpr int kPaneBorder = 10;

    static constexpr const char* kTouchScreenModeKey = "TouchScreenMode";
    static constexpr const char* kUsageArticleURL = "https://www.velmoraaudioworks.com/support/usage-data";

    // A question (or a notice) for the user; a null title stands for the application name.
    struct Question {
        std::string text;
        ZT::GP::Message::eType type = ZT::GP::Message::eOk;
        ZT::GP::Message::eButton defaultButton = ZT::GP::Message::eButtonNone;
        ZT::GP::Message::eIcon icon = ZT::GP::Message::eIconInformation;
        const char* title = nullptr;
    };
    using Answer = std::function<void(ZT::GP::Message::eButton)>;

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
    // True while a box modal to the editor is open: the form takes no presses then, and each
    // press calls onBlockedPress (which brings the box forward).
    virtual bool isInputBlocked() const { return false; }
    virtual void onBlockedPress() {}
    // Asks the user and calls onAnswer with the button that closed the box, when it closes. Here
    // the message box answers at once (a process-wide message handler, or the platform's box,
    // which answers the button that changes nothing); an editor asks in a box of its own and
    // drops onAnswer when it closes first.
    virtual void ask(const Question& question, Answer onAnswer);
    virtual void onLoadClicked();
    virtual void onSaveClicked();
    virtual void onSaveAsClicked();
    virtual void onPrevPresetClicked();
    virtual void onNextPresetClicked();
    virtual void onSelectAClicked();
    virtual void onSelectBClicked();
    virtual void onCopyABBAClicked();
    virtual void onDeleteClicked();
    // An entry chosen in the header's menus, addressed by the event's path.
    virtual void onPluginMenuClicked(const MenuEventData& event);
    virtual void onPresetMenuClicked(const MenuEventData& event);

    void initHeader();
    void initComponentView();
    // The plug-in menu's entries, made once; refreshed on every opening.
    void fillPluginMenu();
    // The preset menu, rebuilt from the preset database on every opening.
    void fillPresetMenu();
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

    // Requests honoured on the next update: the name entry, the preset name redrawn.
    void requestSaveAs() { m_bSaveAsRequest = true; }
    void requestRefresh() { m_bRefresh = true; }

    ZT::EFK::COMP::Manager& getManager() const { return m_manager; }
    ZT::TGK::ResourceManager* getHeaderResourceManager() const { return m_pHeaderResources.get(); }
    ZT::TGK::Form* getHeaderForm() const { return m_pHeaderForm; }
    ZT::TGK::Form* getSaveAsForm() const { return m_pSaveAsForm; }
    ComponentContainerControl* getHeaderContainer() const { return m_pHeaderContainer; }
    ComponentContainerControl* getSaveAsContainer() const { return m_pSaveAsContainer; }
    ComponentContainerControl* getViewContainer() const { return m_pViewContainer; }
    ZT::TGK::LabelControl* getPresetNameLabel() const { return m_pPresetNameLabel; }
    ZT::TGK::SwitchControl* getABSwitch() const { return m_pABSwitch; }
    ZT::TGK::ButtonMenuControl2* getPluginMenu() const { return m_pPluginMenu; }
    ZT::TGK::ButtonMenuControl2* getPresetMenu() const { return m_pPresetMenu; }
    // The header menu whose popup is open, or null.
    ZT::TGK::EasyPopupMenuControl* getOpenPopup() const;
    bool isTouchScreenMode() const { return m_bTouchScreenMode; }
    bool isSaveAsVisible() const;
    std::string getNameEditText() const;
    void setNameEditText(const std::string& text);
    // Input whose work on the preset state waits for the instance's state lock.
    size_t getKeptPresetWorkCount() const { return m_keptPresetWork.size(); }

protected:
    ZT::EFK::DB::PresetManager* getPresetManager() const;
    // The preset state input works on is the instance's: a host call on another thread (a program,
    // a chunk) may be changing it. The work runs under the instance's state lock, only tried: the
    // UI thread holds the shared event loop and never waits for a host call. While the lock is
    // busy the work is kept and runs, in input order, on the next update that has the lock.
    void changePresets(std::function<void()> work);
    void notifyProgramChanged() const;
    void layoutHeader();

private:
    // A notice; `then` runs once it is closed.
    void inform(const std::string& text, std::function<void()> then = {});
    // The name entry takes the keyboard again with its whole text selected.
    void resumeNameEntry();
    // Writes the preset under the name (its file is `path` in `folder`); on failure the entry
    // stays open and the reason is shown.
    void savePresetAs(const std::string& name, const std::filesystem::path& path, const std::filesystem::path& folder,
                      bool acceptable);
    // The folder a new preset goes to; empty when none can be had, with `problem` saying why.
    std::filesystem::path saveAsFolder(std::string& problem) const;
    void refreshPluginMenu();
    void styleMenuLevel(uint32_t menuId, ZT::TGK::Control* level);
    void listenTo(ZT::TGK::Form* form, uint32_t controlId);
    void runKeptPresetWork();
    // The save-as entry's OK, the preset state held.
    void saveAsNamed(const std::string& name);
    void runPresetWork(const std::function<void()>& work);

    ZT::EFK::COMP::Manager& m_manager;
    ZT::EFK::COMP::Component* m_pComponent;
    ComponentContainerControl* m_pHeaderContainer = nullptr;
    ZT::TGK::Form* m_pHeaderForm = nullptr;
    std::unique_ptr<ZT::TGK::ResourceManager> m_pHeaderResources;
    ComponentContainerControl* m_pSaveAsContainer = nullptr;
    ZT::TGK::Form* m_pSaveAsForm = nullptr;
    ZT::TGK::Control* m_pNameEdit = nullptr;
    ComponentContainerControl* m_pViewContainer = nullptr;
    ZT::TGK::ButtonMenuControl2* m_pPluginMenu = nullptr;
    ZT::TGK::ButtonMenuControl2* m_pPresetMenu = nullptr;
    PresetMenu m_presets;
    ZT::TGK::LabelControl* m_pPresetNameLabel = nullptr;
    ZT::TGK::SwitchControl* m_pABSwitch = nullptr;
    ZT::TGK::Control* m_pNextButton = nullptr;
    ZT::TGK::Control* m_pPrevButton = nullptr;
    ZT::TGK::Control* m_pAboutButton = nullptr;
    std::list<FontRef*> m_fontRefs;
    bool m_bRefresh = false;
    bool m_bMarkShown = false;  // the label shows the modified mark
    bool m_bSaveAsRequest = false;
    bool m_bTouchScreenMode = false;
    // The interface whose state lock the preset work takes.
    ZT::AB::InterfaceBase* m_pStateInterface;
    std::deque<std::function<void()>> m_keptPresetWork;
    bool m_bInPresetWork = false;  // a work item runs, the lock held
    // What the header's menus show of the preset state when the lock is busy as they open: as the
    // last update saw it.
    ZT::EFK::DB::Preset m_shownPreset;
    uint32_t m_iShownSlot = 0;
};

}  // namespace ZT::EFK::GUI
