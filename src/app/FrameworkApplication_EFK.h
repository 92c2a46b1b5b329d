#pragma once
// The framework's part of a bundle application's start-up and shut-down, the same in the VST 2
// and the Audio Unit shell: the title, the preset database, the toolkit's shared resources, the
// editor factory and usage tracking.
#include "App_TGK.h"

namespace ZT::EFK::APP {

// From the shell application's init; runs the toolkit application's own init on app.
bool initFrameworkApplication(ZT::TGK::App& app);
// From the shell application's deInit; ends with the toolkit application's own deInit.
void deInitFrameworkApplication(ZT::TGK::App& app, bool initResult);

}  // namespace ZT::EFK::APP
