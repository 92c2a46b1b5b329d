// The remote-library protocol as the server answers it: its methods, their faults, that nothing
// else is served, and the refusals of hostile call texts.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "KeywordBuilder_ROBOT.h"
#include "RobotTestSupport.h"
#include "Server_ROBOT.h"

namespace zt::robot::test {
namespace {

using xmlrpc_c::paramList;
using xmlrpc_c::value_array;
using xmlrpc_c::value_int;
using xmlrpc_c::value_string;

// The second parameter of run_keyword must be an array even when the keyword takes no arguments.
// Leaving it out is a fault of its own, which the protocol error test checks, so calls without
// arguments pass this empty array.
const value_array kNoArgs{std::vector<xmlrpc_c::value>()};

TEST(RobotServer, EmptyTableListsNothingAndKnowsNoKeyword) {
    server s;
    const auto names = call(s, "get_keyword_names", paramList());
    ASSERT_TRUE(names.succeeded());
    // No keywords still gives a successful answer holding an empty array, not a fault.
    EXPECT_EQ(value_array(names.getResult()).size(), 0u);
    // Both parameters have the right types here, so the call gets past the parameter checks and
    // fails at the name lookup. The fault is compared as a pair of code and text.
    EXPECT_EQ(fault(call(s, "run_keyword", paramList().add(value_string("Any")).add(kNoArgs))),
              std::make_pair(-32601, std::string("Unknown method name: Any")));
}

TEST(RobotServer, AnswersProtocolErrorsWithTheirFaults) {
    server s;
    // With K in the table, the cases that name it and then pass missing or wrong arguments must
    // fail on those arguments and not on the lookup. It also makes the lower-case k a real test: a
    // lookup that ignored case would find K.
    s.make_keyword().name("K").doc("d").bind([] {});
    // What the server appends after the colon is not fixed by this test, so the cases that use
    // this text or the next one set prefix.
    const std::string mustBe = "Invalid argument type. Keyword name must be a string: ";
    const std::string mustA = "Invalid argument type. Keyword name must a string: ";
    struct Case {
        const char* method;
        paramList params;
        int code;
        std::string text;      // exact, or the beginning when prefix
        bool prefix;
    } cases[] = {
        {"run_keyword", paramList(), -32602, mustBe, true},
        {"run_keyword", paramList().add(value_int(5)).add(kNoArgs), -32602, mustBe, true},
        {"run_keyword", paramList().add(value_string("K")), -32602, "Invalid argument type. Parameters are not an array!", false},
        {"run_keyword", paramList().add(value_string("K")).add(value_string("x")), -32602,
         "Invalid argument type. Parameters are not an array!", false},
        {"run_keyword", paramList().add(value_string("k")).add(kNoArgs), -32601, "Unknown method name: k", false},
        {"get_keyword_documentation", paramList().add(value_int(1)), -32602, mustBe, true},
        {"get_keyword_documentation", paramList().add(value_string("k")), -32601, "Unknown keyword name: k", false},
        {"get_keyword_arguments", paramList(), -32602, mustA, true},
        {"get_keyword_arguments", paramList().add(value_string("__init__")), -32601, "Unknown keyword name: __init__", false},
        {"get_keyword_arguments", paramList().add(value_string("__intro__")), -32601, "Unknown keyword name: __intro__", false},
    };
    // All cases run against the same server, so state left behind by one refused call would show
    // up in a later one or in the call after the loop.
    for (const Case& c : cases) {
        const auto [code, text] = fault(call(s, c.method, c.params));
        EXPECT_EQ(code, c.code) << c.method << " " << c.text;
        if (c.prefix) EXPECT_TRUE(text.starts_with(c.text)) << text;
        else EXPECT_EQ(text, c.text);
    }
    // The server goes on answering.
    EXPECT_TRUE(call(s, "run_keyword", paramList().add(value_string("K")).add(kNoArgs)).succeeded());
}

TEST(RobotServer, RunKeywordReportsPassFailAndEmptyReturn) {
    server s;
    s.make_keyword().name("Nothing").doc("").bind([] {});
    s.make_keyword().name("Seven").doc("").bind([]() -> int { return 7; });
    s.make_keyword().name("Throws").doc("").bind([]() -> int { throw std::runtime_error("went wrong"); });
    // A raw binding with an empty first argument and a null second one must answer just as a
    // function returning void does, which is why the loop below treats both names alike.
    s.make_keyword().name("Raw").doc("").bind_raw({}, nullptr);

    for (const char* name : {"Nothing", "Raw"}) {
        const auto r = call(s, "run_keyword", paramList().add(value_string(name)).add(kNoArgs));
        ASSERT_TRUE(r.succeeded()) << name;
        EXPECT_EQ(str(member(r.getResult(), "status")), "PASS");
        // A keyword without a result still carries a return member, holding an empty string. The
        // error member, in contrast, is left out of a pass.
        EXPECT_EQ(str(member(r.getResult(), "return")), "");
        EXPECT_FALSE(member(r.getResult(), "error").isInstantiated());
    }
    const auto seven = call(s, "run_keyword", paramList().add(value_string("Seven")).add(kNoArgs));
    EXPECT_EQ(str(member(seven.getResult(), "status")), "PASS");
    // The number must come back as an XML-RPC integer: building value_int from a value of another
    // type throws, so the text "7" would not pass.
    EXPECT_EQ(value_int(member(seven.getResult(), "return")).cvalue(), 7);

    const auto failed = call(s, "run_keyword", paramList().add(value_string("Throws")).add(kNoArgs));
    // An exception thrown by a keyword is a result and not a protocol fault. The call succeeds,
    // and its struct carries status FAIL with the exception's text as error.
    ASSERT_TRUE(failed.succeeded());
    EXPECT_EQ(str(member(failed.getResult(), "status")), "FAIL");
    EXPECT_EQ(str(member(failed.getResult(), "error")), "went wrong");
    EXPECT_EQ(str(member(failed.getResult(), "return")), "");
}

TEST(RobotServer, ResultStructKeepsProtocolMemberOrder) {
    server s;
    s.make_keyword().name("Throws").doc("").bind([] { throw std::runtime_error("x"); });
    // The order can be checked only in the raw XML, because a parsed struct is a map sorted by
    // name and has lost the order in which the members were sent.
    const std::string xml = s.answer(callXml("run_keyword", paramList().add(value_string("Throws")).add(kNoArgs)));
    const size_t status = xml.find("<name>status</name>"), error = xml.find("<name>error</name>"),
                 ret = xml.find("<name>return</name>");
    // One check for npos covers all three searches. npos is the largest size_t, so once ret is
    // known to be found, error < ret means error was found too, and status < error does the same
    // for status.
    ASSERT_NE(ret, std::string::npos);
    EXPECT_LT(status, error);
    EXPECT_LT(error, ret);
}

TEST(RobotServer, DocumentationAndArgumentsFollowDeclaredTypesAndNames) {
    server s;
    // Two parameters but one name: the missing name is filled in by position, so the arguments are
    // "Parameter identifier" and "arg2".
    s.make_keyword().name("Named").doc("Set value", {"Parameter identifier"}).bind([](std::string, double) {});
    s.make_keyword().name("Unnamed").doc("Two").bind([](std::string, double) {});
    // Names beyond the function's parameters are dropped. Of three names for one int, just "a"
    // remains, and a function without parameters lists nothing whatever names it was given.
    s.make_keyword().name("Extra").doc("One", {"a", "b", "c"}).bind([](int) {});
    s.make_keyword().name("None").doc("Returns it", {"ignored"}).bind([]() -> std::string { return "v"; });

    auto doc = [&](const char* n) { return str(call(s, "get_keyword_documentation", paramList().add(value_string(n))).getResult()); };
    auto args = [&](const char* n) {
        std::vector<std::string> out;
        for (const auto& v : value_array(call(s, "get_keyword_arguments", paramList().add(value_string(n))).getResult()).vectorValueValue())
            out.push_back(str(v));
        return out;
    };
    // The first line comes from the C++ parameter types and not from the given names; a blank line
    // then separates it from the keyword's own text.
    EXPECT_EQ(doc("Named"), "Arguments: string double\n\nSet value");
    // Without parameters the heading stays, including the space after its colon.
    EXPECT_EQ(doc("None"), "Arguments: \n\nReturns it");
    EXPECT_EQ(args("Named"), (std::vector<std::string>{"Parameter identifier", "arg2"}));
    EXPECT_EQ(args("Unnamed"), (std::vector<std::string>{"arg1", "arg2"}));
    EXPECT_EQ(args("Extra"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(args("None").empty());
}

TEST(RobotServer, IntroAndInitTexts) {
    server s;
    auto doc = [&](const char* n) { return str(call(s, "get_keyword_documentation", paramList().add(value_string(n))).getResult()); };
    // __intro__ answers from the start, with an empty text until set_documentation is called,
    // although no keyword of that name was made.
    EXPECT_EQ(doc("__intro__"), "");
    s.set_documentation("Intro");
    EXPECT_EQ(doc("__intro__"), "Intro");
    const std::string init = doc("__init__");
    EXPECT_TRUE(init.starts_with("Connects to a remote server at ``uri``.")) << init;
    EXPECT_NE(init.find("_Example:_"), std::string::npos);
    EXPECT_NE(init.find("127.0.0.1:8271"), std::string::npos);
    // Port 0 leaves the choice of a free port to the system, so the expected text is built from
    // s.port() after the start. The checks above read the same text before the server had started.
    s.start(0);
    EXPECT_NE(doc("__init__").find("127.0.0.1:" + std::to_string(s.port())), std::string::npos);
}

TEST(RobotServer, NamesAreExactAndListedInByteOrder) {
    server s;
    // The names are added out of order, so the sorted list cannot come from insertion order. The
    // hex escape \xA9 ends before the t because t is not a hex digit; a letter from a to f there
    // would be read as part of it.
    for (const char* n : {"b", "Zeta", "a", "\xC3\xA9t\xC3\xA9", "B", "Get Version"}) s.make_keyword().name(n).doc("").bind([] {});
    std::vector<std::string> names;
    for (const auto& v : value_array(call(s, "get_keyword_names", paramList()).getResult()).vectorValueValue())
        names.push_back(str(v));
    // Bytes compare as unsigned: B is 0x42, G 0x47, Z 0x5A, a 0x61, b 0x62, and the accented name
    // starts with 0xC3, so it comes last. Upper case therefore sorts before lower case.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "Get Version", "Zeta", "a", "b", "\xC3\xA9t\xC3\xA9"}));
    EXPECT_EQ(fault(call(s, "run_keyword", paramList().add(value_string("get version")).add(kNoArgs))).first, -32601);
}

// The keyword protocol and the introspection of its methods are served: none of the XML-RPC
// library's other methods (several calls in one request, signatures, shutdown) is reachable.
TEST(RobotServer, ServesTheKeywordProtocolAndItsIntrospectionOnly) {
    server s;
    // Counts the real runs of K, so a batch that was refused in its answer but still carried out
    // would be noticed.
    int runs = 0;
    s.make_keyword().name("K").doc("").bind([&runs] { ++runs; });
    std::vector<xmlrpc_c::value> calls;
    // Three complete run_keyword calls for a keyword that exists. If the batch method were
    // reachable, they would raise runs to 3.
    for (int i = 0; i < 3; ++i) {
        std::map<std::string, xmlrpc_c::value> one{
            {"methodName", value_string("run_keyword")},
            {"params", value_array(std::vector<xmlrpc_c::value>{value_string("K"), kNoArgs})}};
        calls.push_back(xmlrpc_c::value_struct(one));
    }
    const std::pair<const char*, paramList> others[] = {
        {"system.methodSignature", paramList().add(value_string("run_keyword"))},
        {"system.multicall", paramList().add(value_array(calls))},
        {"system.shutdown", paramList().add(value_string("now"))},
        {"system.capabilities", paramList()},
    };
    // An unserved method gives -506, whereas an unknown keyword passed to a served method gives
    // -32601.
    for (const auto& [method, params] : others) EXPECT_EQ(fault(call(s, method, params)).first, -506) << method;
    EXPECT_EQ(runs, 0);

    // The order matters: the loop below compares the listed names with this table index by index.
    const std::pair<std::string, std::string> help[] = {
        {"get_keyword_names", "List all keywords available"},
        {"run_keyword", "Run a keyword"},
        {"get_keyword_documentation", "get keyword documentation"},
        {"get_keyword_arguments", "get list of arguments for keyword"},
        {"stop_remote_server", "Refuses to stop: the server lives as long as its plug-in instance"},
        {"system.listMethods", "List the names of the methods this server answers"},
        {"system.methodHelp", "Help text of the method of the given name"},
    };
    const auto listed = call(s, "system.listMethods", paramList());
    ASSERT_TRUE(listed.succeeded());
    std::vector<std::string> names;
    for (const auto& v : value_array(listed.getResult()).vectorValueValue()) names.push_back(str(v));
    // This has to stop the test on a mismatch, because the loop indexes help by the number of
    // names received and a longer list would read past its end.
    ASSERT_EQ(names.size(), std::size(help));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], help[i].first);
        const auto h = call(s, "system.methodHelp", paramList().add(value_string(help[i].first)));
        ASSERT_TRUE(h.succeeded()) << help[i].first;
        EXPECT_EQ(str(h.getResult()), help[i].second);
    }
    // Asking for help on an unserved method is refused with the same code as calling it.
    EXPECT_EQ(fault(call(s, "system.methodHelp", paramList().add(value_string("system.multicall")))),
              std::make_pair(-506, std::string("Method 'system.multicall' is not served")));
    EXPECT_EQ(fault(call(s, "system.methodHelp", paramList().add(value_string("Run_keyword")))).first, -506);
    EXPECT_TRUE(fault(call(s, "system.methodHelp", paramList().add(value_int(1))))
                    .second.starts_with("Invalid argument type. Method name must be a string: "));
    EXPECT_EQ(fault(call(s, "system.methodHelp", paramList())).first, -32602);
    // A name is echoed no longer than any other client text.
    EXPECT_LE(fault(call(s, "system.methodHelp", paramList().add(value_string(std::string(4000, 'm'))))).second.size(), 240u);
    // The request to stop is answered normally, with false, and the keyword call after it shows
    // that the server still works. That call is also the single run counted at the end.
    const auto stop = call(s, "stop_remote_server", paramList());
    ASSERT_TRUE(stop.succeeded());
    EXPECT_FALSE(xmlrpc_c::value_boolean(stop.getResult()).cvalue());
    EXPECT_TRUE(call(s, "run_keyword", paramList().add(value_string("K")).add(kNoArgs)).succeeded());
    EXPECT_EQ(runs, 1);
}

// A fault or failure echoes at most a short prefix of the client's text.
TEST(RobotServer, EchoesOnlyAShortPrefixOfClientText) {
    server s;
    // This keyword repeats its argument in its exception, so the limit is also tested on failure
    // texts that come from a keyword and not from the server.
    s.make_keyword().name("Fail").doc("").bind([](std::string text) { throw std::runtime_error("Bad: " + text); });
    const std::string huge = std::string(4000, 'a') + "\xC3\xA9";
    // 150 characters of two bytes each make 300 bytes, long enough to be cut, and a cut at an odd
    // offset within them would split a character.
    std::string twoByte;
    for (int i = 0; i < 150; ++i) twoByte += "\xC3\xA9";
    // The long text can come back by two routes, as the description of a fault or as the error
    // member of a successful call, and both must keep the same limit.
    const auto textOf = [](const xmlrpc_c::rpcOutcome& o) {
        return o.succeeded() ? str(member(o.getResult(), "error")) : o.getFault().getDescription();
    };
    const xmlrpc_c::rpcOutcome outcomes[] = {
        call(s, "run_keyword", paramList().add(value_string(huge)).add(kNoArgs)),
        call(s, "get_keyword_documentation", paramList().add(value_string(huge))),
        call(s, "get_keyword_arguments", paramList().add(value_string(huge))),
        call(s, huge, paramList()),
        call(s, "run_keyword", paramList().add(value_string("Fail")).add(value_array(std::vector<xmlrpc_c::value>{value_string(huge)}))),
        call(s, "run_keyword", paramList().add(value_string("Fail")).add(value_array(std::vector<xmlrpc_c::value>{value_string(twoByte)}))),
    };
    for (const auto& o : outcomes) {
        const std::string text = textOf(o);
        // The limit counts the closing dots and any fixed wording: at most 200 bytes before the
        // three dots.
        EXPECT_LE(text.size(), 203u) << text.substr(0, 80);
        EXPECT_TRUE(text.ends_with("...")) << text.substr(0, 80);
    }
    // The sixth outcome is left out because its text contains no plain a; it is checked separately
    // below.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NE(textOf(outcomes[i]).find("aaaa"), std::string::npos) << "a prefix is kept: " << i;
    // Cut between characters, never inside one.
    const std::string cut = textOf(outcomes[5]);
    EXPECT_EQ(cut.substr(0, 5), "Bad: ");
    // Without the 5 bytes of "Bad: " and the 3 dots, whole two-byte characters must leave an even
    // count. A text of 202 bytes leaves 194, which is 97 characters; one of 203 would leave 195,
    // with a character cut in half.
    EXPECT_EQ((cut.size() - 5 - 3) % 2, 0u) << cut;
    // Short texts go back whole.
    const auto unknown = call(s, "run_keyword", paramList().add(value_string("Nope")).add(kNoArgs));
    EXPECT_EQ(fault(unknown).second, "Unknown method name: Nope");
}

TEST(RobotServer, RefusesHostileCallTextsAndKeepsAnswering) {
    server s;
    s.make_keyword().name("K").doc("").bind([]() -> int { return 1; });
    std::string deep;
    // Each level takes 20 bytes, so this is 200,000 bytes of arrays that are never closed, far
    // shorter than the 1,048,577 spaces of the size case.
    for (int i = 0; i < 10000; ++i) deep += "<value><array><data>";
    std::string deepValues;
    // Only 70 levels and all of them closed, about 3,000 bytes in total, so this case is refused
    // for its nesting and not for its length or broken XML.
    for (int i = 0; i < 70; ++i) deepValues += "<value><array><data>";
    for (int i = 0; i < 70; ++i) deepValues += "</data></array></value>";
    const std::string head = "<?xml version=\"1.0\"?><methodCall><methodName>run_keyword</methodName><params><param>";
    const struct {
        std::string text;
        // Text that does not parse gives -503, and so do the two documents with a DOCTYPE,
        // although the second holds an otherwise complete call. Bytes that are not valid UTF-8
        // give -510: FF never occurs in it, and C0 AF is an overlong form. Too much nesting or
        // length gives -509. In the entity case each level multiplies by ten, so &d; would grow to
        // 10,000 characters.
        int code;
    } cases[] = {
        {"<methodCall><garbage", -503},
        {"", -503},
        {head + "<value><string>K\xFF\xFE</string></value></param></params></methodCall>", -510},
        {head + "<value><string>K\xC0\xAF</string></value></param></params></methodCall>", -510},
        {head + deep, -509},
        {head + deepValues + "</param></params></methodCall>", -509},
        {std::string(size_t(1) << 20 | 1, ' '), -509},
        {"<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<methodCall><methodName>&d;</methodName><params/></methodCall>",
         -503},
        {"<!DOCTYPE methodCall SYSTEM \"file:///etc/passwd\"><methodCall><methodName>run_keyword</methodName>"
         "<params><param><value><string>K</string></value></param><param><value><array><data/></array></value>"
         "</param></params></methodCall>",
         -503},
    };
    for (const auto& c : cases) {
        xmlrpc_c::rpcOutcome o;
        // The refusal must itself be a well-formed XML-RPC response, since it is read back with
        // the library's own parser.
        xmlrpc_c::xml::parseResponse(s.answer(c.text), &o);
        EXPECT_EQ(fault(o).first, c.code) << c.text.substr(0, 80);
        // Repeated after each case and not once at the end, so a failure points to the text that
        // upset the server.
        EXPECT_TRUE(call(s, "run_keyword", paramList().add(value_string("K")).add(kNoArgs)).succeeded());
    }
}

}  // namespace
}  // namespace zt::robot::test
