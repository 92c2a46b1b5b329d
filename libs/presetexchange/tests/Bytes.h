/*
 * Lets tests spell binary data as lists of integers and compare it as spaced hex, so a mismatch
 * prints readably.
 */
#pragma once
// Byte-string helpers for exact-bytes tests.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace pxtest {

inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(static_cast<uint8_t>(v)));
    return s;
}

inline std::string hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps both digit indexes within 0 to 15; a negative char would index
    // before the array.
    for (unsigned char c : s) {
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace pxtest
