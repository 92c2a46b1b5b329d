/*
 * Converts UTF-8 text to normalisation form C with ICU, by way of a UTF-16 UnicodeString and back.
 */
#include "NormalizedString_EFK.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace ZT::EFK {

std::string to_normalized_utf8_string(const std::string& utf8) {
    if (utf8.empty())
        return std::string();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // If ICU cannot supply the normaliser, or normalising fails below, the input comes back
    // unchanged.
    if (U_FAILURE(status) || nfc == nullptr)
        return utf8;
    const icu::UnicodeString normalized = nfc->normalize(icu::UnicodeString::fromUTF8(utf8), status);
    if (U_FAILURE(status))
        return utf8;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

}  // namespace ZT::EFK
