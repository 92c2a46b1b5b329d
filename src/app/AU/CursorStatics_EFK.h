#pragma once
// Hosts that move or hide the mouse cursor themselves: the framework controls' process-wide
// cursor settings adjusted for them when a unit is made. Main thread.

namespace ZT::EFK::APP {

// Host code 11 puts the cursor 30 pixels above a hidden-cursor drag's knob on release; host
// code 7 hides the cursor itself, so the controls never do. Other hosts change nothing.
void applyHostCursorStatics(int hostCode);

}  // namespace ZT::EFK::APP
