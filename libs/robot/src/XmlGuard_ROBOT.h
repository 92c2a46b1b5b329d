#pragma once
// Cheap checks of a call's text before the XML-RPC parser sees it, so that hostile input is
// refused without building a tree for it.
#include <cstddef>
#include <string_view>

namespace zt::robot::detail {

// Well-formed UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The deepest element nesting of the text, counted from its tags; stops counting (and returns a
// value above limit) as soon as limit is passed. Comments, processing instructions, CDATA and
// declarations do not nest.
size_t xml_depth(std::string_view text, size_t limit);

// True when the text holds a markup declaration ("<!DOCTYPE", "<!ENTITY" and the like): any "<!"
// outside comments and CDATA sections that does not open one of them.
bool has_markup_declaration(std::string_view text);

}  // namespace zt::robot::detail
