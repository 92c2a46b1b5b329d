#include "Manager_EFK.h"

#include "Component_EFK.h"
#include "DLVPresetManager_EFK.h"
#include "PresetDatabase_EFK.h"
#include "PresetManager_EFK.h"
#include "ZTSPresetManager_EFK.h"

namespace ZT::EFK::COMP {

namespace {

// The kind follows the database's preset format. A database not initialised yet counts as the
// sound-container format, which every product uses, so that host chunks keep working.
std::unique_ptr<ZT::EFK::DB::PresetManager> createPresetManager(Component& component) {
    using ZT::EFK::DB::PresetDatabase;
    if (PresetDatabase::getDatabase().getPresetFormat() == PresetDatabase::ePresetFormatDLV)
        return std::make_unique<ZT::EFK::DB::DLVPresetManager>(component);
    return std::make_unique<ZT::EFK::DB::ZTSPresetManager>(component);
}

}  // namespace

Manager::Manager(ZT::AB::InterfaceBase& iface, Component& component)
    : m_pInterface(&iface),
      m_pComponent(&component),
      m_automationHelper(&iface),
      m_pPresetManager(createPresetManager(component)) {}

Manager::~Manager() = default;

}  // namespace ZT::EFK::COMP
