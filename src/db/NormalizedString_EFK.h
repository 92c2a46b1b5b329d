#pragma once
// Preset names are kept in Unicode normalisation form C, so names that differ only in their
// normalisation (a letter with a combining accent against the precomposed letter) are equal.
#include <string>

namespace ZT::EFK {

// UTF-8 in, UTF-8 in form C out; an empty input gives an empty result. Invalid sequences
// become U+FFFD.
std::string to_normalized_utf8_string(const std::string& utf8);

}  // namespace ZT::EFK
