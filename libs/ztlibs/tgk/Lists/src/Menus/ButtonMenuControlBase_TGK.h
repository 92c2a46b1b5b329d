#pragma once
// A push button that owns a menu and pops it up when pressed; it listens to its own menu,
// takes the chosen index as its value and can show the chosen entry's text. The gesture from
// the press to the menu closing is one edit (100004 ... 100005). Main thread only.
#include <cstdint>
#include <memory>

#include "PopupMenu_TGK.h"
#include "SwitchControl_TGK.h"

namespace ZT::TGK {

// 100101 before the menu pops up: the mouse event and the menu.
struct ButtonMenuPopupEventData : ControlEventData {
    PopupMenu* menu = nullptr;
};

// 100001 after a choice: the switch's value notice, with the menu's own notice.
struct ButtonMenuValueEventData : SwitchValueEventData {
    const PopupMenuEventData* menuData = nullptr;
};

template <class Menu>
class ButtonMenuControlBase;

template <>
class ButtonMenuControlBase<PopupMenu> : public SwitchControl, public ControlListener {
public:
    enum ePopupLocation : uint32_t { eTopLeft = 0, eBelow = 1, eClassDefault = 2 };
    static constexpr uint32_t kRecordVersion = 2;
    // The location of buttons that ask for the class default; no setter.
    static inline uint32_t s_enPopupLocation = eTopLeft;

    ButtonMenuControlBase();
    ~ButtonMenuControlBase() override;

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void onInit(Form* form) override;
    void onDestroy() override;
    void onFormChanged() override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;
    bool getEmulateMouseUpOnLostMouseCapture() const override { return false; }
    bool onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data) override;

    static Control* createControl();

    PopupMenu& getMenu() { return *m_pMenu; }
    uint32_t getPopupLocation() const { return m_ePopupLocation; }
    void setPopupLocation(uint32_t location) { m_ePopupLocation = location; }
    bool getShowSelectedText() const { return m_bShowSelectedText; }
    void setShowSelectedText(bool show) { m_bShowSelectedText = show; }

private:
    bool isPopupEvent(const UIA::MouseButtonEventData& mouse) const;
    void popupMenu(uint32_t id, UIA::MouseButtonEventData* mouse);
    void closeMenu();
    // The selected entry of the selected menu gives the button its text.
    void showSelectedText();
    void endPress();

    std::unique_ptr<PopupMenu> m_pMenu;
    uint32_t m_ePopupLocation = eClassDefault;
    bool m_bShowSelectedText = true;
    int32_t m_iNestingDepth = 0;
    bool m_bListening = false;
};

}  // namespace ZT::TGK
