// Where a keyword's notice goes while the server serves a client: to the instance's open editor
// when it takes it, else to standard error, never to a box that waits for a user.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Alert_LINUX.h"
#include "CompTestSupport.h"
#include "EFKRobot_EFK.h"
#include "KeywordBuilder_ROBOT.h"
#include "LoopbackKeyword.h"
#include "Message_GP.h"
#include "RobotTestSupport.h"
#include "Server_ROBOT.h"
#include "StandardErrorOf.h"

namespace ZT::EFK::ROBOT {
namespace {

using ZT::TEST::stderrOf;

// Shared by the keyword and the checks, so that both the editor's copy and the standard error text
// are compared with exactly what was shown.
constexpr const char* kNotice = "Preset file missing! Performing preset rescan now.";

// The open editor's notice queue: takes a notice while it is shown.
struct EditorNotices : ZT::GP::Message::Target {
    bool shown = true;
    std::vector<std::pair<std::string, std::string>> taken;
    bool takeNotice(const std::string& title, const std::string& text) override {
        // Returning false leaves the queue untouched and tells the sender that the notice still
        // needs another place to go.
        if (!shown) return false;
        taken.emplace_back(title, text);
        return true;
    }
};

TEST(EFKRobot, AKeywordsNoticeGoesToTheOpenEditorElseToStandardErrorAndNeverToAModalBox) {
    ZT::EFK::TEST::Instance inst;
    ASSERT_TRUE(inst.ok);
    EditorNotices editor;
    // The robot gets the editor by address. The editor is declared first and so is destroyed after
    // the robot.
    EFKRobot robot(inst.comp, *inst.comp.getAudio(), nullptr, &editor);
    robot.getServer().make_keyword().name("Tell").doc("Shows a notice").bind([] {
        ZT::GP::Message::show(kNotice, ZT::GP::Message::eOk, ZT::GP::Message::eButtonNone,
                              ZT::GP::Message::eIconInformation, "Mirel Test");
    });
    const int port = ZT::TEST::freeLoopbackPort();
    ASSERT_GT(port, 0);
    // The port travels through the environment and is set just around startServer, so that later
    // tests in this process do not inherit it.
    setenv("ZT_ROBOT_PORT", std::to_string(port).c_str(), 1);
    robot.startServer();
    unsetenv("ZT_ROBOT_PORT");
    int modalBoxes = 0;
    // Stands in for the modal box: it counts the calls and returns at once, so a wrongly opened
    // box fails the test instead of blocking it. It captures a local by reference, which is why
    // the static is cleared before the test ends.
    ZT::MACOS::Alert::s_modalRunner = [&](const ZT::MACOS::Alert&) { return ++modalBoxes, 0; };

    std::string xml;
    xmlrpc_c::xml::generateCall(
        "run_keyword",
        xmlrpc_c::paramList().add(xmlrpc_c::value_string("Tell")).add(xmlrpc_c::value_array(xmlrpc_c::carray())), &xml);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "editor open" : "no editor");
        editor.shown = shown;
        editor.taken.clear();
        zt::robot::test::RawClient client(port);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.sendAll(zt::robot::test::httpPost(port, xml)));
        std::string response;
        const std::string told = stderrOf([&] {
            // The callback runs the server while the client waits, up to five seconds. It all
            // happens inside stderrOf, so whatever the keyword writes during a tick is captured.
            response = client.response([&] { robot.processServer(); }, std::chrono::milliseconds(5000));
        });
        EXPECT_NE(response.find("PASS"), std::string::npos) << response;
        EXPECT_EQ(editor.taken, (shown ? std::vector<std::pair<std::string, std::string>>{{"Mirel Test", kNotice}}
                                       : std::vector<std::pair<std::string, std::string>>{}));
        // Expected in both passes, also when the editor has taken the notice.
        EXPECT_NE(told.find(kNotice), std::string::npos) << told;
        EXPECT_FALSE(ZT::GP::Message::s_showMessageFunctor) << "the box is not replaced";
    }
    EXPECT_EQ(modalBoxes, 0);
    ZT::MACOS::Alert::s_modalRunner = nullptr;
    // Outside a server tick a notice is the platform's own again.
    editor.shown = true;
    ZT::GP::Message::show(kNotice, ZT::GP::Message::eOk, ZT::GP::Message::eButtonNone,
                          ZT::GP::Message::eIconInformation, nullptr);
    // The last pass cleared the queue and ran with the editor hidden, so an entry here could only
    // come from the notice just shown.
    EXPECT_TRUE(editor.taken.empty());
}

}  // namespace
}  // namespace ZT::EFK::ROBOT
