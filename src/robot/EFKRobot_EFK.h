#pragma once
// The remote-automation server of one instance, created only when the remote-automation
// feature is on. Main thread: startServer once, processServer every 20 ms from the instance's
// timer; destroyed with the instrument.
namespace ZT::EFK::COMP {
class Component;
class IComponentAudio;
}  // namespace ZT::EFK::COMP
namespace ZT::EFK::DB {
class PresetManager;
}

namespace ZT::EFK::ROBOT {

class EFKRobot {
public:
    // presetManager may be null.
    EFKRobot(ZT::EFK::COMP::Component& component, ZT::EFK::COMP::IComponentAudio& audio,
             ZT::EFK::DB::PresetManager* presetManager);
    EFKRobot(const EFKRobot&) = delete;
    EFKRobot& operator=(const EFKRobot&) = delete;
    virtual ~EFKRobot();

    // False when the server could not be started.
    virtual bool startServer();
    // Handles the requests that arrived since the last call; never blocks.
    virtual void processServer();

protected:
    ZT::EFK::COMP::Component& m_component;
    ZT::EFK::COMP::IComponentAudio& m_audio;
    ZT::EFK::DB::PresetManager* m_pPresetManager;
};

}  // namespace ZT::EFK::ROBOT
