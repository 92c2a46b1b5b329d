#pragma once
// The remote-automation server of one instance and its keywords, made only when the
// remote-automation feature is on. Main thread: the instrument makes it, starts it once and
// calls processServer from its timer; every keyword runs inside processServer. Destroyed with
// the instrument, which closes the server's sockets.
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Message_GP.h"

namespace zt::robot {
class server;
}
namespace ZT::EFK::COMP {
class Component;
class IComponentAudio;
}  // namespace ZT::EFK::COMP
namespace ZT::EFK::DB {
class PresetManager;
}

namespace ZT::EFK::ROBOT {

class RobotComponent;
class RobotParameter;
class RobotPreset;

class EFKRobot {
public:
    static constexpr int kDefaultPort = 8271;
    static constexpr int kProcessBudgetMs = 10;

    // presetManager may be null (an instance without presets): then no preset keyword exists.
    // notices (may be null) is where the instance's open editor takes its notices;
    // onPresetLoad (may be empty) runs after every keyword that changed the current preset, so
    // that the host hears of it.
    EFKRobot(ZT::EFK::COMP::Component& component, ZT::EFK::COMP::IComponentAudio& audio,
             ZT::EFK::DB::PresetManager* presetManager, ZT::GP::Message::Target* notices = nullptr,
             std::function<void()> onPresetLoad = {});
    EFKRobot(const EFKRobot&) = delete;
    EFKRobot& operator=(const EFKRobot&) = delete;
    ~EFKRobot();

    // Listens on 127.0.0.1 at port 8271, or at the port ZT_ROBOT_PORT names. Throws
    // zt::robot::start_error when the port cannot be bound; the robot then serves nothing.
    void startServer();
    // Serves pending requests for at most 10 ms; with no client busy it returns at once. A
    // keyword's notice for the user (a preset file found missing, an assertion's report) shows
    // in the instance's open editor, as every notice does, and without one goes to standard
    // error: nothing modal may wait for a user while a remote client drives the instance.
    void processServer();

    // The product's name and version, "Mirel EQ 1.4.1 (R81)".
    static std::string getVersionText();
    // The port startServer listens on.
    static int getPort();
    // One neutral log line for a failed start (the address, port and cause).
    static void logStartFailure(const std::exception& e);

    zt::robot::server& getServer() { return *m_pServer; }

private:
    // The notices of a server tick: the editor's box when it takes them, else standard error
    // alone (Message::show writes every taken notice there).
    class ServerNotices : public ZT::GP::Message::Target {
    public:
        explicit ServerNotices(ZT::GP::Message::Target* editor) : m_pEditor(editor) {}
        bool takeNotice(const std::string& title, const std::string& text) override;

    private:
        ZT::GP::Message::Target* m_pEditor;
    };

    void setupKeywords();

    std::unique_ptr<zt::robot::server> m_pServer;
    std::unique_ptr<RobotComponent> m_pComponent;
    std::unique_ptr<RobotParameter> m_pParameter;
    std::unique_ptr<RobotPreset> m_pPreset;
    ServerNotices m_notices;
};

}  // namespace ZT::EFK::ROBOT
