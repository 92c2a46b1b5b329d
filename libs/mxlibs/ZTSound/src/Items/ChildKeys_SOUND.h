#pragma once
// Child-key numbering shared by the items that keep their own key ranges.
#include <cstdint>
#include <optional>

#include "Container_SOUND.h"

namespace ZT::SOUND::DETAIL {

// Banks of a bank container and presets of a preset container count from here.
inline constexpr uint32_t kFirstListKey = 100;

// The first key from `start` that no child uses; none when every key up to 0xFFFFFFFE is taken.
inline std::optional<uint32_t> firstFreeKey(const Container& children, uint32_t start)
{
    for (uint32_t key = start; key != 0xFFFFFFFF; ++key)
        if (!children.containsKey(key))
            return key;
    return std::nullopt;
}

}  // namespace ZT::SOUND::DETAIL
