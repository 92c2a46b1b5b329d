#pragma once
// Ties one component to one host interface; owns the instance's automation helper and preset
// manager. Created right after the component and destroyed before it. Main thread.
#include <memory>

#include "AutomationHelper_EFK.h"
#include "NoticeQueue_EFK.h"

namespace ZT::AB {
class InterfaceBase;
}
namespace ZT::UIA {
class WindowBase;
}
namespace ZT::EFK::APP {
class Editor;
}
namespace ZT::EFK::DB {
class PresetManager;
}

namespace ZT::EFK::COMP {

class Component;

class Manager {
public:
    Manager(ZT::AB::InterfaceBase& iface, Component& component);
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    ~Manager();

    ZT::AB::InterfaceBase& getInterface() const { return *m_pInterface; }
    Component& getComponent() const { return *m_pComponent; }
    AutomationHelper& getAutomationHelper() { return m_automationHelper; }
    // Null when the preset database has no usable preset format.
    ZT::EFK::DB::PresetManager* getPresetManager() const { return m_pPresetManager.get(); }
    ZT::UIA::WindowBase* getWindow() const { return m_pWindow; }
    void setWindow(ZT::UIA::WindowBase* w) { m_pWindow = w; }
    ZT::EFK::APP::Editor* getEditor() const { return m_pEditor; }
    void setEditor(ZT::EFK::APP::Editor* e) { m_pEditor = e; }
    // Notices on their way to the open editor's box; any thread may hand one in.
    ZT::EFK::GUI::NoticeQueue& getNotices() { return m_notices; }

private:
    ZT::AB::InterfaceBase* m_pInterface;
    Component* m_pComponent;
    AutomationHelper m_automationHelper;
    std::unique_ptr<ZT::EFK::DB::PresetManager> m_pPresetManager;
    ZT::UIA::WindowBase* m_pWindow = nullptr;
    ZT::EFK::APP::Editor* m_pEditor = nullptr;
    ZT::EFK::GUI::NoticeQueue m_notices;
};

}  // namespace ZT::EFK::COMP
