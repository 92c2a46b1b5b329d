#pragma once
// Integer point: drawing origins and positions.
#include <cstdint>

namespace ZT::GP {

struct Point {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Point() = default;
    constexpr Point(int32_t px, int32_t py) : x(px), y(py) {}

    constexpr bool operator==(const Point&) const = default;
};

}  // namespace ZT::GP
