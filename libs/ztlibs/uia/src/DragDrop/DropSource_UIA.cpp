/*
 * Decides from a control's mouse events when a press becomes a drag. An accepted left press arms
 * the source and stores point and time; later motion is measured against both, and any other event
 * from 1000 to 1099 disarms. Ids outside that range leave the state alone.
 */
#include "DropSource_UIA.h"

#include "WindowSystem_LINUX.h"

namespace ZT::UIA {

namespace {
// Wraps after about 49.7 days; the unsigned subtraction in the drag test still gives the right
// elapsed time across one wrap.
uint32_t nowMs() { return uint32_t(WINSYS::windowSystem().nowMicros() / 1000); }
}  // namespace

uint32_t DropSource::handleDropSourceMouseEvent(uint32_t id, EventData* data) {
    if (id < 1000 || id > 1099) return kNotHandled;
    switch (id) {
    case kEventMouseButton: {
        const auto* b = static_cast<const MouseButtonEventData*>(data);
        const GP::Point p(b->point.x, b->point.y);
        if (b->button == kMouseLeft && b->state != kMouseUp && b->state != kMouseDoubleClick && m_bEnabled &&
            canDragStart(p)) {
            m_iPressTime = nowMs();
            m_bArmed = true;
            m_press = p;
            return kHandled;
        }
        m_bArmed = false;
        return kNotHandled;
    }
    case kEventMouseDrag:
    case kEventMouseMove: {
        if (!m_bArmed) return kNotHandled;
        const auto* m = static_cast<const MouseEventData*>(data);
        const int64_t dx = int64_t(m->point.x) - m_press.x;
        const int64_t dy = int64_t(m->point.y) - m_press.y;
        // Moving by (2, 2) gives 8 and is enough; (2, 1) gives 5 and is not.
        if (dx * dx + dy * dy >= 8 && nowMs() - m_iPressTime >= m_iTimeout) {
            m_bArmed = false;
            return kStartDrag;
        }
        return kHandled;
    }
    default: m_bArmed = false; return kNotHandled;
    }
}

}  // namespace ZT::UIA
