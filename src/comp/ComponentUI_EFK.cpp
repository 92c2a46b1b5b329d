/*
 * Connects a component's parameters to the controls on its editor page and turns their changed
 * flags into refreshes of the main form. init starts the form, has the product bind its controls
 * and then listens to them; deInit releases the bindings before the controls go. In between,
 * onTimer pulls changes from the component, so nothing has to call into the view.
 */
#include "ComponentUI_EFK.h"

#include "Component_EFK.h"
#include "IComponentAudio_EFK.h"
#include "MainFormBase_EFK.h"
#include "ParameterBase_EFK.h"

namespace ZT::EFK::COMP {

ComponentUI::ComponentUI(Component& component) : m_component(component) {}

ComponentUI::~ComponentUI() {
    std::lock_guard<std::recursive_mutex> guard(m_pollerLock);
    m_pollers.clear();
}

void ComponentUI::init() {
    if (isInitialized()) return;
    EasyScrollableForm::init();
    registerParameterControls();
    for (ZT::TGK::Control* control : getControls())
        if (control) control->addEventListener(this);
}

void ComponentUI::deInit() {
    if (!isInitialized()) return;
    // Each poller sits inside its control, so the bindings are released while the controls still
    // exist.
    disconnectAllPollers();
    EasyScrollableForm::deInit();
    removeAllControls();
}

void ComponentUI::disconnectAllPollers() {
    std::lock_guard<std::recursive_mutex> guard(m_pollerLock);
    for (GUI::ParameterPoller* poller : m_pollers) poller->resetParameter();
    m_pollers.clear();
}

void ComponentUI::refreshPresetNameLabel() {
    if (m_pMainForm) m_pMainForm->requestRefresh();
}

void ComponentUI::onParameterChanged(const ParameterBase*) {
    if (m_pMainForm) refreshPresetNameLabel();
}

bool ComponentUI::onTimer(uint32_t) {
    // Taking the request clears it, so several made between two ticks give one refresh.
    if (m_component.takePresetNameRefresh() && m_pMainForm) refreshPresetNameLabel();
    IComponentAudio* audio = m_component.getAudio();
    if (!audio) return true;
    for (const auto& parameter : audio->getParameters()) {
        if (!parameter || !parameter->isChanged()) continue;
        // Cleared first: a change during the call shows on the next tick.
        parameter->setChanged(false);
        onParameterChanged(parameter.get());
    }
    return true;
}

size_t ComponentUI::getPollerCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_pollerLock);
    return m_pollers.size();
}

ParameterBase* ComponentUI::findParameter(const char* id) const {
    IComponentAudio* audio = m_component.getAudio();
    // A missing audio side or a null id gives null, on which ConnectParameterPoller binds nothing.
    return audio && id ? audio->findParameterByID(id) : nullptr;
}

void ComponentUI::addPoller(GUI::ParameterPoller* poller) {
    std::lock_guard<std::recursive_mutex> guard(m_pollerLock);
    m_pollers.push_back(poller);
}

}  // namespace ZT::EFK::COMP
