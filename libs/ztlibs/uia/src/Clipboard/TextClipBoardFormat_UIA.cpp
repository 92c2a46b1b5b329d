#include "TextClipBoardFormat_UIA.h"

#include <cstring>
#include <memory>

#include "Utf_GP.h"

namespace ZT::UIA {

const ClipBoardFormatHandle& TextClipBoardFormat::FormatHandle() {
    static const ClipBoardFormatHandle s_handle(ClipBoardFormatHandle::s_StdTextFormat);
    return s_handle;
}

void TextClipBoardFormat::setValue(const std::string& utf8) { m_value = GP::utf_to_utf<char16_t, char, true>::apply(utf8); }

std::string TextClipBoardFormat::getValue() const { return GP::utf_to_utf<char, char16_t, true>::apply(m_value); }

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
    return true;
}

void TextClipBoardFormat::writeRawData(void* buffer) const {
    std::memset(buffer, 0, getRawDataSize());
    if (!m_value.empty()) std::memcpy(buffer, m_value.data(), m_value.size() * 2);
}

}  // namespace ZT::UIA
