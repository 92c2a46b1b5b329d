#include "EFKRobot_EFK.h"

namespace ZT::EFK::ROBOT {

// The automation server itself comes with the remote-automation subsystem; until then the
// instance has a server that never starts.
EFKRobot::EFKRobot(ZT::EFK::COMP::Component& component, ZT::EFK::COMP::IComponentAudio& audio,
                   ZT::EFK::DB::PresetManager* presetManager)
    : m_component(component), m_audio(audio), m_pPresetManager(presetManager) {}

EFKRobot::~EFKRobot() = default;

bool EFKRobot::startServer() { return false; }

void EFKRobot::processServer() {}

}  // namespace ZT::EFK::ROBOT
