#pragma once
// Checks of text from and to a client: what the XML parser may read, and what the XML-RPC
// library can hold.
#include <cstddef>
#include <string_view>

namespace zt::robot::detail {

// Well-formed UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool is_valid_utf8(std::string_view text);

enum class xml_text { ok, not_utf8, non_bmp };
// What a call's text is: UTF-8 of characters XML allows (no NUL or other control but tab, line
// feed and carriage return, no U+FFFE or U+FFFF), any of them outside the Basic Multilingual
// Plane, or something else. UTF-16 of any kind is not_utf8: its byte-order mark is not UTF-8 and
// without one its markup holds NUL bytes.
xml_text classify_xml_text(std::string_view text);

// The one answer to text the XML-RPC library cannot hold, in a call or in a keyword's result.
inline constexpr const char* kNonBmpText =
    "Text with characters outside the Basic Multilingual Plane (such as emoji) is not supported";
bool has_non_bmp(std::string_view utf8);

}  // namespace zt::robot::detail
