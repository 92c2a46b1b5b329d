#pragma once
// Form and chunk tags of the preset-exchange file, shared by its reader and writer.
#include <cstdint>

#include "Riff_DLV.h"

namespace dlvf::DETAIL {

inline constexpr uint32_t kFormType = riff::makeTag('Z', 'T', 'K', 'S');
inline constexpr uint32_t kSoundInfoTag = riff::makeTag('Z', 'T', 'S', 'I');
inline constexpr uint32_t kControllerMapsTag = riff::makeTag('Z', 'T', 'C', 'A');
inline constexpr uint32_t kPluginIdTag = riff::makeTag('P', 'L', 'I', 'D');
inline constexpr uint32_t kPluginChunkTag = riff::makeTag('P', 'C', 'H', 'K');
inline constexpr uint32_t kChunkVersion = 1;

}  // namespace dlvf::DETAIL
