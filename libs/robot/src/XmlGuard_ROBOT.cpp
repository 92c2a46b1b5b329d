#include "XmlGuard_ROBOT.h"

#include <cstdint>

namespace zt::robot::detail {

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1Fu;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0Fu;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07u;
        else return false;
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (p[i + k] & 0x3Fu);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

size_t xml_depth(std::string_view text, size_t limit) {
    size_t depth = 0, deepest = 0;
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            const size_t end = text.find("-->", i + 4);
            if (end == std::string_view::npos) break;
            i = end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            const size_t end = text.find("]]>", i + 9);
            if (end == std::string_view::npos) break;
            i = end + 3;
            continue;
        }
        const size_t close = text.find('>', i + 1);
        if (close == std::string_view::npos) break;
        if (rest.size() > 1 && (rest[1] == '?' || rest[1] == '!')) {
            i = close + 1;
            continue;
        }
        if (rest.size() > 1 && rest[1] == '/') {
            if (depth > 0) --depth;
        } else if (text[close - 1] != '/') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        }
        i = close + 1;
    }
    return deepest;
}

bool has_markup_declaration(std::string_view text) {
    for (size_t i = 0; (i = text.find("<!", i)) != std::string_view::npos;) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            const size_t end = text.find("-->", i + 4);
            if (end == std::string_view::npos) return false;
            i = end + 3;
        } else if (rest.starts_with("<![CDATA[")) {
            const size_t end = text.find("]]>", i + 9);
            if (end == std::string_view::npos) return false;
            i = end + 3;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace zt::robot::detail
