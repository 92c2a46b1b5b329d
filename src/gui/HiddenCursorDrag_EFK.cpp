/*
 * Runs a drag with the cursor hidden and the mouse detached from it. begin() keeps the press
 * point, takeDelta() hands out the motion, and end() brings the pointer back. m_bActive pairs each
 * detach with one attach, so a repeated end() does nothing.
 */
#include "HiddenCursorDrag_EFK.h"

#include "Control_TGK.h"
#include "CursorManager_UIA.h"
#include "Form_TGK.h"

namespace ZT::EFK::GUI {

void HiddenCursorDrag::begin(ZT::TGK::Control& control, const ZT::GP::Point& press)
{
    control.setCursor(ZT::UIA::CursorManager::getStdCursor(ZT::UIA::CursorSupport::kInvisible));
    if (m_bActive)
        return;
    m_bActive = true;
    m_saved = press;
    ZT::UIA::Cursor::associateMouseAndCursor(false);
    // This first reading is thrown away, so motion from before the press does not count in the
    // first takeDelta().
    int32_t dx = 0, dy = 0;
    ZT::UIA::Cursor::getLastMouseDelta(dx, dy);
}

void HiddenCursorDrag::takeDelta(int32_t& dx, int32_t& dy)
{
    dx = dy = 0;
    if (m_bActive)
        ZT::UIA::Cursor::getLastMouseDelta(dx, dy);
}

void HiddenCursorDrag::end(ZT::TGK::Control* control, const ZT::GP::Point* screenTarget)
{
    if (!m_bActive)
        return;
    m_bActive = false;
    ZT::UIA::Cursor::associateMouseAndCursor(true);
    if (screenTarget != nullptr)
        ZT::UIA::Cursor::setCursorPos(screenTarget->x, screenTarget->y);
    if (control != nullptr && control->getForm() != nullptr) {
        control->setCursor(ZT::UIA::CursorManager::getStdCursor(ZT::UIA::CursorSupport::kArrow));
        // The form forgets the control as the cursor's owner: it may be on its way out.
        control->getForm()->resetCursor();
    }
}

}  // namespace ZT::EFK::GUI
