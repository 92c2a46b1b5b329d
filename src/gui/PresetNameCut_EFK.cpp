/*
 * Shortens text by trying ever shorter prefixes against a caller-supplied width function, after
 * replacing malformed bytes so that each cut falls between whole characters.
 */
#include "PresetNameCut_EFK.h"

#include "Utf_LINUX.h"

namespace ZT::EFK::GUI {

namespace {
constexpr const char* kEllipsis = "...";
constexpr char32_t kReplacement = 0xFFFD;
}  // namespace

std::string sanitizeUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t n = ZT::MACOS::decodeUtf8(p, text.size(), i, c);
        // A length of 0 marks a byte that starts no valid sequence; skipping just that byte lets
        // decoding resume at the next one.
        if (n == 0) {
            ZT::MACOS::appendUtf8(out, kReplacement);
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

std::string cutToWidth(const std::string& text, int available, const std::function<int(const std::string&)>& width)
{
    const std::string clean = sanitizeUtf8(text);
    if (width(clean) <= available)
        return clean;
    // Byte counts that end on a character boundary, longest first.
    for (size_t n = clean.size(); n > 0; --n) {
        const auto next = static_cast<unsigned char>(n < clean.size() ? clean[n] : 0);
        // A continuation byte after the cut means it would split a character: for bytes 61 C3 A9,
        // n = 2 is skipped.
        if ((next & 0xC0) == 0x80)
            continue;
        std::string candidate = clean.substr(0, n) + kEllipsis;
        if (width(candidate) <= available)
            return candidate;
    }
    // Returned even when the dots alone are wider than available.
    return kEllipsis;
}

}  // namespace ZT::EFK::GUI
