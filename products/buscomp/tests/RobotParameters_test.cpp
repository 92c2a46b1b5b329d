// The remote-automation parameter keywords on the bus compressor's stepped controls.
#include <gtest/gtest.h>

#include <climits>

#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/xml.hpp>

#include "BusInstance.h"
#include "RobotParameter_EFK.h"
#include "Server_ROBOT.h"

namespace {

xmlrpc_c::value run(zt::robot::server& s, const std::string& keyword, const std::vector<xmlrpc_c::value>& args) {
    std::string xml;
    xmlrpc_c::xml::generateCall(
        "run_keyword", xmlrpc_c::paramList().add(xmlrpc_c::value_string(keyword)).add(xmlrpc_c::value_array(args)), &xml);
    xmlrpc_c::rpcOutcome outcome;
    xmlrpc_c::xml::parseResponse(s.answer(xml), &outcome);
    const std::map<std::string, xmlrpc_c::value> result = xmlrpc_c::value_struct(outcome.getResult());
    EXPECT_EQ(xmlrpc_c::value_string(result.at("status")).cvalue(), "PASS") << keyword;
    return result.at("return");
}

// A step outside 0..5 is held to the nearest end, as the compressor is, so that the value read
// back is the step the plug-in holds.
TEST(BusCompRemoteAutomation, StepValuesAreHeldToTheControlsOwnRange) {
    ZT::MIRELBUSCOMP::TEST::BusInstance b;
    ASSERT_TRUE(b.ok);
    zt::robot::server s;
    ZT::EFK::ROBOT::RobotParameter keywords(s, b.au());
    keywords.addKeywords();
    const xmlrpc_c::value_string ratio("R3");
    const struct {
        int sent, held;
    } cases[] = {{3, 3}, {9, 5}, {-3, 0}, {INT_MAX, 5}, {INT_MIN, 0}, {5, 5}, {0, 0}};
    for (const auto& c : cases) {
        run(s, "Set Int Parameter Value", {ratio, xmlrpc_c::value_int(c.sent)});
        EXPECT_EQ(xmlrpc_c::value_int(run(s, "Get Int Parameter Value", {ratio})).cvalue(), c.held) << c.sent;
        EXPECT_FLOAT_EQ(b.param("R3").getNormedValue() * 5.f, float(c.held)) << c.sent << ": what the DSP holds";
    }
}

}  // namespace
