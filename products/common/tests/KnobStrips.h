#pragma once
// Test support for the products' knob strips: an open editor painted whole into a picture, and
// the checks that a knob in that render shows the frame of its strip that its position selects,
// with its pointer where the position puts it.
#include <cmath>
#include <cstdint>
#include <string>

#include "EditorUIA_AB.h"
#include "Picture_UIA.h"
#include "Region_GP.h"
#include "SelectorControl_TGK.h"

namespace ZT::EFK::TEST {

// The products' strips: 101 frames of 40 x 40, the pointer turning clockwise through 300
// degrees from lower left, 4 to 12 pixels from the knob's centre.
constexpr unsigned kKnobFrames = 101;
constexpr int kKnobSize = 40;

inline bool renderEditor(ZT::AB::EditorUIA& editor, ZT::UIA::Picture& out) {
    const ZT::GP::Point size = editor.getSize();
    if (!out.setSize(size.x, size.y, false)) return false;
    out.clear(0);
    const ZT::GP::Region region(ZT::GP::Rect(0, 0, size.x, size.y));
    editor.paint(out, region, ZT::AB::EditorUIA::ePaintAll);
    return true;
}

// The knob's rectangle in the render.
inline ZT::GP::Rect windowRect(ZT::TGK::Control& knob) {
    ZT::GP::Rect r = knob.getPosition();
    knob.translateRectToWindow(r);
    return r;
}

// Pixels of the knob's rectangle in the render that differ from frame `frame` of its strip;
// a message names the first one.
inline size_t frameDifferences(const ZT::UIA::Picture& render, const ZT::GP::Rect& at,
                               const ZT::UIA::Picture& strip, unsigned frame, std::string& first) {
    const int w = int(strip.getAnimationWidth()), h = int(strip.getAnimationHeight());
    size_t differences = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t shown = render.getPixelUC(at.left + x, at.top + y) & 0xFFFFFF;
            const uint32_t want = strip.getPixelUC(x, int(frame) * h + y) & 0xFFFFFF;
            if (shown != want && differences++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return differences;
}

// The pixel 9 pixels from the knob's centre in the direction its pointer takes at `position`:
// the middle of the pointer there, bright in every channel.
inline bool pointerAt(const ZT::UIA::Picture& render, const ZT::GP::Rect& at, double position) {
    constexpr double kPi = 3.14159265358979323846;
    const double angle = (position * 300.0 - 150.0) * kPi / 180.0;
    const int x = at.left + int(std::floor(kKnobSize / 2.0 + 9.0 * std::sin(angle)));
    const int y = at.top + int(std::floor(kKnobSize / 2.0 - 9.0 * std::cos(angle)));
    const uint32_t p = render.getPixelUC(x, y);
    return ((p >> 16) & 0xFF) >= 0xD0 && ((p >> 8) & 0xFF) >= 0xD0 && (p & 0xFF) >= 0xD0;
}

}  // namespace ZT::EFK::TEST
