/*
 * Turns the text of an XML-RPC call into a parsed_call. parse_call screens the whole text first
 * (size, encoding, amount of markup), then feeds it to expat in pieces, whose callbacks drive a
 * builder that keeps one frame per open element. There start checks each element against the one
 * it sits in, text collects characters, and end hands the finished result to the parent frame, so
 * values are built from the inside out. A refusal met inside a callback is stored rather than
 * thrown, and parse_call throws it once the parser has returned.
 */
#include "CallParser_ROBOT.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <xmlrpc-c/base.h>
#include <xmlrpc-c/base64.hpp>
#include <xmlrpc-c/girerr.hpp>

#include "XmlGuard_ROBOT.h"

namespace zt::robot::detail {

namespace {

// The typed text elements share the one kind scalar; which of them it is stands in the frame's
// type.
enum class node {
    methodCall, methodName, params, param, value, scalar, nil, array, data, structure, member, name
};

enum class scalar { i4, i8, boolean, dbl, string, datetime, base64 };

// One open element: what it is, its text, and what its children made of it.
struct frame {
    node kind = node::methodCall;
    scalar type = scalar::string;
    std::string text;
    // Also set on an array when its data opens. It is set as the child opens, not as it closes, so
    // a second child is refused at its start tag.
    bool hasChild = false;  // a value's type element, a member's value, a call's name
    // A param uses it too. It stays uninstantiated until deliver fills it, which is how finish
    // notices a missing value.
    xmlrpc_c::value result;                                      // value and member: their value
    // An array holds them as well, handed up by its data element when that closes.
    std::vector<xmlrpc_c::value> items;                          // params, data
    // Kept in document order, repeated names included, until the struct closes.
    std::vector<std::pair<std::string, xmlrpc_c::value>> members;  // struct
    std::string memberName;
    bool hasName = false;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Accepts the whole trimmed text or nothing: " +42 " gives 42, while "12a" fails because parsing
// stops before the end, and a number too large for Int fails through ec. On false the caller must
// not use out.
template <class Int>
bool readInteger(std::string_view s, Int& out) {
    s = trimmed(s);
    // from_chars takes a minus sign but no plus sign, so one plus is removed by hand.
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Serves a single parse: counters, flags and the stored fault are never reset, and take moves the
// call out.
class builder {
public:
    builder(XML_Parser p, const call_limits& limits, bool references)
        : m_parser(p), m_limits(limits), m_bReferences(references) {}

    // Attributes are ignored, whatever the element.
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char**) {
        guarded(self, [&](builder& b) { b.start(name); });
    }
    static void XMLCALL onEnd(void* self, const XML_Char*) {
        guarded(self, [](builder& b) { b.end(); });
    }
    static void XMLCALL onText(void* self, const XML_Char* s, int len) {
        guarded(self, [&](builder& b) { b.text(std::string_view(s, size_t(len))); });
    }
    // A document type may declare entities that expand without bound: the parse ends at it.
    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<builder*>(self)->fail(XMLRPC_PARSE_ERROR,
                                          "Call XML with a document type or entity declaration is refused");
    }
    static void XMLCALL onEntity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
        onDoctype(self, nullptr, nullptr, nullptr, 0);
    }

    // The first fault wins, so a later one that merely follows from it cannot hide the cause. The
    // stop is final (not resumable), yet expat may still make a callback or two after it, such as
    // the end of an empty element; start, text and end therefore return at once when a fault is
    // set.
    void fail(int code, std::string text) {
        if (m_fault) return;
        m_fault = rpc_fault{code, std::move(text)};
        XML_StopParser(m_parser, XML_FALSE);
    }
    const std::optional<rpc_fault>& fault() const { return m_fault; }

    parsed_call take() {
        // m_done is set only when the methodCall element closes with a method name seen.
        if (!m_done) throw rpc_fault{XMLRPC_PARSE_ERROR, "Call XML has no complete methodCall element"};
        return std::move(m_call);
    }

private:
    // Nothing may be thrown through the parser's C frames.
    template <class F>
    static void guarded(void* self, F f) {
        builder& b = *static_cast<builder*>(self);
        // Errors the XML-RPC library throws while a value is built become faults here, with the
        // library's own text; anything else counts as an internal error.
        try {
            f(b);
        } catch (const girerr::error& e) {
            b.fail(XMLRPC_PARSE_ERROR, e.what());
        } catch (...) {
            b.fail(XMLRPC_INTERNAL_ERROR, "Out of memory while reading the call");
        }
    }

    void start(std::string_view name) {
        if (m_fault) return;
        // Counted over the whole call and never lowered, unlike the depth: with the default limit
        // the 4096th element passes and the 4097th is refused.
        if (++m_iElements > m_limits.max_elements)
            return fail(XMLRPC_LIMIT_EXCEEDED_ERROR, "Call XML has too many elements");
        if (m_stack.size() >= m_limits.max_depth)
            return fail(XMLRPC_LIMIT_EXCEEDED_ERROR, "Call XML is nested too deeply");
        frame f;
        // Texts reuse the buffers of closed elements: a call of many values costs few allocations.
        if (!m_spare.empty()) {
            f.text = std::move(m_spare.back());
            m_spare.pop_back();
            f.text.clear();
        }
        // For a scalar, expected also leaves the type in m_scalar, which is copied into the frame
        // before another element can overwrite it.
        f.kind = expected(name);
        // After a refusal the kind just returned is only a placeholder, so nothing may be pushed.
        if (m_fault) return;
        if (f.kind == node::scalar) f.type = m_scalar;
        if (f.kind == node::array || f.kind == node::structure) {
            // Counts open arrays and structs only; finish lowers it as each closes, so siblings do
            // not add up. With the default of 64, the 65th one inside another is refused.
            if (++m_iValueNesting > m_limits.max_value_nesting)
                return fail(XMLRPC_LIMIT_EXCEEDED_ERROR, "Call XML values are nested too deeply");
        }
        m_stack.push_back(std::move(f));
    }

    // The node an element of this name is inside the open one, or a fault.
    node expected(std::string_view name) {
        auto wrong = [&]() {
            fail(XMLRPC_PARSE_ERROR, "Unexpected element <" + std::string(name.substr(0, 64)) + "> in call XML");
            return node::methodCall;
        };
        // Only one root is accepted, and it must be a methodCall.
        if (m_stack.empty()) return m_done || name != "methodCall" ? wrong() : node::methodCall;
        frame& top = m_stack.back();
        switch (top.kind) {
            case node::methodCall:
                if (name == "methodName" && !top.hasChild) return top.hasChild = true, node::methodName;
                // hasChild means methodName has been opened, so params must follow it and may
                // appear once. A call without params is accepted and has no parameters.
                if (name == "params" && top.hasChild && !m_haveParams) return m_haveParams = true, node::params;
                return wrong();
            case node::params:
                return name == "param" ? node::param : wrong();
            case node::param:
            case node::data:
                return name == "value" ? node::value : wrong();
            case node::member:
                // The name must come before the value, and each may occur once: when the value
                // closes, the member's name is already known.
                if (name == "name" && !top.hasName) return top.hasName = true, node::name;
                if (name == "value" && top.hasName && !top.hasChild) return top.hasChild = true, node::value;
                return wrong();
            case node::structure:
                return name == "member" ? node::member : wrong();
            case node::array:
                return name == "data" && !top.hasChild ? (top.hasChild = true, node::data) : wrong();
            case node::value:
                if (top.hasChild) return wrong();
                top.hasChild = true;
                if (name == "array") return node::array;
                if (name == "struct") return node::structure;
                if (name == "nil" || name == "ex:nil") return node::nil;
                if (name == "i4" || name == "int") return m_scalar = scalar::i4, node::scalar;
                if (name == "i8" || name == "ex:i8") return m_scalar = scalar::i8, node::scalar;
                if (name == "boolean") return m_scalar = scalar::boolean, node::scalar;
                if (name == "double") return m_scalar = scalar::dbl, node::scalar;
                if (name == "string") return m_scalar = scalar::string, node::scalar;
                if (name == "dateTime.iso8601") return m_scalar = scalar::datetime, node::scalar;
                if (name == "base64") return m_scalar = scalar::base64, node::scalar;
                return wrong();
            default:
                return wrong();  // names, scalars and nil hold text only
        }
    }

    void text(std::string_view s) {
        // Once a fault is set the stack may no longer match the parser's position.
        if (m_fault || m_stack.empty()) return;
        // A character reference reaches here decoded: the same answer as the bytes get (which
        // never reach the parser).
        if (m_bReferences && has_non_bmp(s)) return fail(XMLRPC_INVALID_UTF8_ERROR, kNonBmpText);
        frame& top = m_stack.back();
        // expat may deliver one text in several pieces, so the sum is checked, and before
        // appending: a frame's text never grows past max_text. A text of exactly that size passes.
        if (top.text.size() + s.size() > m_limits.max_text)
            return fail(XMLRPC_LIMIT_EXCEEDED_ERROR,
                        "Call XML holds a text longer than " + std::to_string(m_limits.max_text) + " bytes");
        // Text beside elements (between them, or around a value's type element) is layout.
        if (top.kind == node::value || top.kind == node::scalar || top.kind == node::methodName || top.kind == node::name)
            top.text.append(s);
        else if (!trimmed(s).empty())
            fail(XMLRPC_PARSE_ERROR, "Unexpected text in call XML");
    }

    void end() {
        if (m_fault) return;
        // The frame leaves the stack before finish runs, so that m_stack.back() there is the
        // parent. expat has already matched the end tag with its start tag.
        frame f = std::move(m_stack.back());
        m_stack.pop_back();
        finish(f);
        // A capacity above the size of the string object means a heap buffer worth keeping. As
        // start takes a spare before anything allocates, there are never more of them than the
        // deepest nesting reached.
        if (f.text.capacity() > sizeof(std::string)) m_spare.push_back(std::move(f.text));
    }

    // Relies on the order expected enforced: each case but methodCall has a parent on the stack,
    // of a kind that can take the result.
    void finish(frame& f) {
        switch (f.kind) {
            case node::methodCall:
                if (!f.hasChild) return fail(XMLRPC_PARSE_ERROR, "Call XML has no methodName");
                m_done = true;
                return;
            case node::methodName:
                m_call.method = std::move(f.text);
                return;
            case node::params:
                m_call.params = std::move(f.items);
                return;
            case node::param:
            case node::member:
                if (!f.result.isInstantiated()) return fail(XMLRPC_PARSE_ERROR, "A param or member without a value");
                if (f.kind == node::param) m_stack.back().items.push_back(std::move(f.result));
                else m_stack.back().members.emplace_back(std::move(f.memberName), std::move(f.result));
                return;
            case node::name:
                m_stack.back().memberName = std::move(f.text);
                return;
            // An empty value element is thus an empty string, and untyped text keeps its
            // surrounding spaces.
            case node::value:
                // A value without a type element is a string.
                return deliver(f.hasChild ? std::move(f.result) : xmlrpc_c::value(xmlrpc_c::value_string(f.text)));
            case node::scalar:
                return deliver(scalarValue(f));
            case node::nil:
                return deliver(xmlrpc_c::value_nil());
            case node::data:
                m_stack.back().items = std::move(f.items);
                return;
            case node::array:
                --m_iValueNesting;
                return deliver(xmlrpc_c::value_array(f.items));
            case node::structure: {
                --m_iValueNesting;
                std::map<std::string, xmlrpc_c::value> members;
                // For a repeated member name the last value wins: a=1 followed by a=2 gives a=2.
                for (auto& [k, v] : f.members) members[std::move(k)] = std::move(v);
                return deliver(xmlrpc_c::value_struct(members));
            }
        }
    }

    // A finished value goes to the open element that holds it (a value's type element to the
    // value; a value to its param, member or array data).
    void deliver(xmlrpc_c::value v) {
        frame& top = m_stack.back();
        if (top.kind == node::data) top.items.push_back(std::move(v));
        else top.result = std::move(v);
    }

    // A break out of the switch means malformed text. Numbers, booleans and dates are trimmed
    // first; a string is taken as it stands, spaces included.
    xmlrpc_c::value scalarValue(const frame& f) {
        switch (f.type) {
            case scalar::i4: {
                int v = 0;
                if (!readInteger(f.text, v)) break;
                return xmlrpc_c::value_int(v);
            }
            case scalar::i8: {
                long long v = 0;
                if (!readInteger(f.text, v)) break;
                return xmlrpc_c::value_i8(v);
            }
            case scalar::boolean: {
                const std::string_view t = trimmed(f.text);
                // Only the digits count: "true" and "false" are refused.
                if (t != "0" && t != "1") break;
                return xmlrpc_c::value_boolean(t == "1");
            }
            case scalar::dbl: {
                std::string_view t = trimmed(f.text);
                if (t.starts_with('+')) t.remove_prefix(1);
                double v = 0;
                const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
                // Beyond a double's range, as the library had it, is malformed.
                if (t.empty() || end != t.data() + t.size() || ec != std::errc()) break;
                return xmlrpc_c::value_double(v);
            }
            case scalar::string:
                return xmlrpc_c::value_string(f.text);
            case scalar::datetime:
                return xmlrpc_c::value_datetime(std::string(trimmed(f.text)));
            case scalar::base64:
                return xmlrpc_c::value_bytestring(xmlrpc_c::bytesFromBase64(f.text));
        }
        fail(XMLRPC_PARSE_ERROR, "Call XML holds a malformed number or boolean");
        // Only a placeholder to satisfy the return type: the fault is already set, so the call
        // holding it is never handed out.
        return xmlrpc_c::value_nil();
    }

    XML_Parser m_parser;
    // A reference: the limits must outlive the builder, as parse_call's argument does.
    const call_limits& m_limits;
    const bool m_bReferences;  // the text holds character references
    std::vector<frame> m_stack;
    std::vector<std::string> m_spare;
    // Second result of expected, valid only when it has just returned node::scalar.
    scalar m_scalar = scalar::string;
    size_t m_iElements = 0;
    size_t m_iValueNesting = 0;
    bool m_haveParams = false;
    bool m_done = false;
    parsed_call m_call;
    std::optional<rpc_fault> m_fault;
};

// Whether '<', '&' and '=' together occur more than max times; stops counting there.
bool markupExceeds(std::string_view xml, size_t max) {
    // An empty view may hold a null pointer, which memchr must not be given.
    if (xml.empty()) return false;
    size_t count = 0;
    // One memchr scan per character, with the count carried over; once it passes max the remaining
    // scans do not start. For a text with two '<', one '&' and one '=' the count is 4, and '=' in
    // plain text counts as well.
    for (const char c : {'<', '&', '='}) {
        for (const char* p = xml.data(); count <= max;) {
            p = static_cast<const char*>(std::memchr(p, c, size_t(xml.data() + xml.size() - p)));
            if (!p) break;
            ++count, ++p;
        }
    }
    return count > max;
}

constexpr size_t kParsePiece = 16 * 1024;

struct parser_deleter {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

parsed_call parse_call(std::string_view xml, const call_limits& limits) {
    // The cheapest check comes first: the later ones read the text, so their cost is bounded by
    // max_bytes.
    if (xml.size() > limits.max_bytes) throw rpc_fault{XMLRPC_LIMIT_EXCEEDED_ERROR, "Call XML is too large"};
    switch (classify_xml_text(xml)) {
        case xml_text::ok: break;
        case xml_text::not_utf8: throw rpc_fault{XMLRPC_INVALID_UTF8_ERROR, "Call XML is not UTF-8 text"};
        case xml_text::non_bmp: throw rpc_fault{XMLRPC_INVALID_UTF8_ERROR, kNonBmpText};
    }
    if (markupExceeds(xml, limits.max_markup))
        throw rpc_fault{XMLRPC_LIMIT_EXCEEDED_ERROR, "Call XML has too much markup"};
    // Read as UTF-8 whatever the text declares.
    const std::unique_ptr<XML_ParserStruct, parser_deleter> parser(XML_ParserCreate("UTF-8"));
    if (!parser) throw rpc_fault{XMLRPC_INTERNAL_ERROR, "No memory for the XML parser"};
    // The raw bytes were cleared of characters outside the BMP above, so only a numeric reference
    // can still bring one in. Without "&#" in the text the builder skips that check on each piece.
    builder b(parser.get(), limits, xml.find("&#") != std::string_view::npos);
    XML_SetUserData(parser.get(), &b);
    XML_SetElementHandler(parser.get(), &builder::onStart, &builder::onEnd);
    XML_SetCharacterDataHandler(parser.get(), &builder::onText);
    XML_SetStartDoctypeDeclHandler(parser.get(), &builder::onDoctype);
    XML_SetEntityDeclHandler(parser.get(), &builder::onEntity);
    // No external entity, DTD subset or parameter entity is ever read.
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // In pieces, so that the parser's own copy of the text stays small whatever the call's size.
    XML_Status status = XML_STATUS_OK;
    size_t at = 0;
    // Runs at least once, so an empty text also reaches the parser as a final piece and is
    // reported as not well-formed. 40000 bytes go in as 16384, 16384 and 7232, only the last
    // marked final; n never exceeds kParsePiece, so it fits an int.
    do {
        const size_t n = std::min(kParsePiece, xml.size() - at);
        at += n;
        status = XML_Parse(parser.get(), xml.data() + at - n, int(n), at == xml.size() ? XML_TRUE : XML_FALSE);
    } while (status == XML_STATUS_OK && at < xml.size());
    // Must come before the status check: a stop asked for by fail also makes XML_Parse return an
    // error, and its message would only say that parsing was aborted.
    if (b.fault()) throw *b.fault();
    if (status != XML_STATUS_OK)
        throw rpc_fault{XMLRPC_PARSE_ERROR, std::string("Call XML is not well-formed: ") +
                                                XML_ErrorString(XML_GetErrorCode(parser.get()))};
    return b.take();
}

}  // namespace zt::robot::detail
