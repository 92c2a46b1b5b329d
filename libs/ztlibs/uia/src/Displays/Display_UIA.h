#pragma once
// One connected display in the layer's screen coordinates (top-left origin, y down).
#include <functional>

#include "Rect_GP.h"

namespace ZT::UIA {

struct Display {
    GP::Rect frame;
    GP::Rect visible;  // without panels and docks
    bool retina = false;
    bool valid = false;

    // List order: by frame left, or by frame top for a vertical layout.
    struct tSorter {
        bool vertical = false;
        bool operator()(const Display& a, const Display& b) const
        {
            return vertical ? a.frame.top < b.frame.top : a.frame.left < b.frame.left;
        }
    };
};

}  // namespace ZT::UIA
