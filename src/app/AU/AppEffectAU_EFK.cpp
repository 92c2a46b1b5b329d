/*
 * Connects the application object to the framework: start-up and shut-down are forwarded, and the
 * editor event ends in createEditorFor, which makes an editor only for an instrument of type
 * AudioClass. The SHELL functions are thin forwards to App and StartupComponent.
 */
#include "AppEffectAU_EFK.h"

#include "ApplicationShell_EFK.h"
#include "AudioClass_EFK.h"
#include "EditorUIA_AB.h"
#include "EditorFactory_EFK.h"
#include "FrameworkApplication_EFK.h"
#include "StartupComponentAU_EFK.h"

namespace ZT::EFK::APP {

bool App::init() { return initFrameworkApplication(*this); }

void App::deInit(bool initResult) { deInitFrameworkApplication(*this, initResult); }

ZT::AB::EditorUIA* App::createEditorFor(ZT::AB::IInstrument* instrument) {
    auto* audio = dynamic_cast<AudioClass*>(instrument);
    if (!audio) return nullptr;
    ZT::AB::Editor* editor = nullptr;
    try {
        editor = createEditor(audio);
    } catch (...) {
        return nullptr;
    }
    auto* ui = dynamic_cast<ZT::AB::EditorUIA*>(editor);
    // An editor of another kind cannot be handed out as EditorUIA, so it is deleted here instead
    // of leaking; deleting null does nothing.
    if (!ui) delete editor;
    return ui;
}

namespace SHELL {

ZT::UIA::IApplication* createApplication() { return new App(); }
void onImageEnd() { StartupComponent::onImageEnd(); }
int32_t openInstances() { return StartupComponent::s_iInstanceCount; }

}  // namespace SHELL

}  // namespace ZT::EFK::APP
