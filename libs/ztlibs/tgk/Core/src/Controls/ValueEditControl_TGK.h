#pragma once
// The number field: a value of one of five modes shown as text on a panel. The user drags it
// vertically (linearly or logarithmically, finer with Shift), steps it with keys while the
// mouse is over it, or types a new text. Changes reach the listeners as 100001 notices, each
// gesture bracketed by edit begin and edit end. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Control_TGK.h"
#include "Point_GP.h"
#include "TextPanelItem_TGK.h"
#include "Value_TGK.h"

namespace ZT::UIA {
struct MouseEventData;
struct MouseButtonEventData;
struct MouseMoveEventData;
}  // namespace ZT::UIA

namespace ZT::TGK {

class Frame;

// 100001 of a value field: the value after the change and whether the gesture is complete.
struct ValueEditEventData : ControlEventData {
    Value value;
    bool final = false;
};

// Note names "C-2" .. "G8" and controller names "None", "1" .. "127", untranslated.
extern const std::array<const char*, 128> s_acNote;
extern const std::array<const char*, 128> s_acCC;

class ValueEditControl : public Control {
public:
    static constexpr uint32_t kRecordVersion = 5;
    enum eEditState : int32_t { eIdle = 0, eTyping = 1, eSelecting = 2, eDragging = 3 };
    enum eSliderMode : int32_t { eNoDrag = 0, eLinear = 1, eLogarithmic = 2 };

    static inline float s_cfDefaultTextShiftSpeedup = 0.2f;

    ValueEditControl();

    virtual std::string convertValueToString(const Value& value);
    virtual bool onMouseEvent(uint32_t id, UIA::MouseEventData* data);
    virtual bool onKeyEvent(uint32_t id, UIA::EventData* data);
    virtual bool trySetValue(const std::string& text, uint32_t eventId, UIA::EventData* data);

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void setEnable(bool enable) override;
    void onInit(Form* form) override;
    void onDestroy() override;
    using Control::onDraw;
    void onDraw(UIA::Picture& picture) override;
    bool isTransparent() const override;
    void onReleaseKeyFocus() override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;

    // Converts into the mode, clamps, shows and (with notify) reports the value.
    void setValue(const Value& value, bool notify, uint32_t eventId, UIA::EventData* data, bool final);
    const Value& getValue() const { return m_value; }
    void setValueFormat(const std::string& format);
    const std::string& getValueFormat() const { return m_format; }
    void setValueMode(eValueMode mode);
    eValueMode getValueMode() const { return m_eMode; }
    // The range as given; values are clamped against it by the next setValue.
    void setMinimum(const Value& v) { m_minimum = v; }
    void setMaximum(const Value& v) { m_maximum = v; }
    const Value& getMinimum() const { return m_minimum; }
    const Value& getMaximum() const { return m_maximum; }
    int32_t getSliderMode() const { return m_iSliderMode; }
    void setSliderMode(int32_t mode) { m_iSliderMode = mode; }
    void adjustSize();

    // Typing begins with the whole text selected when point lies in the control.
    bool startEditMode(const GP::Point& point);
    void setCursorPosFromPixel(int32_t x);
    void onCopy();
    void onPaste();

    float getDragSpeed() const { return m_fDragSpeed; }
    void setDragSpeed(float speed) { m_fDragSpeed = speed; }
    float getFineSpeedFactor() const { return m_fFineSpeedFactor; }
    void setFineSpeedFactor(float factor) { m_fFineSpeedFactor = factor; }
    bool getHideZero() const { return m_bHideZero; }
    void setHideZero(bool on) { m_bHideZero = on; }
    bool getKeyboardSteps() const { return m_bKeyboardSteps; }
    void setKeyboardSteps(bool on) { m_bKeyboardSteps = on; }
    bool getClickToEdit() const { return m_bClickToEdit; }
    void setClickToEdit(bool on) { m_bClickToEdit = on; }
    bool getDisabledFrame() const { return m_bDisabledFrame; }
    void setDisabledFrame(bool on) { m_bDisabledFrame = on; }
    bool getPlaceholderText() const { return m_bPlaceholderText; }
    void setPlaceholderText(bool on) { m_bPlaceholderText = on; }
    bool getControllerNames() const { return m_bControllerNames; }
    void setControllerNames(bool on) { m_bControllerNames = on; }
    const std::vector<std::string>& getCustomStrings() const { return m_customStrings; }
    void setCustomStrings(std::vector<std::string> strings) { m_customStrings = std::move(strings); }

    int32_t getEditState() const { return m_iEditState; }
    int32_t getCursor() const { return m_iCursor; }
    int32_t getFirstVisible() const { return m_iFirstVisible; }
    int32_t getSelectionAnchor() const { return m_iSelAnchor; }
    int32_t getSelectionEnd() const { return m_iSelEnd; }
    bool isCursorShown() const { return m_bCursorShown; }
    bool isFineDrag() const { return m_bFineDrag; }
    const std::string& getText() const { return m_panel.getText(); }
    DETAIL::TextPanelItem& getPanel() { return m_panel; }

    static Control* createControl() { return new ValueEditControl(); }
    static const char* getClassID() { return "ValueEdit"; }

private:
    // Mouse, keys and typing.
    bool onMouseButton(UIA::MouseButtonEventData* mouse);
    bool onMouseMove(UIA::MouseMoveEventData* mouse);
    void dragStep(UIA::MouseMoveEventData* mouse);
    bool onStepKey(uint32_t id, UIA::EventData* data);
    bool onTypingEvent(uint32_t id, UIA::EventData* data);
    bool onTypingKey(uint32_t key, UIA::EventData* data);
    void beginTyping(uint32_t eventId, UIA::EventData* data);
    void commitTyping(uint32_t eventId, UIA::EventData* data);
    void cancelTyping(uint32_t eventId, UIA::EventData* data);
    void selectAllText();
    void captureMouse();
    void releaseCapture();
    void endDrag(uint32_t eventId, UIA::EventData* data);
    // The edit-gesture counter: 100004 when it leaves 0, 100005 when it gets back there.
    void beginGesture(uint32_t eventId, UIA::EventData* data);
    void endGesture(uint32_t eventId, UIA::EventData* data);
    void notifyValue(uint32_t eventId, UIA::EventData* data, bool final);
    Frame* frame() const;

    // Text editing on the shown text (byte offsets, whole code points).
    bool hasSelection() const { return m_iSelAnchor >= 0 && m_iSelAnchor != m_iSelEnd; }
    void clearSelection() { m_iSelAnchor = m_iSelEnd = -1; }
    void eraseValueTextSelection();
    void insertValueText(const std::string& text);
    void limitFirstVisible();

    // Drawing while typing.
    void drawValueTextLine(UIA::Picture& picture, const GP::Rect& area);

    std::string formatValueFallback(const Value& value) const;
    const char* midiName(int32_t n);
    bool readLimits(GP::Stream& stream, uint32_t mode);
    void writeLimits(GP::Stream& stream) const;

    DETAIL::TextPanelItem m_panel;
    std::string m_format = "%g";
    std::string m_savedText;
    int32_t m_iEditState = eIdle;
    int32_t m_iCursor = -1;
    int32_t m_iFirstVisible = 0;
    int32_t m_iSelAnchor = -1;
    int32_t m_iSelEnd = -1;
    bool m_bCursorShown = false;
    bool m_bTimerRunning = false;
    bool m_bKeyboardSteps = false;
    bool m_bClickToEdit = false;
    bool m_bDisabledFrame = false;
    eValueMode m_eMode = eValueFloat;
    Value m_value{0.0f};
    Value m_minimum{0.0f};
    Value m_maximum{1.0f};
    bool m_bFineDrag = false;
    GP::Point m_dragStartPoint;
    Value m_dragStartValue{0.0f};
    int32_t m_iSliderMode = eLinear;
    bool m_bHideZero = false;
    float m_fDragSpeed = 0.2f;
    float m_fFineSpeedFactor = s_cfDefaultTextShiftSpeedup;
    bool m_bPlaceholderText = false;
    bool m_bControllerNames = false;
    std::vector<std::string> m_customStrings;
};

}  // namespace ZT::TGK
