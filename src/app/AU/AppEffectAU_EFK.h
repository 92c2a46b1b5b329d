#pragma once
// The application object of an Audio Unit bundle: target of the application events.
#include "AppAU_EFK.h"
#include "App_TGK.h"
#include "PlugInAU_EFK.h"

namespace ZT::EFK::APP {

class AudioClass;

class App : public ZT::AU::App<ZT::TGK::App, AudioClass, PlugIn> {
public:
    App() = default;
    // Main thread, attachment to the module.
    bool init() override;
    void deInit(bool initResult) override;
    // Main thread: the framework's editor of the instance (or a blank one); null for an
    // instrument of no instance of this bundle.
    ZT::AB::EditorUIA* createEditorFor(ZT::AB::IInstrument* instrument) override;
};

}  // namespace ZT::EFK::APP
