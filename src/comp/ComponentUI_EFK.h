#pragma once
// The component's editor page as the component sees it: what the component calls on the view.
// The form-based view (toolkit form, parameter pollers) derives from this class.
// Main thread only.
#include <cstdint>

namespace ZT::EFK::GUI {
class MainFormBase;
}

namespace ZT::EFK::COMP {

class Component;
class ParameterBase;

class ComponentUI {
public:
    explicit ComponentUI(Component& component) : m_component(component) {}
    ComponentUI(const ComponentUI&) = delete;
    ComponentUI& operator=(const ComponentUI&) = delete;
    virtual ~ComponentUI() = default;

    // Builds the view's form from the form resource with that id.
    virtual bool create(uint32_t /*formResourceId*/) { return true; }
    virtual void onEditorOpen() {}
    virtual void onEditorClose() {}
    virtual void onParameterChanged(const ParameterBase*) {}
    virtual void setSampleRate(float) {}
    // Asks the main form the view is shown in to refresh its preset name label.
    virtual void refreshPresetNameLabel() {}

    Component& getComponent() const { return m_component; }
    ZT::EFK::GUI::MainFormBase* getMainForm() const { return m_pMainForm; }
    void setMainForm(ZT::EFK::GUI::MainFormBase* form) { m_pMainForm = form; }

protected:
    Component& m_component;
    ZT::EFK::GUI::MainFormBase* m_pMainForm = nullptr;
};

}  // namespace ZT::EFK::COMP
