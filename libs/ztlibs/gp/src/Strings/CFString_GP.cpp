/*
 * Converts between UTF-8 text and platform string objects, passing through UTF-16 when it creates
 * one. Each created object has to be released once: the owning classes do so in their destructors,
 * while callers of str2NSString do it themselves. In the other direction, utf8String gives all or
 * nothing, whereas StringCF converts leniently.
 */
#include "CFString_GP.h"

#include <cstring>

#include "Utf_GP.h"

namespace zt::corefoundation {

std::string utf8String(ZT::MACOS::CFStringRef string) {
    std::string out;
    const std::size_t converted = string->getBytes(ZT::MACOS::eCFEncodingUTF8, 0, out);
    // A partial conversion gives an empty result rather than a shortened text.
    if (converted != string->length()) return std::string();
    // The text ends at the first NUL, as a C string would: "ab", NUL, "cd" gives "ab".
    const auto nul = out.find('\0');
    if (nul != std::string::npos) out.resize(nul);
    return out;
}

}  // namespace zt::corefoundation

namespace ZT::GP {

using ZT::MACOS::CFStringObject;

CFString::CFString(CharSequence<char> text, bool) {
    const std::u16string units = utf_to_utf<char16_t, char, true>::apply(text.data(), text.size());
    m_pString = CFStringObject::createWithCharacters(units.data(), units.size());
}

CFString::~CFString() { m_pString->release(); }

StringCF::StringCF(ZT::MACOS::CFStringRef string) {
    if (!string || string->length() == 0) return;
    assign(utf_to_utf<char, char16_t, true>::apply(string->characters()));
}

NSStringRef::~NSStringRef() {
    if (m_pString) m_pString->release();
}

ZT::MACOS::NSStringPtr NSStringRef::str2NSString(const char* pText, bool createEmpty) {
    if (!pText || !*pText) return createEmpty ? CFStringObject::createWithCharacters(nullptr, 0) : nullptr;
    const std::u16string units = utf_to_utf<char16_t, char, true>::apply(pText, std::strlen(pText));
    return CFStringObject::createWithCharacters(units.data(), units.size());
}

ZT::MACOS::NSStringPtr NSStringRef::str2NSString(const std::string& text, bool createEmpty) {
    if (text.empty()) return createEmpty ? CFStringObject::createWithCharacters(nullptr, 0) : nullptr;
    const std::u16string units = utf_to_utf<char16_t, char, true>::apply(text);
    return CFStringObject::createWithCharacters(units.data(), units.size());
}

void NSStringRef::createWith(const char* pText, bool createEmpty) {
    // The old string is released before the text is read, so pText must not point into memory that
    // the old string keeps alive. Pointers obtained from get() earlier are no longer covered by
    // this owner.
    if (m_pString) m_pString->release();
    m_pString = str2NSString(pText, createEmpty);
}

void NSStringRef::createWith(const std::string& text, bool createEmpty) {
    if (m_pString) m_pString->release();
    m_pString = str2NSString(text, createEmpty);
}

}  // namespace ZT::GP
