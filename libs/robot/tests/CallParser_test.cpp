// How a call's text is read: every value type, the text the reader takes (UTF-8 only), and the
// declarations and sizes it refuses without expanding or building anything.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include <xmlrpc-c/base.h>
#include <xmlrpc-c/xml.hpp>

#include "CallParser_ROBOT.h"
#include "RobotTestSupport.h"
#include "XmlGuard_ROBOT.h"

namespace zt::robot::detail {
namespace {

using xmlrpc_c::value_string;

// The fault a text is refused with; code 1 when it is read.
std::pair<int, std::string> refusal(std::string_view xml) {
    // Only rpc_fault is caught, so another exception fails the calling test. The library's fault
    // codes are negative, which keeps 1 free to mean that the text was read.
    try {
        parse_call(xml);
        return {1, ""};
    } catch (const rpc_fault& f) {
        return {f.code, f.text};
    }
}

// The head leaves params open and already holds three elements: methodCall, methodName and params.
// The element count further down relies on this.
const std::string kHead = "<?xml version=\"1.0\"?><methodCall><methodName>m</methodName><params>";
const std::string kTail = "</params></methodCall>";

// The value is inserted as it stands, without escaping, so tests can pass broken markup, bare text
// or nothing.
std::string withParam(const std::string& value) { return kHead + "<param>" + value + "</param>" + kTail; }

TEST(CallParser, ReadsWhatTheLibraryWritesValueForValue) {
    using namespace xmlrpc_c;
    std::map<std::string, value> members{{"a", value_int(-7)}, {"b", value_string("x < y & \xC3\xA9")}};
    // The values sit at edges: 2147483647 is the largest 32-bit integer, minus 2 to the power 40
    // needs an i8, 1e39 is beyond the range of a float, and the string holds blanks at both ends
    // and a line break in the middle.
    paramList params;
    params.add(value_int(2147483647))
        .add(value_i8(-(int64_t(1) << 40)))
        .add(value_boolean(true))
        .add(value_double(-0.5))
        .add(value_double(1e39))
        .add(value_string(" spaced \r\n text "))
        .add(value_array(std::vector<value>{value_string("in"), value_array(std::vector<value>{}), value_nil()}))
        .add(value_struct(members))
        .add(value_bytestring(std::vector<unsigned char>{0, 1, 254, 255}))
        .add(value_datetime(std::string("20261214T18:00:00")));
    std::string xml;
    xml::generateCall("run_keyword", params, &xml);
    const parsed_call call = parse_call(xml);
    EXPECT_EQ(call.method, "run_keyword");
    ASSERT_EQ(call.params.size(), params.size());
    // The values are compared through their XML: each value read and its original are written by
    // the library as a call with one parameter, and the two texts must match. This covers nested
    // arrays and structs without a comparison for each type.
    for (size_t i = 0; i < params.size(); ++i) {
        std::string again, expected;
        paramList one, original;
        one.add(call.params[i]);
        original.add(params[unsigned(i)]);
        xml::generateCall("m", one, &again);
        xml::generateCall("m", original, &expected);
        EXPECT_EQ(again, expected) << i;
    }
    // What other clients write: a bare value is a string, int and i8 in both spellings, layout
    // between elements, no params at all.
    const parsed_call other = parse_call(withParam("<value>bare</value>") + "");
    EXPECT_EQ(value_string(other.params.at(0)).cvalue(), "bare");
    // Blanks around the number, a plus sign and line breaks between the elements are all accepted.
    EXPECT_EQ(value_int(parse_call(withParam("<value>\n <i4> +12 </i4>\n</value>")).params.at(0)).cvalue(), 12);
    // The type is recognised with a namespace prefix too, although the call declares none.
    EXPECT_EQ(value_i8(parse_call(withParam("<value><ex:i8>-3</ex:i8></value>")).params.at(0)).cvalue(), -3);
    EXPECT_TRUE(parse_call("<methodCall><methodName>m</methodName></methodCall>").params.empty());
    EXPECT_TRUE(std::isinf(value_double(parse_call(withParam("<value><double>-inf</double></value>")).params.at(0)).cvalue()));
}

TEST(CallParser, RefusesMalformedCalls) {
    // Each text breaks one rule, among them an integer one past the 32-bit range, a double too
    // large to represent, two types in one value, an array without its data element, a member
    // without a name, text between parameters and a second root element.
    const std::string cases[] = {
        "",
        "<methodCall><garbage",
        "<methodCall><params/></methodCall>",
        "<other><methodName>m</methodName></other>",
        withParam("<value><int>2147483648</int></value>"),
        withParam("<value><int>1.5</int></value>"),
        withParam("<value><boolean>yes</boolean></value>"),
        withParam("<value><double>1,5</double></value>"),
        withParam("<value><double>1e400</double></value>"),
        withParam("<value><i4>1</i4><i4>2</i4></value>"),
        withParam("<value><array><value>x</value></array></value>"),
        withParam("<value><struct><member><value>x</value></member></struct></value>"),
        withParam("") + "",
        kHead + "text<param><value>x</value></param>" + kTail,
        "<methodCall><methodName>m</methodName></methodCall><methodCall/>",
    };
    // Only the code is compared, so the wording of these faults can change without breaking the
    // test.
    for (const std::string& xml : cases) EXPECT_EQ(refusal(xml).first, XMLRPC_PARSE_ERROR) << xml;
}

// The parser itself stops at a document type, wherever the text puts it; what only looks like one
// inside a comment or CDATA section is text.
TEST(CallParser, RefusesDocumentTypesAndEntitiesItself) {
    // The document type stands first, after a declaration and a comment, without any entity, and
    // behind an encoding name that does not match the bytes.
    const std::string refused[] = {
        "<!DOCTYPE m [<!ENTITY a \"aaaa\">]><methodCall><methodName>&a;</methodName></methodCall>",
        "<?xml version=\"1.0\"?><!-- x --><!DOCTYPE methodCall SYSTEM \"file:///etc/passwd\">"
        "<methodCall><methodName>m</methodName></methodCall>",
        "<!DOCTYPE m><methodCall><methodName>m</methodName></methodCall>",
        // Declared as UTF-16, sent as UTF-8: read as UTF-8, and the document type is still seen.
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE m [<!ENTITY a \"b\">]>"
        "<methodCall><methodName>&a;</methodName></methodCall>",
    };
    for (const std::string& xml : refused) {
        // The text is compared as well as the code, because an undeclared entity gives the same
        // code. Only the text shows that the document type itself was the reason.
        const auto [code, text] = refusal(xml);
        EXPECT_EQ(code, XMLRPC_PARSE_ERROR) << xml;
        EXPECT_EQ(text, "Call XML with a document type or entity declaration is refused") << xml;
    }
    // Declarations out of place are not well-formed.
    EXPECT_EQ(refusal("<methodCall><!ENTITY a \"x\"><methodName>m</methodName></methodCall>").first,
              XMLRPC_PARSE_ERROR);
    EXPECT_EQ(refusal(withParam("<value>&undeclared;</value>")).first, XMLRPC_PARSE_ERROR);
    // The method name is joined from three pieces: the CDATA section as it stands, "&lt;" as "<"
    // and "&#65;" as "A". The document type in the comment leaves no trace.
    const parsed_call call = parse_call(
        "<methodCall><!-- <!DOCTYPE m> --><methodName><![CDATA[<!DOCTYPE x>]]>&lt;&#65;</methodName></methodCall>");
    EXPECT_EQ(call.method, "<!DOCTYPE x><A");
}

// Widens each character with a zero byte, so it is right for ASCII only: "m" becomes 00 6D in
// big-endian order and 6D 00 in little-endian order.
std::string utf16(const std::string& ascii, bool bigEndian, bool bom) {
    std::string out;
    if (bom) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

TEST(CallParser, TakesOnlyUtf8Text) {
    // Read as UTF-16, the method name would expand to ten times ten letters. The expected fault is
    // the one for the encoding, not the one for the document type, so the text is turned away
    // before its markup matters.
    const std::string bomb =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><methodCall><methodName>&b;</methodName></methodCall>";
    for (const bool bigEndian : {false, true})
        for (const bool bom : {false, true})
            EXPECT_EQ(refusal(utf16(bomb, bigEndian, bom)), std::make_pair(int(XMLRPC_INVALID_UTF8_ERROR),
                                                                           std::string("Call XML is not UTF-8 text")))
                << bigEndian << bom;
    const std::string call = "<methodCall><methodName>m</methodName></methodCall>";
    EXPECT_EQ(parse_call("\xEF\xBB\xBF" + call).method, "m") << "a UTF-8 byte-order mark is UTF-8";
    // The explicit length carries the NUL byte into the string. Built from the bare literal, the
    // string would end at the NUL and test a cut-off call instead.
    EXPECT_EQ(refusal(std::string("<methodCall><methodName>m\0</methodName></methodCall>", 50)).first,
              XMLRPC_INVALID_UTF8_ERROR);
    EXPECT_EQ(refusal("<methodCall><methodName>m\x01</methodName></methodCall>").first, XMLRPC_INVALID_UTF8_ERROR);
    EXPECT_EQ(parse_call("<methodCall><methodName>\xE2\x82\xAC\t</methodName></methodCall>").method, "\xE2\x82\xAC\t");
    // Text the library cannot hold gets one plain answer, as bytes or as a character reference,
    // wherever it stands.
    for (const std::string& xml :
         {withParam("<value>\xF0\x9F\x8E\xB5</value>"), withParam("<value>&#x1F3B5;</value>"),
          withParam("<value><string>a&#127925;</string></value>"),
          withParam("<value><struct><member><name>&#x1F3B5;</name><value>1</value></member></struct></value>"),
          std::string("<methodCall><methodName>&#x10FFFF;</methodName></methodCall>"), withParam("&#x1F3B5;")})
        EXPECT_EQ(refusal(xml), std::make_pair(int(XMLRPC_INVALID_UTF8_ERROR), std::string(kNonBmpText))) << xml;
    // U+FFFD lies inside the Basic Multilingual Plane, so its reference is read and becomes three
    // UTF-8 bytes. It is the counterpart to the refused references above.
    EXPECT_EQ(value_string(parse_call(withParam("<value>&#xFFFD;</value>")).params.at(0)).cvalue(), "\xEF\xBF\xBD");
}

// Every text (a name, a value, the layout around a value's type) ends at its limit, counted as
// decoded, and a longer one is refused as soon as it is seen.
TEST(CallParser, TextsEndAtTheirLimit) {
    // Taken from the default limits, which parse_call uses when it is given none, so the test
    // follows a changed limit.
    const size_t max = call_limits().max_text;
    const std::string limitText = "Call XML holds a text longer than " + std::to_string(max) + " bytes";
    const std::string full(max, 'a'), over(max + 1, 'a');
    EXPECT_EQ(value_string(parse_call(withParam("<value><string>" + full + "</string></value>")).params.at(0)).cvalue(), full);
    // Each reference takes five bytes in the call but counts as one decoded character. This text
    // is five times the limit as sent and exactly at the limit as read.
    std::string amps;
    for (size_t i = 0; i < max; ++i) amps += "&amp;";
    EXPECT_EQ(value_string(parse_call(withParam("<value>" + amps + "</value>")).params.at(0)).cvalue(), std::string(max, '&'));
    // The limit is passed in each place that holds text: a typed and a bare string, base64, an
    // integer padded with blanks, the layout before a type, a member name and the method name. The
    // last case has one reference too many, which makes max + 1 characters.
    for (const std::string& xml :
         {withParam("<value><string>" + over + "</string></value>"), withParam("<value>" + over + "</value>"),
          withParam("<value><string>" + std::string(size_t(1) << 20, 'a').substr(500) + "</string></value>"),
          withParam("<value><base64>" + std::string(max + 4, 'Q') + "</base64></value>"),
          withParam("<value><int>" + std::string(max, ' ') + "1</int></value>"),
          withParam("<value>" + std::string(max, ' ') + " <int>1</int></value>"),
          withParam("<value><struct><member><name>" + over + "</name><value>1</value></member></struct></value>"),
          "<methodCall><methodName>" + over + "</methodName></methodCall>", withParam("<value>&amp;" + amps + "</value>")})
        EXPECT_EQ(refusal(xml), std::make_pair(int(XMLRPC_LIMIT_EXCEEDED_ERROR), limitText)) << xml.substr(0, 120);
}

TEST(CallParser, BoundsElementsNestingAndSize) {
    // "/>" inside attribute values hides elements from a scan of the bytes; attributes, references
    // and comments cost the reader per construct. None of these is parsed.
    const call_limits limits;
    // Adds whole pieces until the text has at least 980000 bytes and then closes it, so the floods
    // are large but properly ended.
    auto repeated = [](const std::string& head, const std::string& piece, const std::string& tail) {
        std::string text = head;
        while (text.size() < 980000) text += piece;
        return text + tail;
    };
    std::string attributes = "<methodCall";
    // The number in each name keeps the attributes distinct, as a repeated name would make the
    // element malformed. The loop runs to the limit inclusive and so writes one attribute more
    // than max_markup.
    for (size_t i = 0; i <= limits.max_markup; ++i) attributes += " a" + std::to_string(i) + "=''";
    const std::string floods[] = {
        repeated(kHead, "<param a=\"/>\"><value>x</value></param>", kTail),
        attributes + "><methodName>m</methodName></methodCall>",
        repeated("<methodCall><methodName>", "&lt;&#65;", "</methodName></methodCall>"),
        repeated(kHead + "<param><value><string>", "<![CDATA[x]]><!-- c -->", "</string></value></param>" + kTail),
    };
    for (const std::string& flood : floods) {
        const auto t0 = test::threadCpu();
        EXPECT_EQ(refusal(flood), std::make_pair(int(XMLRPC_LIMIT_EXCEEDED_ERROR), std::string("Call XML has too much markup")))
            << flood.substr(0, 80);
        // A bound that proves nothing was parsed, not a timing of it.
        EXPECT_LT(test::threadCpu() - t0, std::chrono::milliseconds(500));
    }
    // Elements are counted as they are read (a nil is one '<' for one element).
    std::string many = kHead;
    // The head has three elements and each parameter adds three. If the limit were 100, this would
    // add 31 parameters for 96 elements, which is read; the two added below make 102, which is
    // refused. The margin holds for whatever remainder the division leaves.
    for (size_t i = 0; i < (limits.max_elements - 5) / 3; ++i) many += "<param><value><nil/></value></param>";
    EXPECT_EQ(parse_call(many + kTail).params.size(), (limits.max_elements - 5) / 3);
    for (size_t i = 0; i < 2; ++i) many += "<param><value><nil/></value></param>";
    EXPECT_EQ(refusal(many + kTail), std::make_pair(int(XMLRPC_LIMIT_EXCEEDED_ERROR), std::string("Call XML has too many elements")));

    // Each level is three elements deep: value, array and data. The attribute holds "/>" to
    // mislead a count made on the raw bytes.
    auto nestedArrays = [](size_t n) {
        std::string v;
        for (size_t i = 0; i < n; ++i) v += "<value><array a='/>'><data>";
        for (size_t i = 0; i < n; ++i) v += "</data></array></value>";
        return withParam(v);
    };
    // The limit is inclusive: exactly max_value_nesting levels are read, and one more is refused.
    EXPECT_EQ(parse_call(nestedArrays(limits.max_value_nesting)).params.size(), 1u);
    EXPECT_EQ(refusal(nestedArrays(limits.max_value_nesting + 1)),
              std::make_pair(int(XMLRPC_LIMIT_EXCEEDED_ERROR), std::string("Call XML values are nested too deeply")));
    // Raising the limit on values lets the separate limit on element depth act. The 100 arrays
    // make 300 nested elements, inside methodCall, params and param.
    call_limits deeper;
    deeper.max_value_nesting = 1000;
    try {
        parse_call(nestedArrays(100), deeper);
        ADD_FAILURE() << "300 elements deep";
    } catch (const rpc_fault& f) {
        EXPECT_EQ(f.text, "Call XML is nested too deeply");
    }
    // Blanks alone are not well-formed XML, so the limit code, in place of a parse error, shows
    // that the size is judged first.
    EXPECT_EQ(refusal(std::string(call_limits().max_bytes + 1, ' ')).first, XMLRPC_LIMIT_EXCEEDED_ERROR);
}

TEST(XmlGuard, Utf8Validation) {
    // The bytes sit just outside what is allowed: ED A0 80 would decode to U+D800, the first
    // surrogate, and F4 90 80 80 to U+110000, one past the last code point.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", true},
        {"\xFF", false},
        {"\xC3", false},
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"a\xC3\xA9\x80", false},     // stray continuation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
        // Both checks must refuse malformed bytes. The valid texts are left out here because one
        // holds a character outside the Basic Multilingual Plane, which classify_xml_text reports
        // as non_bmp.
        if (!c.valid) {
            EXPECT_EQ(classify_xml_text(c.text), xml_text::not_utf8) << c.text;
        }
    }
    // These three bytes are well-formed UTF-8, so only the stricter check for XML characters
    // refuses them.
    EXPECT_EQ(classify_xml_text("\xEF\xBF\xBE"), xml_text::not_utf8) << "U+FFFE is no XML character";
    EXPECT_EQ(classify_xml_text("a\xF0\x9F\x8E\xB5"), xml_text::non_bmp);
    EXPECT_EQ(classify_xml_text("a\r\n\t\xEF\xBF\xBD"), xml_text::ok);
}

}  // namespace
}  // namespace zt::robot::detail
