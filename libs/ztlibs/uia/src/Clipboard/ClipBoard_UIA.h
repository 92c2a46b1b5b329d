#pragma once
// Copy and paste through the general pasteboard. Main thread.
#include "ClipBoardFormat_UIA.h"

namespace ZT::UIA {

class ClipBoard {
public:
    // Replaces the clipboard's contents with the format; false when the pasteboard refused.
    static bool setFormat(const ClipBoardFormat& format);
    // Fills the format from the clipboard; true when at least one item was read.
    static bool getFormat(ClipBoardFormat& format);
};

}  // namespace ZT::UIA
