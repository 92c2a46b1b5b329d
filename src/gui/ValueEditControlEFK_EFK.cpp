/*
 * Turns vertical mouse movement in a number field into value changes. onEvent measures the
 * distance, from the hidden cursor or from the last y, and dragStep applies it. The previous value
 * is read again after each button event and each applied step, so a linear drag continues from
 * what the field really holds.
 */
#include "ValueEditControlEFK_EFK.h"

#include <algorithm>
#include <cmath>

#include "EventData_UIA.h"

namespace ZT::EFK::GUI {

void ValueEditControlEFK::onDestroy()
{
    m_hiddenCursor.end(this, nullptr);
    ValueEditControl::onDestroy();
}

void ValueEditControlEFK::dragStep(int32_t dy, bool fine, ZT::UIA::EventData* data)
{
    const float step = getDragSpeed() * (fine ? getFineSpeedFactor() : 1.0f);
    const float current = getValue().getFloat();
    float v = m_fPrevious;
    if (getSliderMode() == eLogarithmic) {
        // Equal distances multiply by equal factors: at a step of 0.01, moving up 100 pixels takes
        // 100 to 1000.
        float w = std::log10(current) - step * float(dy);
        const float lo = std::log10(getMinimum().getFloat());
        const float hi = std::log10(getMaximum().getFloat());
        // A negative minimum has no logarithm and sets no bound; a minimum of 0 gives minus
        // infinity, which limits nothing.
        if (!std::isnan(lo))
            w = std::max(w, lo);
        if (!std::isnan(hi))
            w = std::min(w, hi);
        v = std::pow(10.0f, w);
    } else if (getSliderMode() == eLinear) {
        v = m_fPrevious - step * float(dy);
    }
    // A logarithm of a value at or below 0 is no number: such a step leaves the value.
    if (std::isnan(v))
        return;
    setValue(ZT::TGK::Value(v), true, ZT::UIA::kEventMouseMove, data, false);
    // Read back because the field may hold something other than the number sent.
    m_fPrevious = getValue().getFloat();
}

bool ValueEditControlEFK::onEvent(uint32_t id, ZT::UIA::EventData* data)
{
    using namespace ZT::UIA;
    if (id == kEventMouseMove && data != nullptr && getEditState() == eDragging) {
        auto* move = static_cast<MouseEventData*>(data);
        int32_t dy = 0;
        if (m_hiddenCursor.isActive()) {
            int32_t dx = 0;
            m_hiddenCursor.takeDelta(dx, dy);
        } else {
            dy = move->point.y - m_iLastY;
        }
        m_iLastY = move->point.y;
        dragStep(dy, (move->modifiers & kModShift) != 0, data);
        return true;
    }
    if (id == ZT::TGK::kEventCaptureLost)
        m_hiddenCursor.end(this, nullptr);
    if (id == kEventMouseButton && data != nullptr) {
        const auto* mouse = static_cast<const MouseButtonEventData*>(data);
        if (mouse->button == kMouseLeft && mouse->state != kMouseUp) {
            m_iLastY = mouse->point.y;
            // Only a press that can start a drag: selecting typed text needs the pointer.
            if (s_bHideCursorOnDrag && getEditState() == eIdle && getSliderMode() != eNoDrag)
                m_hiddenCursor.begin(*this, GP::Point(mouse->point.x, mouse->point.y));
        } else if (mouse->button == kMouseLeft && mouse->state == kMouseUp) {
            m_hiddenCursor.end(this, nullptr);
        }
        // Called only now because the idle test above needs the edit state from before this press.
        const bool result = ValueEditControl::onEvent(id, data);
        m_fPrevious = getValue().getFloat();
        return result;
    }
    return ValueEditControl::onEvent(id, data);
}

}  // namespace ZT::EFK::GUI
