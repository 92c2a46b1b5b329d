#include "TextClipBoardFormat_UIA.h"

#include <cstring>

#include "Utf_GP.h"

namespace ZT::UIA {

const ClipBoardFormatHandle& TextClipBoardFormat::FormatHandle() {
    static const ClipBoardFormatHandle s_handle(ClipBoardFormatHandle::s_StdTextFormat);
    return s_handle;
}

void TextClipBoardFormat::setValue(const std::string& utf8) { m_value = GP::utf_to_utf<char16_t, char, true>::apply(utf8); }

std::string TextClipBoardFormat::getValue() const { return GP::utf_to_utf<char, char16_t, true>::apply(m_value); }

bool TextClipBoardFormat::readRawData(const void* bytes, size_t length) {
    std::u16string units;
    const size_t n = length / 2;
    units.reserve(n);
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) {
        char16_t u;
        std::memcpy(&u, p + 2 * i, 2);
        if (u == 0) break;
        units.push_back(u);
    }
    std::u16string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        out.push_back(units[i]);
        if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;
    }
    if (!out.empty() && out[0] == 0xFEFF) out.erase(0, 1);
    m_value = std::move(out);
    return true;
}

void TextClipBoardFormat::writeRawData(void* buffer) const {
    std::memset(buffer, 0, getRawDataSize());
    if (!m_value.empty()) std::memcpy(buffer, m_value.data(), m_value.size() * 2);
}

}  // namespace ZT::UIA
