#pragma once
// What a bundle's application shell (the VST 2 one in this folder, the Audio Unit one in AU/)
// gives the module, which is the same for both: each shell defines these once.
#include <cstdint>

#include "IApplication_UIA.h"

namespace ZT::EFK::APP::SHELL {

// The shell's application object, for the module to attach.
ZT::UIA::IApplication* createApplication();
// The image's static objects are being destroyed: no host call reaches the framework any more.
void onImageEnd();
// Instances created and not yet closed.
int32_t openInstances();

}  // namespace ZT::EFK::APP::SHELL
