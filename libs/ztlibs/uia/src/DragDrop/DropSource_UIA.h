#pragma once
// Mixin of controls that can be dragged from: detects the start of a drag in their mouse
// events. The press time is taken on the window system's clock. Main thread.
#include <cstdint>

#include "EventData_UIA.h"
#include "Point_GP.h"

namespace ZT::UIA {

class DropSource {
public:
    enum eResult : uint32_t { kNotHandled = 0, kHandled = 1, kStartDrag = 2 };

    virtual ~DropSource() = default;

    // 1000: a left press that canDragStart accepts arms the source; 1001/1002 while armed:
    // kStartDrag once the pointer moved a squared distance of 8 or more and the timeout has
    // passed since the press; 1005 and other mouse events disarm.
    uint32_t handleDropSourceMouseEvent(uint32_t id, EventData* data);
    virtual bool canDragStart(const GP::Point& pressPoint) const = 0;
    virtual void setDragStartTimeout(uint32_t ms) { m_iTimeout = ms; }

    void setDropSourceEnabled(bool on) { m_bEnabled = on; }
    bool isArmed() const { return m_bArmed; }

private:
    GP::Point m_press;
    uint32_t m_iPressTime = 0;  // ms on the window system's clock
    bool m_bArmed = false;      // a press may still become a drag
    uint32_t m_iTimeout = 0;
    bool m_bEnabled = true;
};

}  // namespace ZT::UIA
