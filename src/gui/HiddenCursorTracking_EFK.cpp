/*
 * Writes one offset into the static fields of both control classes, so a single call keeps
 * selectors and XY controls in step.
 */
#include "HiddenCursorTracking_EFK.h"

#include "SelectorControlEFK_EFK.h"
#include "XYControl_EFK.h"

namespace ZT::EFK::GUI {

void setHiddenCursorTrackingOffset(int32_t x, int32_t y) {
    SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetX = x;
    SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetY = y;
    XYControl::s_iHiddenCursorPosTrackingOffsetX = x;
    XYControl::s_iHiddenCursorPosTrackingOffsetY = y;
}

}  // namespace ZT::EFK::GUI
