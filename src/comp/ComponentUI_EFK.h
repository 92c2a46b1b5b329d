#pragma once
// A product's editor page: a scrollable toolkit form showing the component's controls. Each
// control is bound to a parameter through its parameter poller; the view refreshes from the
// parameters' changed flags on its timer, so the DSP and the parameters never call the view.
// Main thread only (toolkit timer and events); the poller list is guarded because pollers can
// be disconnected while the toolkit iterates the controls.
#include <cstdint>
#include <list>
#include <mutex>

#include "Control_TGK.h"
#include "EasyScrollableForm_EFK.h"
#include "ParameterPoller_EFK.h"

namespace ZT::GP {
struct Point;
}
namespace ZT::TGK {
class LabelControl;
class PopupMenuControl;
}
namespace ZT::EFK::GUI {
class MainFormBase;
class SelectorControlEFK;
}  // namespace ZT::EFK::GUI

namespace ZT::EFK::COMP {

class Component;
class ParameterBase;

class ComponentUI : public GUI::EasyScrollableForm, public ZT::TGK::ControlListener {
public:
    // Binds the poller of the control with that id, taken as a C (a toolkit control that is a
    // parameter poller), to the component's parameter of that id. A missing control, a control
    // of another class or an unknown parameter id binds nothing.
    template <class C>
    struct ConnectParameterPoller {
        static void connect(ComponentUI* view, uint32_t controlId, const char* parameterId) {
            if (!view || !parameterId) return;
            auto* control = dynamic_cast<C*>(view->getControl(controlId));
            if (!control) return;
            ParameterBase* parameter = view->findParameter(parameterId);
            if (!parameter) return;
            GUI::ParameterPoller& poller = *control;
            poller.setParameter(parameter);
            view->addPoller(&poller);
        }
    };

    explicit ComponentUI(Component& component);

    // When both controls exist, the selector shows its value text in the label instead of its
    // own value label. (A template so that views name the framework selector only where they
    // use it, and the label class only where it is complete.)
    template <class Selector = GUI::SelectorControlEFK, class Label = ZT::TGK::LabelControl>
    void connectLabelToSelectorEFK(uint32_t labelId, uint32_t selectorId) {
        auto* label = dynamic_cast<Label*>(getControl(labelId));
        auto* selector = dynamic_cast<Selector*>(getControl(selectorId));
        if (label && selector) selector->connectValueLabel(label);
    }
    // Empties the poller list; the form goes with its controls.
    ~ComponentUI() override;

    // Once while not initialised: the form, registerParameterControls, then the view listens to
    // every control of the form.
    void init() override;
    // Only when initialised: pollers disconnected, form de-initialised, controls removed.
    void deInit() override;

    bool onControlEvent(uint32_t, uint32_t, ZT::TGK::ControlEventData*) override { return true; }
    virtual void onEditorOpen() {}
    virtual void onEditorClose() {}
    // Resets every poller's binding and empties the list.
    virtual void disconnectAllPollers();
    // A parameter's changed flag was seen on a timer tick: by default the main form the view is
    // shown in refreshes its preset name label.
    virtual void onParameterChanged(const ParameterBase* parameter);
    virtual void setSampleRate(float) {}
    // The product binds its controls here.
    virtual void registerParameterControls() {}
    // Context-menu hooks for products that offer one: fill the menu about to open at the point
    // (false: no menu), then act on the chosen entry's path (true: handled).
    virtual bool fillContextMenu(ZT::TGK::PopupMenuControl&, const ZT::GP::Point&) { return true; }
    virtual bool onContextMenuCommand(const std::list<int>&, const ZT::TGK::PopupMenuControl&) {
        return false;
    }
    // Each parameter whose changed flag is set, in order: onParameterChanged, flag cleared.
    bool onTimer(uint32_t id) override;
    // Asks the main form the view is shown in to refresh its preset name label.
    virtual void refreshPresetNameLabel();

    Component& getComponent() const { return m_component; }
    GUI::MainFormBase* getMainForm() const { return m_pMainForm; }
    void setMainForm(GUI::MainFormBase* form) { m_pMainForm = form; }
    size_t getPollerCount() const;

protected:
    // The component's parameter of that id, or null.
    ParameterBase* findParameter(const char* id) const;
    void addPoller(GUI::ParameterPoller* poller);

private:
    Component& m_component;
    GUI::MainFormBase* m_pMainForm = nullptr;
    mutable std::recursive_mutex m_pollerLock;
    std::list<GUI::ParameterPoller*> m_pollers;  // not owned: each is part of its control
};

}  // namespace ZT::EFK::COMP
