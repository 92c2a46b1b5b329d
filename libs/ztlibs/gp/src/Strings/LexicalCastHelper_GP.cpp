/*
 * Parses numbers through streams fixed to the classic locale, so the decimal separator is a point
 * whatever the program's locale. One form requires the whole text to be a number; the other starts
 * at a given position and reports where the number ended. Failure is reported through the optional
 * pointers.
 */
#include "LexicalCastHelper_GP.h"

#include <locale>
#include <sstream>

#include "StringUtil_GP.h"

namespace ZT::GP::DETAIL {

namespace {

template <typename T>
void castWhole(const std::string& text, T& value, bool* pOk) {
    value = 0;
    bool ok = false;
    // Text with non-ASCII characters fails at once and leaves value 0.
    if (StringUtil::isAscii(text)) {
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        in >> value;
        if (!in.fail()) {
            in >> std::ws;
            // "12" and "12 " succeed and "12x" fails, though value then still holds 12. Only eof()
            // is tested, because skipping blanks when already at the end may set the fail bit.
            ok = in.eof();
        }
    }
    if (pOk) *pOk = ok;
}

template <typename T>
void castFrom(const std::string& text, T& value, bool* pOk, std::size_t* pEndPos, std::size_t start, bool hex) {
    value = 0;
    const std::string ascii = StringUtil::toAscii(text);
    bool ok = false;
    std::size_t end = StringUtil::npos;
    if (!ascii.empty() && start < ascii.size()) {
        std::istringstream in(ascii);
        in.imbue(std::locale::classic());
        if (start != 0) in.seekg(static_cast<std::streamoff>(start));
        // For an unsigned int, "ff" then reads as 255.
        if (hex) in >> std::hex;
        in >> value;
        ok = !in.fail();
        // After reaching the end tellg() would return -1, so the text's size is used instead. "12
        // dB" from 0 ends at 2. On failure the end stays npos.
        if (ok) end = in.eof() ? ascii.size() : static_cast<std::size_t>(in.tellg());
    }
    // An overflowing number makes the stream store the type's limit, which is reset to 0 here.
    if (!ok) value = 0;
    if (pOk) *pOk = ok;
    if (pEndPos) *pEndPos = end;
}

}  // namespace

void LexicalCastHelper(const std::string& text, float& value, bool* pOk) { castWhole(text, value, pOk); }
void LexicalCastHelper(const std::string& text, int& value, bool* pOk) { castWhole(text, value, pOk); }
void LexicalCastHelper(const std::string& text, double& value, bool* pOk) { castWhole(text, value, pOk); }

void LexicalCastHelper(const std::string& text, float& value, bool* pOk, std::size_t* pEndPos, std::size_t start,
                       bool hex) {
    castFrom(text, value, pOk, pEndPos, start, hex);
}

void LexicalCastHelper(const std::string& text, unsigned int& value, bool* pOk, std::size_t* pEndPos,
                       std::size_t start, bool hex) {
    castFrom(text, value, pOk, pEndPos, start, hex);
}

}  // namespace ZT::GP::DETAIL
