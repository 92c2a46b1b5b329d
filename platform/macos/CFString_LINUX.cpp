/*
 * Turns text between UTF-16 and three byte encodings: UTF-8 and two 8-bit ones. Bytes come in
 * through createWithBytes, which checks and widens them once; getBytes converts the stored units
 * back on demand and leaves them unchanged. The 8-bit encodings share ASCII below 0x80 and differ
 * in a 128-entry table for the upper half, read by index on the way in and searched on the way
 * out. Input that does not decode gives no object, while output that does not fit is replaced or
 * cuts the conversion short.
 */
#include "CFString_LINUX.h"

#include "Utf_LINUX.h"

namespace ZT::MACOS {

namespace {

// Bytes 0x80..0xFF; 0 marks a byte the encoding does not define.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// The index is the byte minus 0x80: byte 0x80 is entry 0, U+20AC, and byte 0x81 is entry 1,
// 0x0000, so createWithBytes refuses it.
constexpr char16_t kWindowsLatin1High[128] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};

// Every encoding except Windows Latin 1 gets the Mac Roman table, UTF-8 included, so callers must
// branch off UTF-8 first.
const char16_t* highTable(eCFStringEncoding encoding) {
    return encoding == eCFEncodingWindowsLatin1 ? kWindowsLatin1High : kMacRomanHigh;
}

// Strict UTF-8 to UTF-16; false on any malformed, overlong, surrogate or out-of-range sequence.
bool utf8ToUtf16(const unsigned char* p, std::size_t n, std::u16string& out) {
    for (std::size_t i = 0; i < n;) {
        char32_t c;
        const std::size_t len = decodeUtf8(p, n, i, c);
        // `out` may already hold the characters before the bad one, so callers must drop it on
        // false.
        if (len == 0) return false;
        appendUtf16(out, c);
        i += len;
    }
    return true;
}

}  // namespace

eCFStringEncoding CFStringGetSystemEncoding() { return eCFEncodingMacRoman; }

CFStringObject* CFStringObject::createWithCharacters(const char16_t* pUnits, std::size_t nUnits) {
    return new CFStringObject(pUnits && nUnits ? std::u16string(pUnits, nUnits) : std::u16string());
}

CFStringObject* CFStringObject::createWithBytes(const void* pBytes, std::size_t nBytes, eCFStringEncoding encoding) {
    const auto* p = static_cast<const unsigned char*>(pBytes);
    // Null bytes count as empty input whatever nBytes says, so neither branch reads through p and
    // the result is an empty string.
    if (!p) nBytes = 0;
    std::u16string units;
    if (encoding == eCFEncodingUTF8) {
        if (!utf8ToUtf16(p, nBytes, units)) return nullptr;
    } else {
        const char16_t* pHigh = highTable(encoding);
        units.reserve(nBytes);
        for (std::size_t i = 0; i < nBytes; ++i) {
            const char16_t u = p[i] < 0x80 ? p[i] : pHigh[p[i] - 0x80];
            // Byte 0x00 is valid text and also gives 0, hence the test on the byte as well as on
            // the table entry.
            if (p[i] >= 0x80 && u == 0) return nullptr;
            units.push_back(u);
        }
    }
    return new CFStringObject(std::move(units));
}

void CFStringObject::retain() { m_iRefCount.fetch_add(1, std::memory_order_relaxed); }

void CFStringObject::release() {
    if (m_iRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

std::size_t CFStringObject::getBytes(eCFStringEncoding encoding, char lossByte, std::string& out) const {
    const std::size_t n = m_units.size();
    std::size_t i = 0;
    while (i < n) {
        char32_t c = m_units[i];
        std::size_t len = 1;
        const bool isLead = c >= 0xD800 && c <= 0xDBFF;
        const bool pairs = isLead && i + 1 < n && m_units[i + 1] >= 0xDC00 && m_units[i + 1] <= 0xDFFF;
        if (pairs) {
            // Joins the ten low bits of each half: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. Both units are consumed together, so a pair the encoding cannot
            // hold costs one lossByte, not two.
            c = 0x10000 + ((c - 0xD800) << 10) + (m_units[i + 1] - 0xDC00);
            len = 2;
        }
        const bool unpaired = (c >= 0xD800 && c <= 0xDFFF);
        if (encoding == eCFEncodingUTF8) {
            if (unpaired) {
                if (!lossByte) return i;
                out.push_back(lossByte);
            } else {
                appendUtf8(out, c);
            }
        } else {
            int byte = -1;
            if (c < 0x80) {
                byte = static_cast<int>(c);
            } else if (!unpaired) {
                const char16_t* pHigh = highTable(encoding);
                // Searches the table in reverse: 0x00C4 is entry 0 of Mac Roman and becomes byte
                // 0x80. c is at least 0x80 here, so it never matches a 0 that marks an undefined
                // byte, and characters above 0xFFFF match nothing.
                for (int k = 0; k < 128; ++k)
                    if (pHigh[k] == c) { byte = 0x80 + k; break; }
            }
            if (byte < 0) {
                // Returning i leaves the failing character uncounted and the bytes before it in
                // `out`, so a caller can tell where conversion stopped.
                if (!lossByte) return i;
                out.push_back(lossByte);
            } else {
                out.push_back(static_cast<char>(byte));
            }
        }
        i += len;
    }
    return i;
}

}  // namespace ZT::MACOS
