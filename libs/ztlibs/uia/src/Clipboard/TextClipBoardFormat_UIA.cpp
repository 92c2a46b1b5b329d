#include "TextClipBoardFormat_UIA.h"

#include <cstring>
#include <memory>

#include "Utf_GP.h"

namespace ZT::UIA {

const ClipBoardFormatHandle& TextClipBoardFormat::FormatHandle() {
    static const ClipBoardFormatHandle s_handle(ClipBoardFormatHandle::s_StdTextFormat);
    return s_handle;
}

void TextClipBoardFormat::setValue(const std::string& utf8) {
    m_value = GP::utf_to_utf<char16_t, char, true>::apply(utf8);
    m_utf8.clear();
    m_bUnitsStale = false;
}

std::string TextClipBoardFormat::getValue() const& {
    if (m_bUnitsStale) return m_utf8;
    return GP::utf_to_utf<char, char16_t, true>::apply(m_value);
}

std::string TextClipBoardFormat::getValue() && {
    if (m_bUnitsStale) return std::move(m_utf8);
    return GP::utf_to_utf<char, char16_t, true>::apply(m_value);
}

const std::u16string& TextClipBoardFormat::getUnits() const {
    if (m_bUnitsStale) {
        m_value = GP::utf_to_utf<char16_t, char, true>::apply(m_utf8);
        m_bUnitsStale = false;
    }
    return m_value;
}

bool TextClipBoardFormat::readRawData(const void* bytes, size_t length) {
    // Up to the first NUL unit, each CR LF as a CR, without a leading byte order mark; written
    // through a pointer, so that a long text costs one plain pass.
    // (A u16string of that size would be filled unit by unit first.)
    const size_t n = length / 2;
    const std::unique_ptr<char16_t[]> buffer(new char16_t[n + 1]);
    char16_t* const begin = buffer.get();
    if (n > 0) std::memcpy(begin, bytes, n * 2);
    const char16_t* r = begin;
    const char16_t* const end = begin + n;
    char16_t* w = begin;
    for (; r != end && *r != 0; ++r) {
        *w++ = *r;
        if (*r == u'\r' && r + 1 != end && r[1] == u'\n') ++r;
    }
    const char16_t* first = begin;
    if (w != begin && *first == 0xFEFF) ++first;
    m_value.assign(first, size_t(w - first));
    m_utf8.clear();
    m_bUnitsStale = false;
    return true;
}

bool TextClipBoardFormat::readUtf8(const void* bytes, size_t length) {
    // The rules of readRawData, applied in place to the characters left once invalid bytes are
    // dropped.
    std::string text = GP::utf_to_utf<char, char, true>::apply(static_cast<const char*>(bytes), length);
    if (text.empty()) return false;
    const char* r = text.data();
    const char* const end = r + text.size();
    if (text.starts_with("\xEF\xBB\xBF")) r += 3;
    char* w = text.data();
    for (; r != end && *r != 0; ++r) {
        *w++ = *r;
        if (*r == '\r' && r + 1 != end && r[1] == '\n') ++r;
    }
    text.resize(size_t(w - text.data()));
    m_utf8 = std::move(text);
    m_bUnitsStale = true;
    return true;
}

void TextClipBoardFormat::writeRawData(void* buffer) const {
    const std::u16string& units = getUnits();
    if (!units.empty()) std::memcpy(buffer, units.data(), units.size() * 2);
}

}  // namespace ZT::UIA
