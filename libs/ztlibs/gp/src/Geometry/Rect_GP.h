#pragma once
// Integer rectangle; right and bottom are exclusive.
#include <cstdint>

namespace ZT::GP {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    constexpr bool isEmpty() const { return !(left < right && top < bottom); }
    // Not smaller than `r` on any side.
    constexpr bool contains(const Rect& r) const
    {
        return left <= r.left && top <= r.top && right >= r.right && bottom >= r.bottom;
    }
    constexpr bool overlaps(const Rect& r) const
    {
        return left < r.right && r.left < right && top < r.bottom && r.top < bottom;
    }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace ZT::GP
