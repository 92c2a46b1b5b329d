#pragma once
// The process-wide offset that the selector and XY controls add to the point where they show
// the cursor again after a hidden-cursor drag; hosts that draw the cursor displaced need one.
// Main thread.
#include <cstdint>

namespace ZT::EFK::GUI {

void setHiddenCursorTrackingOffset(int32_t x, int32_t y);

}  // namespace ZT::EFK::GUI
