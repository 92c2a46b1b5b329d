#pragma once
// The toolkit's button: push, toggle, auto-repeat and link buttons. Shows one frame of a picture
// strip chosen from the value and the look (normal, pressed, hovered, disabled), with an optional
// text on top, and reports presses to its listeners in one of six button modes. Main thread only.
#include <cstdint>
#include <string>

#include "Control_TGK.h"
#include "TextPanelItem_TGK.h"

namespace ZT::TGK {

// A value notice: the event that caused it, its data and the switch's value.
struct SwitchValueEventData : ControlEventData {
    uint32_t value = 0;
};

class SwitchControl : public Control {
public:
    static constexpr uint32_t kRecordVersion = 11;
    enum eButtonMode : uint32_t {
        ePush = 0,
        ePushAndRelease = 1,
        eAutoRepeat = 2,
        eImmediate = 3,
        eReleaseInside = 4,
        eLink = 5,
    };

    SwitchControl();

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    bool isTransparent() const override;
    void setEnable(bool enable) override;
    void setVisible(bool visible) override;
    void onInit(Form* form) override;
    void onDestroy() override;
    using Control::onDraw;
    void onDraw(UIA::Picture& picture) override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;
    virtual bool getEmulateMouseUpOnLostMouseCapture() const { return true; }

    // Store the value and repaint when it changed; no notice.
    void setValue(uint32_t value);
    void setIndex(uint32_t index) { setValue(index); }
    uint32_t getValue() const { return m_iValue; }
    void setFontID(uint32_t id);
    uint32_t getFontID() const { return m_panel.getFontRef().getID(); }
    uint32_t getPictureID() const { return m_panel.getPictureRef().getID(); }
    UIA::Picture* getPicture() const { return m_panel.getPicture(); }
    // Sizes the control to the strip and derives the frames per group.
    void initPanel();
    // Ends an accepted press (release, lost capture or emulated); false when none was active.
    bool doReleaseMouseCapture(uint32_t event, UIA::EventData* data);
    // The strip frame drawn for the current value and look.
    uint32_t chooseFrame() const;

    DETAIL::TextPanelItem& getPanel() { return m_panel; }
    uint32_t getFramesPerGroup() const { return m_iFramesPerGroup; }
    bool isPressActive() const { return m_bPressActive; }
    int32_t getPressedCount() const { return m_iPressedCount; }
    int32_t getHoverCount() const { return m_iHoverCount; }

    void setHoverLook(bool on) { m_bHoverLook = on; }
    void setPressedLook(bool on) { m_bPressedLook = on; }
    void setDisabledFrame(bool on) { m_bDisabledFrame = on; }
    void setToggle(bool on) { m_bToggle = on; }
    void setLeftButtonOnly(bool on) { m_bLeftButtonOnly = on; }
    bool getLeftButtonOnly() const { return m_bLeftButtonOnly; }
    bool getToggle() const { return m_bToggle; }
    void setDoubleClickAsPress(bool on) { m_bDoubleClickAsPress = on; }
    void setNotificationsSuppressed(bool on) { m_bNotificationsSuppressed = on; }
    void setLink(const std::string& link) { m_link = link; }
    const std::string& getLink() const { return m_link; }
    void setButtonMode(uint32_t mode) { m_iButtonMode = mode; }
    uint32_t getButtonMode() const { return m_iButtonMode; }
    void setInitialDelay(uint32_t delay) { m_iInitialDelay = delay; }
    void setRepeatInterval(uint32_t interval) { m_iRepeatInterval = interval; }
    void setPressedTextOffset(int32_t x, int32_t y)
    {
        m_iPressedTextOffsetX = x;
        m_iPressedTextOffsetY = y;
    }

    static Control* createControl() { return new SwitchControl(); }
    static const char* getClassID() { return "Switch"; }

protected:
    // For owners that end a press themselves (a menu taking over the gesture).
    void lowerPressedCount()
    {
        if (m_iPressedCount > 0)
            --m_iPressedCount;
    }

private:
    bool onMouseButton(UIA::MouseButtonEventData* mouse);
    bool notifyValue(uint32_t event, UIA::EventData* data);
    void resetPress();
    void applyPictureID(uint32_t id);
    void openLink();

    DETAIL::TextPanelItem m_panel;
    bool m_bHoverLook = false;
    bool m_bPressedLook = false;
    bool m_bDisabledFrame = false;
    bool m_bToggle = true;
    bool m_bLeftButtonOnly = true;
    bool m_bDoubleClickAsPress = true;
    bool m_bNotificationsSuppressed = false;
    std::string m_link;
    uint32_t m_iButtonMode = ePush;
    uint32_t m_iInitialDelay = 1;
    uint32_t m_iRepeatInterval = 0;
    int32_t m_iPressedTextOffsetX = 1;
    int32_t m_iPressedTextOffsetY = 1;
    uint32_t m_iValue = 0;
    uint32_t m_iFramesPerGroup = 1;
    int32_t m_iPressedCount = 0;
    int32_t m_iHoverCount = 0;
    int32_t m_iRepeatCountdown = 0;
    bool m_bPressActive = false;
    bool m_bRepeating = false;
};

}  // namespace ZT::TGK
