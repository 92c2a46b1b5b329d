#pragma once
// Stand-in for immutable Core Foundation strings (and the Cocoa strings bridged to them):
// reference-counted UTF-16 text with conversions to and from the legacy 8-bit encodings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CFType_LINUX.h"

namespace ZT::MACOS {

enum eCFStringEncoding : std::uint32_t {
    eCFEncodingMacRoman = 0,
    eCFEncodingWindowsLatin1 = 0x0500,
    eCFEncodingUTF8 = 0x08000100,
};

// The system's 8-bit encoding for western text.
eCFStringEncoding CFStringGetSystemEncoding();

class CFStringObject : public CFTypeObject {
public:
    static constexpr eTypeID kTypeID = eString;

    // New string (count 1) holding a copy of the units; units are taken as they are.
    static CFStringObject* createWithCharacters(const char16_t* pUnits, std::size_t nUnits);
    // New string from bytes in the encoding; null when the bytes are not valid in it.
    static CFStringObject* createWithBytes(const void* pBytes, std::size_t nBytes, eCFStringEncoding encoding);

    const std::u16string& characters() const { return m_units; }
    std::size_t length() const { return m_units.size(); }

    // Appends the text in the encoding to `out`. A character the encoding cannot hold becomes
    // lossByte, or, when lossByte is 0, ends the conversion. Returns the UTF-16 units converted.
    std::size_t getBytes(eCFStringEncoding encoding, char lossByte, std::string& out) const;

private:
    explicit CFStringObject(std::u16string units) : CFTypeObject(eString), m_units(std::move(units)) {}
    ~CFStringObject() override = default;

    std::u16string m_units;
};

using CFStringRef = CFStringObject*;
using NSStringPtr = CFStringObject*;  // Cocoa strings are the same objects

}  // namespace ZT::MACOS
