#pragma once
// Version numbers: the value type of the platform library, its text form and its parser.
#include <string>

#include "VersionNumber_GP.h"

namespace zt::commons {

using VersionNumber = ZT::GP::VersionNumber;

// True when the four numbers add up to 0 (32-bit, wrapping); the build flag is not looked at.
bool isNull(const VersionNumber& v);
// "major[.minor[.patch[.build]]]" with `parts` numbers (0 and 1 give the major number alone,
// more than 4 give four). The build flag is not looked at.
std::string toString(const VersionNumber& v, unsigned parts);
// A packed version major * 10000000 + minor * 100000 + patch (10700014 is 1.7.14).
VersionNumber toVersionNumberFromBoostVersion(int packed);
// Any thread. Reads blanks, numbers joined by single separators ('.', '-', '_', '/', space),
// trailing separators and a revision mark "(C<n>)" or "(R<n>)"; stops at the first character
// that does not fit and keeps the numbers read until then. A run of digits that does not fit
// in 32 bits is no number. Major, minor, patch and build are the first four numbers; the build
// flag is set when there were four or more.
VersionNumber toVersionNumber(const std::string& text);

}  // namespace zt::commons
