#pragma once
// The application, system and hardware properties that accompany every event.
#include "ApplicationFlavour_URET.h"
#include "VersionNumber_GP.h"

namespace zt::uret {

class EventQueueManager;

// Everything but the identity: application, system, hardware, session and the dynamic "time".
void addGpSuperProperties(EventQueueManager& queue, ZT::GP::VersionNumber version, ApplicationFlavour flavour);
// "Hashing", "distinct_id" and "URET machine id": derived and stored only once the user has
// opted in.
void addIdentitySuperProperties(EventQueueManager& queue);

}  // namespace zt::uret
