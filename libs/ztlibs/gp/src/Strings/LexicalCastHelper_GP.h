#pragma once
// Number parsing with the classic ("C") stream rules.
#include <cstddef>
#include <string>

namespace ZT::GP::DETAIL {

// value = 0, then the ASCII text read as a whole: ok when the extraction succeeded and only
// white space follows. Empty or non-ASCII text fails.
void LexicalCastHelper(const std::string& text, float& value, bool* pOk);
void LexicalCastHelper(const std::string& text, int& value, bool* pOk);
void LexicalCastHelper(const std::string& text, double& value, bool* pOk);

// value = 0, then a number read from start (base 16 when hex). endPos: npos on failure, the text
// length when the reading stopped at the end, otherwise the position after the number.
void LexicalCastHelper(const std::string& text, float& value, bool* pOk, std::size_t* pEndPos, std::size_t start,
                       bool hex);
void LexicalCastHelper(const std::string& text, unsigned int& value, bool* pOk, std::size_t* pEndPos,
                       std::size_t start, bool hex);

}  // namespace ZT::GP::DETAIL
