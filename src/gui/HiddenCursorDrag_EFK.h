#pragma once
// The hidden-cursor part of a framework control's drag: at the press the cursor is hidden and
// the mouse detached from it, so that the drag is measured in deltas and never runs into the
// screen edge; at the end the cursor shows again, at the press point or wherever the control
// puts it. The end also runs when the capture is lost or the control goes away mid-drag, so the
// pointer never stays hidden and detached. Main thread only.
#include <cstdint>

#include "Point_GP.h"

namespace ZT::TGK {
class Control;
}

namespace ZT::EFK::GUI {

class HiddenCursorDrag {
public:
    HiddenCursorDrag() = default;
    HiddenCursorDrag(const HiddenCursorDrag&) = delete;
    HiddenCursorDrag& operator=(const HiddenCursorDrag&) = delete;
    ~HiddenCursorDrag() { end(nullptr, nullptr); }

    // Hidden cursor, press point kept, mouse detached, the pending delta dropped. A second
    // begin while active keeps the first press point.
    void begin(ZT::TGK::Control& control, const ZT::GP::Point& press);
    // The motion since the last call; 0, 0 when not active.
    void takeDelta(int32_t& dx, int32_t& dy);
    // Cursor back as the arrow and the mouse attached. With a screen point the cursor is moved
    // there; otherwise it shows where it was hidden. Without a control (gone) only the mouse
    // and the pointer come back.
    void end(ZT::TGK::Control* control, const ZT::GP::Point* screenTarget);

    bool isActive() const { return m_bActive; }
    // The press point, in the form coordinates of the press.
    const ZT::GP::Point& getSavedPoint() const { return m_saved; }

private:
    bool m_bActive = false;
    ZT::GP::Point m_saved;
};

}  // namespace ZT::EFK::GUI
