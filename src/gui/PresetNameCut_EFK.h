#pragma once
// Fitting a preset name into the header's name label: the longest leading run of whole UTF-8
// characters that fits together with "...", followed by "...". Invalid UTF-8 is shown with
// replacement characters.
#include <functional>
#include <string>

namespace ZT::EFK::GUI {

// The text with every malformed UTF-8 sequence replaced by U+FFFD.
std::string sanitizeUtf8(const std::string& text);

// The text as shown in `available` pixels, measured with `width`: the whole (sanitised) text when
// it fits, else its longest leading run of whole characters that fits with "..." appended, else
// "..." alone.
std::string cutToWidth(const std::string& text, int available, const std::function<int(const std::string&)>& width);

}  // namespace ZT::EFK::GUI
