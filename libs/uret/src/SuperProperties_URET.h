#pragma once
// The application, system and hardware properties that accompany every event.
#include <optional>

#include "ApplicationFlavour_URET.h"
#include "Value_URET.h"
#include "VersionNumber_GP.h"

namespace zt::uret {

class EventQueueManager;

// Everything but the identity: application, system, hardware, session and the dynamic "time".
// The display devices and the OpenGL version are left to the sender (displaySuperProperties).
void addGpSuperProperties(EventQueueManager& queue, ZT::GP::VersionNumber version, ApplicationFlavour flavour);
// "GPU count", "GPU names", "GPU memory sizes (MiB)" and the OpenGL version. The OpenGL question
// starts a helper process that loads the graphics stack (libEGL, a driver and its shader
// compiler: up to a second or more), so they are gathered at the first call in the process, by
// the reporting worker before it sends the first batch, and kept. Nothing when the gathering
// was cancelled (then nothing is kept). Any thread; a second caller waits for the first.
std::optional<ValueMap> displaySuperProperties();
// Cancels the gathering under way and the later ones (true), or allows them again (false).
// Never blocks.
void cancelDisplaySuperProperties(bool cancelled) noexcept;
namespace detail {
// Tests: the next call gathers again.
void forgetDisplaySuperProperties();
}  // namespace detail
// "Hashing", "distinct_id" and "URET machine id": derived and stored only once the user has
// opted in.
void addIdentitySuperProperties(EventQueueManager& queue);

}  // namespace zt::uret
