#pragma once
// A two-dimensional pad: its handle is dragged in x and y, each value in [0, 1], with the
// cursor hidden while dragging. Reports edit begin, value changes with both values, and edit
// end to its listeners. Main thread only.
#include <cstdint>

#include "Control_TGK.h"
#include "HiddenCursorDrag_EFK.h"
#include "Point_GP.h"
#include "Rect_GP.h"

namespace ZT::EFK::GUI {

// 100001 of the pad: both values after the change.
struct XYValueEventData : ZT::TGK::ControlEventData {
    float x = 0.0f;
    float y = 0.0f;
};

class XYControl : public ZT::TGK::Control {
public:
    static constexpr uint32_t kTimerID = 13088;

    XYControl() = default;

    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override;
    void onInit(ZT::TGK::Form* form) override;
    void onDestroy() override;
    using Control::onDraw;
    void onDraw(ZT::UIA::Picture& picture) override;

    // On release the cursor goes to the handle centre, moved by inset in both coordinates.
    virtual void setHiddenCursorPositionTracking(bool on, int32_t inset);

    float getXValue() const { return m_fX; }
    float getYValue() const { return m_fY; }
    void setScales(float x, float y)
    {
        m_fXScale = x;
        m_fYScale = y;
    }
    const ZT::GP::Rect& getHandleRect() const { return m_handle; }
    bool isCursorHidden() const { return m_hiddenCursor.isActive(); }

    static Control* createControl() { return new XYControl(); }
    static const char* getClassID() { return "XYControl"; }

    static inline bool s_bHideCursorOnDrag = true;
    static inline bool s_bHiddenCursorPosTracking = true;
    static inline int32_t s_iHiddenCursorPosTrackingOffsetX = 0;
    static inline int32_t s_iHiddenCursorPosTrackingOffsetY = 0;

private:
    // A form point in the pad's own coordinates.
    ZT::GP::Point toPad(const ZT::UIA::Point32& p) const;
    bool onButton(ZT::UIA::MouseButtonEventData& mouse);
    bool onMove(ZT::UIA::MouseEventData& move);

    HiddenCursorDrag m_hiddenCursor;
    bool m_bDiscardNextDelta = false;
    bool m_bCursorPositionTracking = true;
    int32_t m_iTrackingInset = 0;
    ZT::GP::Rect m_handle{0, 0, 10, 10};
    ZT::GP::Point m_last;
    float m_fXScale = 1.0f;
    float m_fYScale = 1.0f;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
};

}  // namespace ZT::EFK::GUI
