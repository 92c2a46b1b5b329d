#pragma once
// The compositing rules of pictures, one pixel at a time (0xAARRGGBB, not premultiplied).
// Shared by the picture, its combiners and the device context; bit-exact to the formulas
// in the comments, which the tests restate with plain division.
#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZT::UIA::DETAIL {

// floor(n / A) == (n * kReciprocal[A]) >> 32 for A in 1..255 and every n below 2^32 / A,
// which covers the channel sums of the exact rule (below 2^17).
inline constexpr std::array<uint64_t, 256> kReciprocal = [] {
    std::array<uint64_t, 256> t{};
    for (uint64_t a = 1; a < 256; ++a)
        t[a] = (uint64_t(1) << 32) / a + 1;
    return t;
}();

inline uint32_t div255Round(uint32_t x)  // floor((x + 127) / 255); the compiler multiplies
{
    return (x + 127) / 255;
}

// Exact rule, source over destination: k = (255 - a) * da, A = a + floor((k + 127) / 255);
// A = 0 gives 0; each channel floor((c * a + floor((k * d + 127) / 255) + floor(A / 2)) / A),
// every byte limited to 255. a = 255 replaces the pixel.
inline uint32_t blendExact(uint32_t src, uint32_t dst)
{
    const uint32_t a = src >> 24;
    if (a == 255)
        return src;
    const uint32_t da = dst >> 24;
    if (a == 0)  // the pixel stays, unless it is transparent too
        return da == 0 ? 0 : dst;
    if (da == 0)  // nothing to blend with: the colour as it is
        return src;
    if (da == 255) {
        // k * d / 255 is then exactly (255 - a) * d and A is 255: each channel is
        // floor((c * a + d * (255 - a) + 127) / 255). Red and blue share one multiply (their
        // sums stay below 2^16); y / 255 == (y + (y >> 8) + 1) >> 8 for every y below 65535.
        const uint32_t ia = 255 - a;
        uint32_t rb = (src & 0x00FF00FFu) * a + (dst & 0x00FF00FFu) * ia + 0x007F007Fu;
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00010001u) >> 8) & 0x00FF00FFu;
        uint32_t g = ((src >> 8) & 255) * a + ((dst >> 8) & 255) * ia + 127;
        g = ((g + (g >> 8) + 1) >> 8) & 255;
        return 0xFF000000u | rb | (g << 8);
    }
    const uint32_t k = (255 - a) * da;
    const uint32_t outA = a + div255Round(k);
    if (outA == 0)
        return 0;
    const uint64_t rec = kReciprocal[outA];
    const uint32_t half = outA >> 1;
    auto channel = [&](unsigned shift) -> uint32_t {
        const uint32_t c = (src >> shift) & 255;
        const uint32_t d = (dst >> shift) & 255;
        const uint32_t n = c * a + div255Round(k * d) + half;
        const uint32_t q = static_cast<uint32_t>((n * rec) >> 32);
        return q > 255 ? 255 : q;
    };
    const uint32_t A = outA > 255 ? 255 : outA;
    return (A << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// The exact rule along a row: target[i] = blendExact(source[i], target[i]). Four pixels whose
// targets are all opaque take one vector step (16-bit lanes: every sum stays below 2^16).
inline void blendExactRow(uint32_t* target, const uint32_t* source, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i c127 = _mm_set1_epi16(127);
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i one = _mm_set1_epi16(1);
    auto half = [&](__m128i s, __m128i d) {
        __m128i a = _mm_shufflelo_epi16(s, 0xFF);  // each pixel's alpha in its four lanes
        a = _mm_shufflehi_epi16(a, 0xFF);
        const __m128i ia = _mm_sub_epi16(c255, a);
        __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)), c127);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), one), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, alphaMask), alphaMask)) != 0xFFFF) {
            for (size_t j = i; j < i + 4; ++j)
                target[j] = blendExact(source[j], target[j]);
            continue;
        }
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask));
    }
#endif
    for (; i < n; ++i)
        target[i] = blendExact(source[i], target[i]);
}

// Legacy rule for a colour: a = 0 leaves the pixel, a = 255 replaces it, otherwise each channel
// (c * a + d * (256 - a)) >> 8 and the alpha byte 0. Red and blue share one multiply: their
// sums stay below 2^16, so the lanes never carry into each other.
inline uint32_t blendLegacyColour(uint32_t colour, uint32_t dst)
{
    const uint32_t a = colour >> 24;
    if (a == 0)
        return dst;
    if (a == 255)
        return colour;
    const uint32_t ia = 256 - a;
    const uint32_t rb = (((colour & 0x00FF00FFu) * a + (dst & 0x00FF00FFu) * ia) >> 8) & 0x00FF00FFu;
    const uint32_t g = (((colour & 0x0000FF00u) * a + (dst & 0x0000FF00u) * ia) >> 8) & 0x0000FF00u;
    return rb | g;
}

// Legacy rule for copying a pixel: a = 255 copies, a = 0 leaves the pixel, otherwise the
// source's alpha byte and channels (d * (255 - a) + s * a) >> 8.
inline uint32_t blendLegacyCopy(uint32_t src, uint32_t dst)
{
    const uint32_t a = src >> 24;
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    const uint32_t ia = 255 - a;
    const uint32_t rb = (((src & 0x00FF00FFu) * a + (dst & 0x00FF00FFu) * ia) >> 8) & 0x00FF00FFu;
    const uint32_t g = (((src & 0x0000FF00u) * a + (dst & 0x0000FF00u) * ia) >> 8) & 0x0000FF00u;
    return (src & 0xFF000000u) | rb | g;
}

}  // namespace ZT::UIA::DETAIL
