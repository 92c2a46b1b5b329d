#pragma once
#include <cstdint>

namespace ZT::GP {

// A classic four-character type code; the first character is the most significant byte
// ('WAVE' is 0x57415645).
using FileTypeMacMagic = uint32_t;

constexpr FileTypeMacMagic makeMacMagic(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

}  // namespace ZT::GP
