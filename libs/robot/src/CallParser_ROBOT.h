#pragma once
// Reads an XML-RPC call into its method name and parameters. The text must be UTF-8 and hold
// only characters XML allows, so that nothing else (UTF-16 with or without a byte-order mark)
// ever reaches the XML parser; the parser itself stops at a document type or entity
// declaration, and at the first element or text past the limits below; a text with more markup
// than a call needs is refused before it is parsed, so that no call costs more than reading its
// bytes a few times. Text outside the Basic Multilingual Plane, written as bytes or as a
// character reference, gets one refusal. Every refusal throws rpc_fault.
#include <cstddef>
#include <string>
#include <string_view>

#include "Keyword_ROBOT.h"
#include "RpcFault_ROBOT.h"

namespace zt::robot::detail {

struct call_limits {
    size_t max_bytes = size_t(1) << 20;
    size_t max_depth = 256;      // element nesting
    size_t max_elements = 4096;  // a call of a few nested values stays far below it
    size_t max_value_nesting = 64;
    // '<', '&' and '=' together. Every tag, comment, CDATA section, instruction and reference
    // begins with one of the first two and every attribute has the third: the reader's work
    // per construct (a few microseconds at most) is bounded by their count.
    size_t max_markup = 16384;
    // Bytes of one text (a method, member or keyword name, a value), as read: what a keyword takes
    // are names and paths, and no path is longer. A longer one is refused as soon as it is seen,
    // so that a call of one huge value costs no more than one of many small ones.
    size_t max_text = 4096;
};

struct parsed_call {
    std::string method;
    argument_array params;
};

parsed_call parse_call(std::string_view xml, const call_limits& limits = call_limits());

}  // namespace zt::robot::detail
