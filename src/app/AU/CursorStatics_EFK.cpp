/*
 * Changes process-wide statics of the controls for two host codes; nothing here sets them back, so
 * a change outlives the unit that caused it.
 */
#include "CursorStatics_EFK.h"

#include "HiddenCursorTracking_EFK.h"
#include "SelectorControlEFK_EFK.h"
#include "ValueEditControlEFK_EFK.h"
#include "XYControl_EFK.h"

namespace ZT::EFK::APP {

namespace {
// Both values must match HostInfo's eHostCode: 11 is eReaper and 7 is eDigitalPerformer.
constexpr int kHostTrackingOffset = 11;  // host codes of HostInfo
constexpr int kHostHidesCursor = 7;
}  // namespace

void applyHostCursorStatics(int hostCode) {
    using ZT::EFK::GUI::SelectorControlEFK;
    using ZT::EFK::GUI::ValueEditControlEFK;
    using ZT::EFK::GUI::XYControl;
    if (hostCode == kHostTrackingOffset) {
        ZT::EFK::GUI::setHiddenCursorTrackingOffset(0, -30);
    } else if (hostCode == kHostHidesCursor) {
        SelectorControlEFK::s_bHideCursorOnDrag = false;
        XYControl::s_bHideCursorOnDrag = false;
        ValueEditControlEFK::s_bHideCursorOnDrag = false;
    }
}

}  // namespace ZT::EFK::APP
