/*
 * Ties one keyword server to a plug-in instance. Construction makes the server, hands it to the
 * keyword providers and registers all keywords; startServer then opens the port. Requests are
 * handled only inside processServer, so it has to be called repeatedly for clients to get answers.
 * A start failure reaches the caller as an exception, which logStartFailure can turn into a log
 * line.
 */
#include "EFKRobot_EFK.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include "DebugTrace_GP.h"
#include "KeywordBuilder_ROBOT.h"
#include "Message_GP.h"
#include "ProductConfig_EFK.h"
#include "RobotComponent_EFK.h"
#include "RobotParameter_EFK.h"
#include "RobotPreset_EFK.h"
#include "Server_ROBOT.h"
#include "StartError_ROBOT.h"

namespace ZT::EFK::ROBOT {

namespace {

constexpr const char* kVersion = "1.4.1 (R81)";
constexpr const char* kLogGroup = "+ZT.EFK.Automation";

}  // namespace

// The initialisers dereference m_pServer, which works only because it is declared before the
// providers in the class. Keywords are registered here, ahead of startServer, so a client cannot
// connect to a half-filled server.
EFKRobot::EFKRobot(ZT::EFK::COMP::Component& component, ZT::EFK::COMP::IComponentAudio& audio,
                   ZT::EFK::DB::PresetManager* presetManager, ZT::GP::Message::Target* notices,
                   std::function<void()> onPresetLoad)
    : m_pServer(std::make_unique<zt::robot::server>()),
      m_pComponent(std::make_unique<RobotComponent>(*m_pServer, component)),
      m_pParameter(std::make_unique<RobotParameter>(*m_pServer, audio)),
      m_pPreset(presetManager
                    ? std::make_unique<RobotPreset>(*m_pServer, *presetManager, std::move(onPresetLoad))
                    : nullptr),
      m_notices(notices) {
    setupKeywords();
}

EFKRobot::~EFKRobot() {
    // Providers go before the server they were made with. Until the last reset the server still
    // holds keywords that capture the deleted providers, so no request may be processed in
    // between.
    m_pPreset.reset();
    m_pParameter.reset();
    m_pComponent.reset();
    m_pServer.reset();
}

std::string EFKRobot::getVersionText() {
    return std::string(ZT::EFK::APP::getProductConfig().productName) + " " + kVersion;
}

int EFKRobot::getPort() {
    const char* text = std::getenv("ZT_ROBOT_PORT");
    if (!text || !*text) return kDefaultPort;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 65535: "9000" is used, while "80a" (end stops at
    // the a), "0" and "65536" give 8271. On overflow strtol returns its extreme value, which the
    // range test refuses too.
    return *end == '\0' && port > 0 && port < 65536 ? int(port) : kDefaultPort;
}

void EFKRobot::setupKeywords() {
    const std::string version = getVersionText();
    // The lambda holds its own copy of the version, as the local is gone by the time a client
    // calls the keyword.
    m_pServer->make_keyword()
        .name("Get Version")
        .doc("Returns the application name and version")
        .bind([version]() -> std::string { return version; });
    m_pComponent->addKeywords();
    m_pParameter->addKeywords();
    if (m_pPreset) m_pPreset->addKeywords();
    m_pServer->set_documentation("This is the documentation for the keywords of ``" + version + "``");
}

void EFKRobot::startServer() { m_pServer->start(getPort()); }

void EFKRobot::processServer() {
    if (!m_pServer->listening()) return;
    const ZT::GP::Message::ScopedTarget notices(&m_notices);
    m_pServer->process(std::chrono::milliseconds(kProcessBudgetMs));
}

bool EFKRobot::ServerNotices::takeNotice(const std::string& title, const std::string& text) {
    // Refused by the editor (none open): taken all the same, so that no box waits for a user.
    if (m_pEditor) m_pEditor->takeNotice(title, text);
    return true;
}

void EFKRobot::logStartFailure(const std::exception& e) {
    std::string line;
    // Only a start_error carries the address, port and cause; for other exceptions what() is all
    // there is to log.
    if (const auto* start = dynamic_cast<const zt::robot::start_error*>(&e))
        line = "remote automation is off: cannot listen on " + start->address() + ":" + std::to_string(start->port()) +
               " (" + start->cause().message() + ")";
    else
        line = std::string("remote automation is off: ") + e.what();
    ZT::GP::DebugTrace::printLine(kLogGroup, line);
}

}  // namespace ZT::EFK::ROBOT
