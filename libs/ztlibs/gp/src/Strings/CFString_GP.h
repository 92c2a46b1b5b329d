#pragma once
// Bridges between UTF-8 text and the platform's string objects.
#include <string>

#include "CFString_LINUX.h"
#include "CharSequence_GP.h"

namespace zt::corefoundation {

namespace detail {
// Releases its object, when not null, at destruction.
template <typename T>
class ScopedCFTypeRef {
public:
    explicit ScopedCFTypeRef(T pObject = nullptr) noexcept : m_pObject(pObject) {}
    ~ScopedCFTypeRef() {
        if (m_pObject) m_pObject->release();
    }
    ScopedCFTypeRef(const ScopedCFTypeRef&) = delete;
    ScopedCFTypeRef& operator=(const ScopedCFTypeRef&) = delete;
    T get() const noexcept { return m_pObject; }

private:
    T m_pObject;
};
}  // namespace detail

// UTF-8 bytes of a string (not null); empty when it does not convert.
std::string utf8String(ZT::MACOS::CFStringRef string);

}  // namespace zt::corefoundation

namespace ZT::GP {

// Owns one platform string made from UTF-8 (lenient).
class CFString {
public:
    CFString(CharSequence<char> text, bool unused = false);
    ~CFString();
    CFString(const CFString&) = delete;
    CFString& operator=(const CFString&) = delete;

    ZT::MACOS::CFStringRef get() const noexcept { return m_pString; }
    operator ZT::MACOS::CFStringRef() const noexcept { return m_pString; }

private:
    ZT::MACOS::CFStringRef m_pString;
};

// The UTF-8 text of a platform string (lenient); null gives the empty string.
class StringCF : public std::string {
public:
    explicit StringCF(ZT::MACOS::CFStringRef string);
};

// Owns one Cocoa string (may be null).
class NSStringRef {
public:
    NSStringRef() = default;
    ~NSStringRef();
    NSStringRef(const NSStringRef&) = delete;
    NSStringRef& operator=(const NSStringRef&) = delete;

    // New string owned by the caller; null (or a new empty string when createEmpty) for
    // null or empty text.
    static ZT::MACOS::NSStringPtr str2NSString(const char* pText, bool createEmpty);
    static ZT::MACOS::NSStringPtr str2NSString(const std::string& text, bool createEmpty);
    void createWith(const char* pText, bool createEmpty);
    void createWith(const std::string& text, bool createEmpty);

    ZT::MACOS::NSStringPtr get() const noexcept { return m_pString; }

private:
    ZT::MACOS::NSStringPtr m_pString = nullptr;
};

}  // namespace ZT::GP
