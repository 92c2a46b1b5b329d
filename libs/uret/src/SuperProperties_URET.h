#pragma once
// The application, system and hardware properties that accompany every event.
#include "ApplicationFlavour_URET.h"
#include "Value_URET.h"
#include "VersionNumber_GP.h"

namespace zt::uret {

class EventQueueManager;

// Everything but the identity: application, system, hardware, session and the dynamic "time".
// The display devices and the OpenGL version are left to the sender (displaySuperProperties).
void addGpSuperProperties(EventQueueManager& queue, ZT::GP::VersionNumber version, ApplicationFlavour flavour);
// "GPU count", "GPU names", "GPU memory sizes (MiB)" and the OpenGL version. Asking for them
// loads the graphics stack (libEGL, a driver and its shader compiler: a second and tens of
// megabytes), so they are gathered at the first call in the process, by the reporting worker
// before it sends the first batch, and kept. Any thread; a second caller waits for the first.
ValueMap displaySuperProperties();
namespace detail {
// Tests: the next call gathers again.
void forgetDisplaySuperProperties();
}  // namespace detail
// "Hashing", "distinct_id" and "URET machine id": derived and stored only once the user has
// opted in.
void addIdentitySuperProperties(EventQueueManager& queue);

}  // namespace zt::uret
