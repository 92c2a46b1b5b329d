// Declaring keywords and converting their arguments and results.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <stdexcept>

#include "KeywordBuilder_ROBOT.h"
#include "RobotTestSupport.h"
#include "Server_ROBOT.h"

namespace zt::robot::test {
namespace {

using xmlrpc_c::paramList;
using xmlrpc_c::value_array;
using xmlrpc_c::value_boolean;
using xmlrpc_c::value_double;
using xmlrpc_c::value_int;
using xmlrpc_c::value_string;

// Only std::runtime_error and types derived from it become text; any other exception leaves the
// helper and fails the test. The fallback text matches no expected message, so a call that wrongly
// succeeds shows up as a mismatch.
std::string what(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(KeywordBuilder, RefusesEmptyNameEmptyFunctorAndRedefinition) {
    server s;
    EXPECT_EQ(what([&] { s.make_keyword().name(""); }), "Can not create keyword with empty name");
    // Nothing is called on d, so the message has to come from the constructor itself.
    EXPECT_EQ(what([] { detail::keyword_build_data<detail::name_tag> d(nullptr); }),
              "Functor given to keyword_builder is empty!");
    s.make_keyword().name("Twice").doc("first").bind([]() -> int { return 1; });
    // The two callables return different numbers so that the call below can tell them apart: an
    // answer of 1 shows that the refused second bind left the first keyword in place.
    EXPECT_EQ(what([&] { s.make_keyword().name("Twice").doc("second").bind([]() -> int { return 2; }); }),
              "Redefining keyword \"Twice\"!");
    const auto r = call(s, "run_keyword", paramList().add(value_string("Twice")).add(value_array(std::vector<xmlrpc_c::value>())));
    EXPECT_EQ(value_int(member(r.getResult(), "return")).cvalue(), 1);
}

TEST(KeywordBuilder, TypeNamesOfASignature) {
    EXPECT_EQ(detail::parameter_documentation<void(std::string, double)>::apply(),
              (std::vector<std::string>{"string", "double"}));
    // The names follow parameter order and leave out the return type. A const reference gets the
    // same name as a plain value, so const std::string& gives "string".
    EXPECT_EQ(detail::parameter_documentation<int(bool, int, const std::string&)>::apply(),
              (std::vector<std::string>{"bool", "int", "string"}));
    EXPECT_TRUE(detail::parameter_documentation<bool()>::apply().empty());
}

TEST(KeywordBuilder, ConvertsArgumentsAndResults) {
    server s;
    // The callables write here by reference. It is emptied before each case, so an empty text
    // afterwards means that no callable ran.
    std::string seen;
    s.make_keyword().name("SD").doc("").bind([&](std::string a, double d) { seen = a + "=" + std::to_string(d); });
    s.make_keyword().name("SI").doc("").bind([&](std::string a, int i) { seen = a + "=" + std::to_string(i); });
    s.make_keyword().name("SB").doc("").bind([&](std::string a, bool b) { seen = a + (b ? "=true" : "=false"); });
    s.make_keyword().name("IB").doc("").bind([&](int, bool) { seen = "ran"; });
    s.make_keyword().name("B").doc("").bind([&]() -> bool { seen = "ran"; return true; });
    s.make_keyword().name("F").doc("").bind([](std::string) -> double { return double(0.1f); });
    s.make_keyword().name("S").doc("").bind([](int i) -> std::string { return "#" + std::to_string(i); });

    using V = xmlrpc_c::value;
    // The cast comes before the addition so that the sum is done in 64 bits; INT_MAX + 1 in plain
    // int would overflow.
    const V i8big = xmlrpc_c::value_i8(xmlrpc_int64(INT_MAX) + 1), i8small = xmlrpc_c::value_i8(-5);
    // The rows fix how strict each parameter type is. An int widens to a double, so 3 arrives as
    // "a=3.000000", but 3.0 is not taken as an int. An i8 passes as an int only when it fits: -5
    // does, INT_MAX + 1 does not. Positions count from 0, and with two bad arguments, as for IB,
    // index 0 is reported. A missing argument fails at its own index, while a surplus one is
    // ignored.
    struct Case {
        const char* keyword;
        std::vector<V> args;
        const char* status;  // "PASS", "FAIL", or "fault"
        std::string detail;  // seen text on PASS, error on FAIL
    } cases[] = {
        {"SD", {value_string("a"), value_int(3)}, "PASS", "a=3.000000"},
        {"SD", {value_string("a"), value_double(2.5)}, "PASS", "a=2.500000"},
        {"SD", {value_string("a"), value_string("x")}, "fault", ""},
        {"SD", {value_int(1), value_double(1)}, "fault", ""},
        {"SI", {value_string("a"), value_double(3.0)}, "FAIL", "Parameter conversion error: not an int at idx=1"},
        {"SI", {value_string("a"), i8small}, "PASS", "a=-5"},
        {"SI", {value_string("a"), i8big}, "FAIL", "Parameter conversion error: not an int at idx=1"},
        {"SB", {value_string("a"), value_int(1)}, "FAIL", "Parameter conversion error: not a bool at idx=1"},
        {"SB", {value_string("a")}, "FAIL", "Parameter conversion error: not a bool at idx=1"},
        {"SB", {value_string("a"), value_boolean(true)}, "PASS", "a=true"},
        {"IB", {value_double(1.0), value_int(1)}, "FAIL", "Parameter conversion error: not an int at idx=0"},
        {"B", {value_string("extra")}, "PASS", "ran"},
    };
    for (const Case& c : cases) {
        seen.clear();
        const auto r = call(s, "run_keyword", paramList().add(value_string(c.keyword)).add(value_array(c.args)));
        const std::string label = std::string(c.keyword) + " -> " + c.detail;
        // A wrong type for a string or double parameter refuses the whole call with a fault. There
        // is then no result struct to read, so the case must end before the status checks.
        if (std::string(c.status) == "fault") {
            EXPECT_EQ(fault(r).first, -501) << label;
            EXPECT_EQ(seen, "") << label;
            continue;
        }
        // A keyword that fails still gives a successful outcome with "FAIL" inside its struct. The
        // assertion stops the test on a fault, since the lines below need that struct.
        ASSERT_TRUE(r.succeeded()) << label;
        EXPECT_EQ(str(member(r.getResult(), "status")), c.status) << label;
        if (std::string(c.status) == "PASS") EXPECT_EQ(seen, c.detail);
        else {
            EXPECT_EQ(str(member(r.getResult(), "error")), c.detail);
            EXPECT_EQ(seen, "") << "the callable must not run after a failed conversion";
        }
    }
    // F ignores its argument, but its signature has one string parameter, so the call supplies
    // one.
    const auto f = call(s, "run_keyword", paramList().add(value_string("F")).add(value_array(std::vector<xmlrpc_c::value>{value_string("x")})));
    // The single-precision value, as far as the library writes digits (not the double 0.1).
    const double back = value_double(member(f.getResult(), "return")).cvalue();
    // Doubles near 0.1 lie about 1.4e-17 apart, so this tolerance forgives a few last-digit steps
    // from the trip through decimal text. The gap between 0.1f and 0.1 is about 1.5e-9, far too
    // wide to slip through.
    EXPECT_NEAR(back, double(0.1f), 1e-16);
    EXPECT_EQ(float(back), 0.1f);
    EXPECT_NE(back, 0.1);
    const auto str7 = call(s, "run_keyword", paramList().add(value_string("S")).add(value_array(std::vector<xmlrpc_c::value>{value_int(7)})));
    EXPECT_EQ(str(member(str7.getResult(), "return")), "#7");
}

// A double argument that is not finite never reaches a callable, and a result that is not finite
// fails the keyword instead of being written.
TEST(KeywordBuilder, NonFiniteDoublesAreRefusedBothWays) {
    server s;
    int runs = 0;
    s.make_keyword().name("SD").doc("").bind([&runs](std::string, double) { ++runs; });
    s.make_keyword().name("Inf").doc("").bind([]() -> double { return std::numeric_limits<double>::infinity(); });
    s.make_keyword().name("NaN").doc("").bind([]() -> double { return std::numeric_limits<double>::quiet_NaN(); });
    // The library takes "inf" and "nan" as doubles; numbers beyond double range are its own fault.
    const std::pair<const char*, bool> texts[] = {{"inf", true}, {"-inf", true}, {"nan", true}, {"1e400", false}, {"-1e400", false}};
    for (const auto& [text, taken] : texts) {
        // The call is written by hand because the number's exact text matters: "1e400" is beyond
        // the largest double, about 1.8e308, so no value_double could carry it.
        const std::string xml = std::string("<?xml version=\"1.0\"?><methodCall><methodName>run_keyword</methodName><params>") +
                                "<param><value><string>SD</string></value></param><param><value><array><data>" +
                                "<value><string>p</string></value><value><double>" + text +
                                "</double></value></data></array></value></param></params></methodCall>";
        xmlrpc_c::rpcOutcome o;
        xmlrpc_c::xml::parseResponse(s.answer(xml), &o);
        // This separates the two refusals: "inf" and "nan" parse and then fail as a keyword result
        // at index 1, while "1e400" brings a fault and has no status to check.
        EXPECT_EQ(o.succeeded(), taken) << text;
        if (o.succeeded()) {
            EXPECT_EQ(str(member(o.getResult(), "status")), "FAIL") << text;
            EXPECT_EQ(str(member(o.getResult(), "error")), "Parameter conversion error: not a finite number at idx=1") << text;
        }
    }
    // Checked after the loop, so it covers all five texts, both the converted and the faulted
    // ones.
    EXPECT_EQ(runs, 0);
    // These callables take no arguments and do run; the failure comes from converting what they
    // return, so the message names no index.
    for (const char* k : {"Inf", "NaN"}) {
        const auto r = call(s, "run_keyword", paramList().add(value_string(k)).add(value_array(std::vector<xmlrpc_c::value>{})));
        ASSERT_TRUE(r.succeeded()) << k;
        EXPECT_EQ(str(member(r.getResult(), "status")), "FAIL") << k;
        EXPECT_EQ(str(member(r.getResult(), "error")), "Result conversion error: not a finite number") << k;
    }
}

}  // namespace
}  // namespace zt::robot::test

namespace zt::robot::test {
namespace {

// A result the library cannot hold (a name read from a file, with an emoji) fails the keyword
// with the same plain text a call holding one is refused with.
TEST(KeywordBuilder, TextOutsideTheBasicMultilingualPlaneGetsOnePlainAnswer) {
    server s;
    // The last four bytes are one UTF-8 character above U+FFFF, which is where the Basic
    // Multilingual Plane ends.
    s.make_keyword().name("Name").doc("").bind([]() -> std::string { return "Drums \xF0\x9F\xA5\x81"; });
    // Registered so that the refusal below cannot be blamed on an unknown keyword; its empty body
    // plays no part.
    s.make_keyword().name("Take").doc("").bind([](std::string) {});
    const std::string text = "Text with characters outside the Basic Multilingual Plane (such as emoji) is not supported";
    const auto result = call(s, "run_keyword", xmlrpc_c::paramList().add(xmlrpc_c::value_string("Name")).add(xmlrpc_c::value_array(std::vector<xmlrpc_c::value>{})));
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(str(member(result.getResult(), "status")), "FAIL");
    EXPECT_EQ(str(member(result.getResult(), "error")), text);
    // The raw bytes go straight into the call text, so the server's reading of them is what gets
    // tested. A value without a type tag counts as a string in XML-RPC.
    const std::string xml = "<methodCall><methodName>run_keyword</methodName><params><param><value>Take</value></param>"
                            "<param><value><array><data><value>\xF0\x9F\xA5\x81</value></data></array></value></param>"
                            "</params></methodCall>";
    xmlrpc_c::rpcOutcome o;
    xmlrpc_c::xml::parseResponse(s.answer(xml), &o);
    // On the way in, the text arrives as a fault with code -510, not as a "FAIL" status as it does
    // for a result.
    EXPECT_EQ(fault(o), std::make_pair(-510, text));
}

}  // namespace
}  // namespace zt::robot::test
