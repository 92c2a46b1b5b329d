/*
 * Renders a rotary knob at evenly spaced positions into one vertical strip of opaque pixels. The
 * style is checked first, then its fractional geometry is scaled to pixels once for the whole
 * strip. Each frame derives its pointer segment and lit range from its position, and each pixel
 * averages the colours its samples hit. Colours stay as doubles on the 0 to 255 scale until the
 * mean is packed, so rounding happens once per pixel.
 */
#include "KnobStrip_TOOLS.h"

#include <algorithm>
#include <cmath>

namespace ZT::TOOLS {

namespace {

constexpr int kSamples = 4;  // per pixel and axis
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};

Rgb rgb(uint32_t c) { return {double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)}; }

uint32_t pack(const Rgb& c)
{
    auto channel = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// Distance from p to the segment a-b.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // A zero-length segment has no direction to project onto, so t stays 0 and the result is the
    // distance to point a. Clamping t gives the segment round ends.
    double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

std::vector<uint32_t> renderKnobStrip(const KnobStyle& style)
{
    // The negated comparisons also reject NaN, which a plain "<= 0.0" would let through. At least
    // 2 frames keeps the divisor frames - 1 above zero.
    if (style.size < 8 || style.size > 512 || style.frames < 2 || !(style.sweepDegrees > 0.0) ||
        style.sweepDegrees > 360.0 || !(style.arcOrigin >= 0.0 && style.arcOrigin <= 1.0))
        return {};
    const int size = style.size;
    const double half = size / 2.0;
    const double ringOuter = KnobGeometry::kRingOuter * half, ringInner = KnobGeometry::kRingInner * half;
    const double bodyOuter = KnobGeometry::kBodyOuter * half, bodyInner = KnobGeometry::kBodyInner * half;
    const double pointerFrom = KnobGeometry::kPointerFrom * half, pointerTo = KnobGeometry::kPointerTo * half;
    const double pointerHalfWidth = KnobGeometry::kPointerHalfWidth * half;
    const Rgb back = rgb(style.back), track = rgb(style.track), arc = rgb(style.arc), rim = rgb(style.rim),
              body = rgb(style.body), pointer = rgb(style.pointer);
    const double halfSweep = style.sweepDegrees / 2.0;

    // Widened before multiplying: at size 512, 8192 frames already exceed a 32-bit int.
    std::vector<uint32_t> pixels(size_t(size) * size_t(size) * size_t(style.frames));
    for (int k = 0; k < style.frames; ++k) {
        const double position = double(k) / double(style.frames - 1);
        // The arc can grow either way from its origin: origin 0.5 with position 0.25 lights 0.25
        // to 0.5.
        const double lo = std::min(position, style.arcOrigin), hi = std::max(position, style.arcOrigin);
        // Clockwise from straight up; screen y grows downwards.
        const double angle = (position * style.sweepDegrees - halfSweep) * kPi / 180.0;
        const double ux = std::sin(angle), uy = -std::cos(angle);
        const double ax = half + ux * pointerFrom, ay = half + uy * pointerFrom;
        const double bx = half + ux * pointerTo, by = half + uy * pointerTo;
        uint32_t* frame = pixels.data() + size_t(k) * size_t(size) * size_t(size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Each sample takes the top-most shape it lies in; the pixel is their mean.
                Rgb sum{0.0, 0.0, 0.0};
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const double px = x + (sx + 0.5) / kSamples, py = y + (sy + 0.5) / kSamples;
                        const double dx = px - half, dy = py - half;
                        const double r = std::sqrt(dx * dx + dy * dy);
                        const Rgb* colour = &back;
                        // Tested before the body because the shapes overlap: the round tip reaches
                        // 0.6 + 0.0625 = 0.6625 of the half size, past the rim's inner edge at
                        // 0.64.
                        if (segmentDistance(px, py, ax, ay, bx, by) <= pointerHalfWidth) {
                            colour = &pointer;
                        } else if (r <= bodyOuter) {
                            colour = r <= bodyInner ? &body : &rim;
                        } else if (r >= ringInner && r <= ringOuter) {
                            // Swapped arguments put zero straight up and make clockwise positive,
                            // matching the pointer's angle.
                            const double phi = std::atan2(dx, -dy) * 180.0 / kPi;
                            if (std::fabs(phi) <= halfSweep) {
                                const double q = (phi + halfSweep) / style.sweepDegrees;
                                colour = q >= lo && q <= hi ? &arc : &track;
                            }
                        }
                        sum.r += colour->r;
                        sum.g += colour->g;
                        sum.b += colour->b;
                    }
                }
                constexpr double kCount = kSamples * kSamples;
                const Rgb c{sum.r / kCount, sum.g / kCount, sum.b / kCount};
                frame[size_t(y) * size_t(size) + size_t(x)] = pack(c);
            }
        }
    }
    return pixels;
}

}  // namespace ZT::TOOLS
