#pragma once
// "ButtonMenuControl2": a push button that owns a list-based popup and pops it up below itself
// (by default) when pressed. Press, drag and release on an entry chooses it; the chosen root
// entry can give the button its text. It relays the menu's choices (100001), created levels
// (100102) and destroyed levels (100103) to its own listeners. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "EasyPopupMenuControl_TGK.h"
#include "SwitchControl_TGK.h"

namespace ZT::TGK {

// 100101 before the menu pops up: the mouse event and the menu.
struct ButtonMenu2PopupEventData : ControlEventData {
    EasyPopupMenuControl* menu = nullptr;
};

class ButtonMenuControl2 : public SwitchControl, public ControlListener {
public:
    enum ePopupLocation : uint32_t { eTopLeft = 0, eBelow = 1, eClassDefault = 2 };
    enum : uint32_t { kEventPopup = 100101, kEventLevelCreated = 100102, kEventLevelDestroyed = 100103 };
    static constexpr uint32_t kRecordVersion = 2;
    static constexpr uint32_t kListRecordVersion = 1;

    ButtonMenuControl2();
    ~ButtonMenuControl2() override;

    static Control* createControl() { return new ButtonMenuControl2(); }
    static const char* getClassID() { return "ButtonMenuControl2"; }
    static void setDefaultPopupLocation(uint32_t location) { s_enPopupLocation = location; }
    static uint32_t getDefaultPopupLocation() { return s_enPopupLocation; }

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void onInit(Form* form) override;
    void onDestroy() override;
    void onFormChanged() override;
    // Any version; the flag from version 2; the menu's control record and its root entries
    // (list version 0 or 1). Reading stops at the first short read and reports false.
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;
    bool getEmulateMouseUpOnLostMouseCapture() const override { return false; }
    bool onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data) override;

    DETAIL::MenuEntry* getEntry(int index) const;
    void setSelectedEntry(int index);
    // Inserts at position, or appends when position is not below the root entry count.
    void addCheckboxEntry(const std::string& text, bool checked, uint32_t position, int32_t value);

    EasyPopupMenuControl& getMenu() { return *m_pMenu; }
    uint32_t getPopupLocation() const { return m_ePopupLocation; }
    void setPopupLocation(uint32_t location) { m_ePopupLocation = location; }
    GP::Point getPopupOffset() const { return m_popupOffset; }
    void setPopupOffset(const GP::Point& offset) { m_popupOffset = offset; }
    bool getShowSelectedText() const { return m_bShowSelectedText; }
    void setShowSelectedText(bool show) { m_bShowSelectedText = show; }
    const std::list<int>& getLastChosenPath() const { return m_lastChosenPath; }

private:
    static inline uint32_t s_enPopupLocation = eBelow;

    void popupMenu(UIA::MouseButtonEventData* mouse);
    void handCaptureToMenu();
    void closeMenu();
    void setButtonValue(uint32_t value);

    uint32_t m_ePopupLocation = eClassDefault;
    GP::Point m_popupOffset;
    bool m_bListening = false;
    bool m_bShowSelectedText = false;
    std::unique_ptr<EasyPopupMenuControl> m_pMenu;
    std::list<int> m_lastChosenPath;
    int32_t m_iNestingDepth = 0;
};

}  // namespace ZT::TGK
