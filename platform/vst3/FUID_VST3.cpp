/*
 * Converts class ids between 16 raw bytes and hexadecimal text, two digits per byte with the high
 * half first.
 */
#include "FUID_VST3.h"

#include <cstring>

namespace Steinberg {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool FUID::fromString(const char* text) {
    // The exact length keeps the pair reads below inside the text.
    if (!text || std::strlen(text) != kTextLength) return false;
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) {
        const int hi = hexValue(text[2 * i]);
        const int lo = hexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The digits '5' and '6' give 5 << 4 | 6 = 0x56.
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    // Parsed into a separate object so that a rejected text, such as 32 zeros, leaves this id
    // untouched.
    FUID parsed;
    std::memcpy(parsed.m_data, bytes, 16);
    if (!parsed.isValid()) return false;
    *this = parsed;
    return true;
}

std::string FUID::toString() const {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(kTextLength, '0');
    for (int i = 0; i < 16; ++i) {
        text[size_t(2 * i)] = kDigits[m_data[i] >> 4];
        text[size_t(2 * i + 1)] = kDigits[m_data[i] & 15];
    }
    return text;
}

bool FUID::isValid() const {
    for (uint8_t b : m_data)
        if (b) return true;
    return false;
}

void FUID::toBytes(uint8_t out[16]) const { std::memcpy(out, m_data, 16); }

bool FUID::operator==(const FUID& other) const { return std::memcmp(m_data, other.m_data, 16) == 0; }

}  // namespace Steinberg
