#pragma once
// Ordering of NUL-terminated texts by code point, optionally without regard to case.
#include <cstring>

namespace ZT::GP {

// -1, 0 or 1. The char form reads UTF-8 and upper-cases code points when caseSensitive is
// false. From the first byte where either text holds invalid UTF-8 on, the rest of both texts
// is compared byte by byte (names on Linux need not be UTF-8), so it never throws.
template <typename C>
int wstrcmpc(const C* a, const C* b, bool caseSensitive);

template <>
int wstrcmpc<char>(const char* a, const char* b, bool caseSensitive);

}  // namespace ZT::GP
