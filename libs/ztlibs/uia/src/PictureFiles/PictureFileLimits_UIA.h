#pragma once
// The picture sizes the file readers accept, checked before anything is allocated: a file
// cannot make the picture ask for more than 256 MiB, whatever its header claims.
#include <cstdint>

namespace ZT::UIA::DETAIL {

inline constexpr uint32_t kMaxPictureFileSide = 16384;
inline constexpr uint64_t kMaxPictureFilePixels = uint64_t(1) << 26;

inline bool isAcceptablePictureFileSize(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaxPictureFileSide && height <= kMaxPictureFileSide &&
           width * height <= kMaxPictureFilePixels;
}

}  // namespace ZT::UIA::DETAIL
