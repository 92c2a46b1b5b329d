#pragma once
// Knob pictures for selectors in strip mode: square frames stacked top to bottom, frame k of n
// showing the knob at position k / (n - 1). The pointer turns clockwise through the sweep,
// centred on straight up (a 300-degree sweep runs from lower left to lower right); a ring
// around the body shows the travel, lit between the arc origin and the position (origin 0.5
// for knobs whose neutral value is in the middle). Edges are antialiased by 4 x 4 samples a
// pixel against the background colour, so the frames are opaque.
#include <cstdint>
#include <vector>

namespace ZT::TOOLS {

struct KnobStyle {
    int size = 40;             // frame width and height in pixels
    int frames = 101;          // 2 or more
    double sweepDegrees = 300.0;
    double arcOrigin = 0.0;    // position 0..1 where the lit arc starts
    uint32_t back = 0xFF000000;     // 0xAARRGGBB; alpha is ignored: frames are opaque
    uint32_t track = 0xFF202020;    // the unlit ring
    uint32_t arc = 0xFFFFFFFF;      // the lit ring
    uint32_t rim = 0xFF101010;      // edge of the body
    uint32_t body = 0xFF606060;
    uint32_t pointer = 0xFFFFFFFF;
};

// The knob's geometry as fractions of half the frame size, for readers that probe pixels.
struct KnobGeometry {
    static constexpr double kRingOuter = 0.975;
    static constexpr double kRingInner = 0.825;
    static constexpr double kBodyOuter = 0.7;
    static constexpr double kBodyInner = 0.64;  // inside the rim
    static constexpr double kPointerFrom = 0.2;
    static constexpr double kPointerTo = 0.6;
    static constexpr double kPointerHalfWidth = 0.0625;
};

// size x (size * frames) pixels 0xFFRRGGBB, rows top to bottom. Empty for a size outside
// 8..512, fewer than 2 frames, a sweep outside (0, 360] or an origin outside [0, 1].
std::vector<uint32_t> renderKnobStrip(const KnobStyle& style);

}  // namespace ZT::TOOLS
