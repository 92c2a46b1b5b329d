#pragma once
// Conversions between UTF-8 and the legacy 8-bit encodings.
#include <string>

#include "CharSequence_GP.h"

namespace ZT::GP {

// UTF-8 text of bytes given in an encoding. Invalid input gives the empty string (8-bit
// encodings) or loses the invalid sequences (UTF-8 forms).
class StringEncoding : public std::string {
public:
    enum eEncoding {
        eMacRoman = 0,
        eSystem = 1,
        eMacRoman2 = 2,
        eWindowsLatin1 = 3,
        ePercentEncodedUTF8 = 4,  // to UTF-8: percent-decoded, then filtered; from UTF-8: UTF-8
        eUTF8 = 5,
        eUTF8Filtered = 6,        // to UTF-8: filtered copy; from UTF-8: copied unchanged
    };

    StringEncoding(CharSequence<char> text, int encoding);
};

// The UTF-8 text in the encoding; characters it cannot hold become '?', and *pLoss (when given)
// tells whether any did. The result ends at the first NUL.
std::string wstrToEncoded(CharSequence<char> text, int encoding, bool* pLoss);

}  // namespace ZT::GP
