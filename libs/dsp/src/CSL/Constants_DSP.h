#pragma once

namespace ZT::DSP::CSL {

// The library's pi; constant-initialised, so it holds before any static constructor runs.
inline constexpr double CSL_PI = 3.141592653589793;

} // namespace ZT::DSP::CSL
