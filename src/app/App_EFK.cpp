/*
 * Joins the VST 2 application object to the framework and the module. App answers the editor
 * request itself and passes other events on to AppHeadless, while the SHELL functions give the
 * module its application and the instance count.
 */
#include "App_EFK.h"

#include "ApplicationShell_EFK.h"
#include "AudioClass_EFK.h"
#include "CreateEditorEventData_AB.h"
#include "Editor_AB.h"
#include "EditorFactory_EFK.h"
#include "FrameworkApplication_EFK.h"
#include "StartupComponent_EFK.h"

namespace ZT::EFK::APP {

bool App::init() { return initFrameworkApplication(*this); }

bool App::onEvent(uint32_t id, ZT::UIA::EventData* data) {
    if (id != ZT::AB::kEventCreateEditor) return AppHeadless::onEvent(id, data);
    auto* record = static_cast<ZT::AB::CreateEditorEventData*>(data);
    if (!record) return false;
    try {
        // An instrument of another class casts to null, and createEditor is then called with null.
        record->editor = createEditor(dynamic_cast<AudioClass*>(record->instrument));
    } catch (...) {
        // An exception ends here as a null editor, so the sender sees an unanswered request.
        record->editor = nullptr;
    }
    return record->editor != nullptr;
}

void App::deInit(bool initResult) { deInitFrameworkApplication(*this, initResult); }

namespace SHELL {

ZT::UIA::IApplication* createApplication() { return new App(); }
void onImageEnd() { StartupComponent::onImageEnd(); }
int32_t openInstances() { return StartupComponent::s_iInstanceCount; }

}  // namespace SHELL

}  // namespace ZT::EFK::APP
