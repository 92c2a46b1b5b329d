#include "Manager_EFK.h"

#include "Component_EFK.h"
#include "PresetManager_EFK.h"
#include "ZTSPresetManager_EFK.h"

namespace ZT::EFK::COMP {

// Every product keeps its presets in the sound-container format, so the instance gets the
// sound-container preset manager.
Manager::Manager(ZT::AB::InterfaceBase& iface, Component& component)
    : m_pInterface(&iface),
      m_pComponent(&component),
      m_automationHelper(&iface),
      m_pPresetManager(std::make_unique<ZT::EFK::DB::ZTSPresetManager>(component)) {}

Manager::~Manager() = default;

}  // namespace ZT::EFK::COMP
