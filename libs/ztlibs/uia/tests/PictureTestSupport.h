#pragma once
// Plain restatements of the picture's compositing rules (with true division), and helpers
// shared by the picture tests.
#include <cstdint>
#include <string>
#include <vector>

#include "Picture_UIA.h"

namespace ZT::UIA::TEST {

inline uint32_t ch(uint32_t v, int shift) { return (v >> shift) & 255; }

// Exact rule: unpremultiplied source over destination, rounded.
inline uint32_t refExact(uint32_t src, uint32_t dst)
{
    const uint32_t a = src >> 24;
    if (a == 255)
        return src;
    const uint32_t da = dst >> 24;
    const uint32_t k = (255 - a) * da;
    const uint32_t A = a + (k + 127) / 255;
    if (A == 0)
        return 0;
    uint32_t out = (A > 255 ? 255 : A) << 24;
    for (int s : {16, 8, 0}) {
        uint32_t c = (ch(src, s) * a + (k * ch(dst, s) + 127) / 255 + A / 2) / A;
        out |= (c > 255 ? 255 : c) << s;
    }
    return out;
}

// Legacy rule for a colour: weights a and 256 - a, alpha byte 0; alpha 0 leaves the pixel.
inline uint32_t refLegacyColour(uint32_t c, uint32_t d)
{
    const uint32_t a = c >> 24;
    if (a == 0)
        return d;
    if (a == 255)
        return c;
    uint32_t out = 0;
    for (int s : {16, 8, 0})
        out |= ((ch(c, s) * a + ch(d, s) * (256 - a)) >> 8) << s;
    return out;
}

// Legacy rule for a copied pixel: weights a and 255 - a, the source's alpha byte.
inline uint32_t refLegacyCopy(uint32_t src, uint32_t d)
{
    const uint32_t a = src >> 24;
    if (a == 255)
        return src;
    if (a == 0)
        return d;
    uint32_t out = src & 0xFF000000u;
    for (int s : {16, 8, 0})
        out |= ((ch(d, s) * (255 - a) + ch(src, s) * a) >> 8) << s;
    return out;
}

// A picture of the size whose pixel (x, y) is the given function of x and y.
template <class F>
void fillPixels(Picture& p, F&& f)
{
    for (int y = 0; y < p.getHeight(); ++y)
        for (int x = 0; x < p.getWidth(); ++x)
            p.getData()[y * p.getWidth() + x] = f(x, y);
}

inline std::vector<uint32_t> pixelsOf(const Picture& p)
{
    return std::vector<uint32_t>(p.getData(), p.getData() + size_t(p.getWidth()) * size_t(p.getHeight()));
}

// Pixel coordinates (x, y) of every word that differs from the given value.
inline std::vector<std::pair<int, int>> pixelsNotEqual(const Picture& p, uint32_t value)
{
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < p.getHeight(); ++y)
        for (int x = 0; x < p.getWidth(); ++x)
            if (p.getData()[y * p.getWidth() + x] != value)
                out.emplace_back(x, y);
    return out;
}

}  // namespace ZT::UIA::TEST
