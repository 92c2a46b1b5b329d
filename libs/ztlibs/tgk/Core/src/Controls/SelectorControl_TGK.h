#pragma once
// The continuous control behind knobs, sliders and faders: a value in [minimum, maximum]
// quantised to a number of steps, shown as a slider on a track or as one frame of a strip.
// Changes are reported to the listeners, each gesture bracketed by edit begin and edit end.
// Main thread only.
#include <cstdint>

#include "Control_TGK.h"
#include "PanelItem_TGK.h"
#include "PictureManager_TGK.h"
#include "ResourceRef_TGK.h"

namespace ZT::UIA {
struct MouseButtonEventData;
struct MouseMoveEventData;
struct MouseWheelEventData;
}  // namespace ZT::UIA

namespace ZT::TGK {

// 100001 of a selector: the index and value after the change.
struct SelectorValueEventData : ControlEventData {
    uint32_t index = 0;
    float value = 0.0f;
};

class SelectorControl : public Control {
public:
    static constexpr uint32_t kRecordVersion = 12;
    enum eMouseMode : uint32_t { eDrag = 0, eClick = 1, eCircle = 2 };
    enum eResetGesture : uint32_t {
        eResetZeroOnDoubleClick = 0,
        eResetNone = 1,
        eResetDoubleClick = 2,
        eResetCommandClick = 3,
        eResetRightClick = 4,
    };
    // Timer events a wheel gesture waits after its last step.
    static constexpr int32_t kWheelCountdown = 25;

    SelectorControl();

    virtual float getDefaultValue() const { return m_fDefaultValue; }
    virtual float getValue() const;
    virtual uint32_t getIndex() const;
    virtual void setIndex(uint32_t index);
    virtual float calculateMouseDragPos(int32_t x, int32_t y, bool start, float factor);
    virtual float calculateMouseClickPos(int32_t x, int32_t y, bool start);
    virtual float calculateMouseCirclePos(int32_t x, int32_t y);
    virtual bool onMouseWheel(UIA::MouseWheelEventData& data);

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    bool isTransparent() const override;
    bool getOpaqueRegion(GP::Region& region) const override;
    void onInit(Form* form) override;
    void onDestroy() override;
    using Control::onDraw;
    void onDraw(UIA::Picture& picture) override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;

    void setValue(float value);
    void setDefaultValue(float value);
    void setSteps(uint32_t steps);
    void setDragScale(float scale) { m_fDragScale = scale; }
    void setShiftFactor(float factor) { m_fShiftFactor = factor; }
    void setValueAndNotify(float value, uint32_t event, UIA::EventData* data);
    void initDependentVars();
    void invalidateMovedSlider();
    void drawSlider(UIA::Picture& picture);
    bool onMouseButton(UIA::MouseButtonEventData& data);
    bool onMouseMove(UIA::MouseMoveEventData& data);

    // Where the slider's top-left goes at the current position (track mode, with a picture).
    GP::Point sliderPoint() const;

    float getPositionValue() const { return m_fPosition; }
    float getMinimum() const { return m_fMinimum; }
    float getMaximum() const { return m_fMaximum; }
    void setRange(float minimum, float maximum);
    uint32_t getSteps() const { return m_iSteps; }
    float getDragScale() const { return m_fDragScale; }
    float getShiftFactor() const { return m_fShiftFactor; }
    bool isStripMode() const { return m_bStripMode; }
    void setStripMode(bool strip) { m_bStripMode = strip; }
    bool isVertical() const { return m_bVertical; }
    void setVertical(bool vertical) { m_bVertical = vertical; }
    bool hasKeyboardControl() const { return m_bKeyboardControl; }
    void setKeyboardControl(bool on) { m_bKeyboardControl = on; }
    bool hasDisabledLook() const { return m_bDisabledLook; }
    void setDisabledLook(bool on) { m_bDisabledLook = on; }
    uint32_t getMouseMode() const { return m_iMouseMode; }
    void setMouseMode(uint32_t mode) { m_iMouseMode = mode; }
    uint32_t getClickMargin() const { return m_iClickMargin; }
    void setClickMargin(uint32_t margin) { m_iClickMargin = margin; }
    GP::Point getCircleOffset() const { return GP::Point(m_iCircleOffsetX, m_iCircleOffsetY); }
    void setCircleOffset(int32_t x, int32_t y)
    {
        m_iCircleOffsetX = x;
        m_iCircleOffsetY = y;
    }
    bool getWrapAround() const { return m_bWrapAround; }
    void setWrapAround(bool wrap) { m_bWrapAround = wrap; }
    uint32_t getResetGesture() const { return m_iResetGesture; }
    void setResetGesture(uint32_t gesture) { m_iResetGesture = gesture; }
    int32_t getWheelCountdown() const { return m_iWheelCountdown; }
    uint32_t getSliderPictureID() const { return m_slider.getID(); }
    // A held picture with another id is released and the id stored; on a form with a picture
    // manager the picture is acquired at once and the layout recomputed, otherwise onInit does it.
    void setSliderPictureID(uint32_t id) { applySliderID(id, true); }
    UIA::Picture* getSliderPicture() const { return m_slider.get(); }
    DETAIL::PanelItem& getBackground() { return m_background; }

    static Control* createControl() { return new SelectorControl(); }
    static const char* getClassID() { return "Selector"; }

protected:
    // For derived selectors with their own wheel and drag rules.
    // Stores p and redraws when it moved by more than 0.0001.
    void movePosition(float p);
    // Stores p as it is and redraws the slider.
    void setPositionExact(float p);
    // 100001 with the index and value.
    void notifyValue(uint32_t event, UIA::EventData* data);
    // A wheel step: the gesture's edit begins unless one runs (the wheel timer started once),
    // and the countdown to its end is reloaded.
    void beginWheelStep(UIA::MouseWheelEventData& data);

private:
    bool readVersion7(GP::Stream& stream);
    bool readVersion8Or9(GP::Stream& stream, uint32_t version);
    void applySliderID(uint32_t id, bool now);
    void leaveEdit(uint32_t event, UIA::EventData* data);
    bool onKey(UIA::EventData* data);
    void onTimer(UIA::EventData* data);
    PictureManager* pictureManager() const;

    DETAIL::PanelItem m_background;
    DETAIL::ResourceRef<UIA::Picture, PictureManager> m_slider;
    float m_fPosition = 0.0f;
    float m_fMinimum = 0.0f;
    float m_fMaximum = 1.0f;
    uint32_t m_iSteps = 1;
    bool m_bStripMode = false;
    bool m_bVertical = true;
    bool m_bKeyboardControl = false;
    bool m_bDisabledLook = false;
    GP::Point m_lastSliderPoint;
    GP::Rect m_sliderUpdateRect;
    bool m_bWheelTimerRegistered = false;
    int32_t m_iWheelCountdown = -1;
    uint32_t m_iMouseMode = eDrag;
    float m_fDragScale = 1.0f;
    uint32_t m_iClickMargin = 8;
    int32_t m_iCircleOffsetX = 2;
    int32_t m_iCircleOffsetY = 2;
    bool m_bWrapAround = false;
    float m_fShiftFactor = 0.2f;
    uint32_t m_iResetGesture = eResetZeroOnDoubleClick;
    float m_fDefaultValue = 0.0f;
    int32_t m_iGestureMargin = 0;
    int32_t m_iLastCoordinate = 0;
    float m_fDragBase = 0.0f;
};

}  // namespace ZT::TGK
