// The parameter keywords on a small product, and the rule that keeps preset names from a remote
// client inside the preset folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/xml.hpp>

#include "CompTestSupport.h"
#include "../db/PresetDatabaseTestSupport.h"
#include "RobotParameter_EFK.h"
#include "RobotPreset_EFK.h"
#include "Server_ROBOT.h"

namespace ZT::EFK::ROBOT {
namespace {

namespace fs = std::filesystem;

// Encodes the call, hands it to the server's answer method and decodes the reply, so the XML layer
// is exercised without a socket. An RPC fault yields a default value, which is no struct and has
// no members for field() to read.
xmlrpc_c::value run(zt::robot::server& s, const std::string& keyword, const std::vector<xmlrpc_c::value>& args) {
    std::string xml;
    xmlrpc_c::xml::generateCall("run_keyword",
                                xmlrpc_c::paramList().add(xmlrpc_c::value_string(keyword)).add(xmlrpc_c::value_array(args)),
                                &xml);
    xmlrpc_c::rpcOutcome outcome;
    xmlrpc_c::xml::parseResponse(s.answer(xml), &outcome);
    return outcome.succeeded() ? outcome.getResult() : xmlrpc_c::value();
}

// Turns a reply member into text so that one comparison serves all types. A missing member and an
// unexpected type give distinct markers, which keeps them apart in a failure message.
std::string field(const xmlrpc_c::value& result, const char* key) {
    const std::map<std::string, xmlrpc_c::value> m = xmlrpc_c::value_struct(result);
    const auto it = m.find(key);
    if (it == m.end()) return "<absent>";
    if (it->second.type() == xmlrpc_c::value::TYPE_STRING) return xmlrpc_c::value_string(it->second).cvalue();
    // std::to_string prints six decimals, so 0.75 becomes "0.750000". The tests build their
    // expected text with the same function.
    if (it->second.type() == xmlrpc_c::value::TYPE_DOUBLE) return std::to_string(xmlrpc_c::value_double(it->second).cvalue());
    if (it->second.type() == xmlrpc_c::value::TYPE_BOOLEAN) return xmlrpc_c::value_boolean(it->second).cvalue() ? "true" : "false";
    return "<other>";
}

TEST(RobotParameter, SetsAndReadsParametersThroughTheirOwnSetters) {
    ZT::EFK::TEST::Instance inst;
    ASSERT_TRUE(inst.ok);
    zt::robot::server s;
    RobotParameter keywords(s, inst.au());
    keywords.addKeywords();
    using V = std::vector<xmlrpc_c::value>;
    // The keywords find the parameters under these spellings, while the direct lookups below use
    // GAIN and MODE. The next test passes "GAIN" to the same keyword, so both spellings reach the
    // parameter.
    const xmlrpc_c::value_string gain("gain"), mode("Mode");

    EXPECT_EQ(field(run(s, "Set Float Parameter Value", V{gain, xmlrpc_c::value_double(0.75)}), "status"), "PASS");
    float g = 0.f;
    inst.param("GAIN").getValue(g);
    EXPECT_EQ(g, 0.75f);
    // The parameter itself holds 0.75 and the DSP shows 1.5 for it, so this checks the converted
    // value on the far side and not the stored one again.
    EXPECT_FLOAT_EQ(inst.core().gain, 1.5f) << "the change reached the DSP";
    EXPECT_EQ(field(run(s, "Get Float Parameter Value", V{gain}), "return"), std::to_string(0.75));

    // Mode exists but is a switch. The float keyword reports it as not found instead of converting
    // 1.0 to true.
    const auto wrongType = run(s, "Set Float Parameter Value", V{mode, xmlrpc_c::value_double(1.0)});
    EXPECT_EQ(field(wrongType, "status"), "FAIL");
    EXPECT_EQ(field(wrongType, "error"), "Failed to find parameter Mode");
    // Starts as true so that the false checked below has to come from the parameter.
    bool m = true;
    inst.param("MODE").getValue(m);
    EXPECT_FALSE(m) << "a failed keyword changes nothing";

    // Moves the switch away from its default first, since otherwise the return to the last loaded
    // value could not be seen.
    EXPECT_EQ(field(run(s, "Set Bool Parameter Value", V{mode, xmlrpc_c::value_boolean(true)}), "status"), "PASS");
    EXPECT_EQ(field(run(s, "Get Bool Parameter Value", V{mode}), "return"), "true");
    // Nothing loaded yet: the last loaded values are the defaults.
    EXPECT_EQ(field(run(s, "Set Bool Parameter Last Loaded Value", V{mode}), "status"), "PASS");
    EXPECT_EQ(field(run(s, "Get Bool Parameter Value", V{mode}), "return"), "false");
    EXPECT_EQ(field(run(s, "Set Float Parameter Last Loaded Value", V{gain}), "status"), "PASS");
    EXPECT_EQ(field(run(s, "Get Float Parameter Value", V{gain}), "return"), std::to_string(0.5));
    EXPECT_EQ(field(run(s, "Get Int Parameter Value", V{gain}), "error"), "Failed to find parameter gain");
}

// A float value from the client is held to the parameter's own range (0 to 1 here), as the DSP
// is, so that the value read back is the one the plug-in holds and no double overflows into an
// infinite parameter value; a non-finite one fails and changes nothing.
TEST(RobotParameter, FloatValuesAreHeldToTheParametersOwnRange) {
    ZT::EFK::TEST::Instance inst;
    ASSERT_TRUE(inst.ok);
    zt::robot::server s;
    RobotParameter keywords(s, inst.au());
    keywords.addKeywords();
    using V = std::vector<xmlrpc_c::value>;
    const xmlrpc_c::value_string gain("GAIN");
    // The largest float is about 3.4e38, so 1e39 and 1e300 would turn infinite if narrowed before
    // the clamp; they must end at 1. Values within double range but outside the parameter's, such
    // as 1.5 and -7, end at the nearer limit, and 0.25 passes unchanged. The last case leaves the
    // parameter at 0, which the non-finite checks below rely on.
    const struct {
        double sent;
        float stored;
    } cases[] = {{1e39, 1.f}, {-1e39, 0.f}, {1.5, 1.f}, {-7.0, 0.f}, {-0.5, 0.f}, {0.25, 0.25f}, {1e300, 1.f}, {-0.0, 0.f}};
    for (const auto& c : cases) {
        EXPECT_EQ(field(run(s, "Set Float Parameter Value", V{gain, xmlrpc_c::value_double(c.sent)}), "status"), "PASS")
            << c.sent;
        float g = 0.f;
        inst.param("GAIN").getValue(g);
        EXPECT_EQ(g, c.stored) << c.sent;
        // The range is 0 to 1, so the normed value and the plain value must be the same number.
        EXPECT_EQ(inst.param("GAIN").getNormedValue(), c.stored) << c.sent << ": what the DSP holds";
        EXPECT_EQ(field(run(s, "Get Float Parameter Value", V{gain}), "return"), std::to_string(double(c.stored)));
    }
    // Builds a valid request for 0.5 and then swaps the number in its text, so that only the value
    // differs from a call that would succeed.
    std::string xml;
    xmlrpc_c::xml::generateCall("run_keyword",
                                xmlrpc_c::paramList().add(xmlrpc_c::value_string("Set Float Parameter Value")).add(
                                    xmlrpc_c::value_array(V{gain, xmlrpc_c::value_double(0.5)})),
                                &xml);
    const size_t at = xml.find("<double>");
    ASSERT_NE(at, std::string::npos);
    for (const char* text : {"inf", "nan"}) {
        // The 8 is the length of the opening tag: the text before and including it is kept, the
        // new word goes in, and the rest resumes at the closing tag.
        const std::string bad = xml.substr(0, at + 8) + text + xml.substr(xml.find("</double>", at));
        xmlrpc_c::rpcOutcome outcome;
        xmlrpc_c::xml::parseResponse(s.answer(bad), &outcome);
        // Two outcomes are accepted: the request is refused as an RPC fault, or the keyword runs
        // and reports FAIL. Either way the value check below applies.
        if (outcome.succeeded()) {
            EXPECT_EQ(field(outcome.getResult(), "status"), "FAIL") << text;
        }
        float g = 0.f;
        inst.param("GAIN").getValue(g);
        EXPECT_EQ(g, 0.f) << text << ": the last value stays";
    }
}

TEST(RobotPreset, PresetPathsReplaceTheLastExtension) {
    ZT::EFK::DB::TEST::PresetTree tree;
    ASSERT_TRUE(tree.libOk());
    const fs::path folder = "/presets";
    // A name without an extension gains one, "Warm.old" has its extension replaced, and a
    // subfolder in the name is kept.
    EXPECT_EQ(RobotPreset::getFullPresetPath(folder, "Warm"), "/presets/Warm.ztfx");
    EXPECT_EQ(RobotPreset::getFullPresetPath(folder, "Warm.old"), "/presets/Warm.ztfx");
    EXPECT_EQ(RobotPreset::getFullPresetPath(folder, "Drums/Tight"), "/presets/Drums/Tight.ztfx");
}

TEST(RobotPreset, NamesFromAClientStayInTheFolder) {
    ZT::EFK::DB::TEST::PresetTree tree;
    ASSERT_TRUE(tree.libOk());
    const fs::path folder = tree.user;
    const fs::path outside = tree.root / "outside";
    fs::create_directories(folder / "Drums");
    fs::create_directories(outside);
    // Three links cover different cases: a folder link that leads out, a preset file link that
    // leads out, and a folder link that stays within. The target x.ztfx is never created, so a
    // link out has to be refused even when it dangles.
    fs::create_symlink(outside, folder / "evil");
    fs::create_symlink(outside / "x.ztfx", folder / "Linked.ztfx");
    fs::create_symlink(folder / "Drums", folder / "Alias");
    // Names are judged by form as well as by where they lead. "Drums/../Test" would end up inside
    // the folder and is still refused, as are "./Test", the empty part in "a//b" and the trailing
    // slash. Accepted names need not exist: no preset file is created here. Control characters are
    // refused too, including U+0085, which takes two bytes in UTF-8.
    const struct {
        std::string name;
        bool confined;
    } cases[] = {
        {"Test", true},
        {"Drums/Tight", true},
        {"Alias/Tight", true},  // a link that stays inside
        {"Take 1.5", true},
        {"", false},
        {"/etc/passwd", false},
        {(outside / "x").string(), false},
        {"../x", false},
        {"a/../../x", false},
        {"Drums/../Test", false},
        {"./Test", false},
        {"a//b", false},
        {"Drums/", false},
        {"evil/x", false},
        {"Linked", false},
        {"x\ty", false},
        {"x\x7f", false},
        {"x\xC2\x85y", false},  // U+0085
    };
    for (const auto& c : cases) EXPECT_EQ(RobotPreset::isConfinedPresetName(folder, c.name), c.confined) << c.name;
    // Even the plain name accepted above is refused when the folder itself does not exist.
    EXPECT_FALSE(RobotPreset::isConfinedPresetName(tree.root / "missing", "Test")) << "no folder, no name";
}

}  // namespace
}  // namespace ZT::EFK::ROBOT
