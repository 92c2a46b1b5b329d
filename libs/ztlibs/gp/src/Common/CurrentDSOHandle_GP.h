#pragma once
// The bundle of the loaded module that contains this library's code.
#include "Bundle_LINUX.h"

namespace ZT::GP {

// Any thread. The cached bundle, resolved on first use; not owned by the caller, and valid until
// releaseCurrentDSOHandle (the module's last instance closing). Null when the module cannot be
// found.
MACOS::Bundle* getCurrentDSOHandle();
// A new reference each time; the caller releases it.
MACOS::Bundle* resolveCurrentDSOHandle();
// Releases the cached bundle; the next getCurrentDSOHandle resolves it again.
void releaseCurrentDSOHandle();

}  // namespace ZT::GP
