/*
 * Builds the plug-in's audio side and its editor page, both bound to this one component, and hands
 * each over as a raw pointer the caller takes on.
 */
#include "MirelDynamics_MIRELDYNAMICS.h"

#include <memory>

#include "MirelDynamicsAU_MIRELDYNAMICS.h"
#include "MirelDynamicsUI_MIRELDYNAMICS.h"

namespace ZT::MIRELDYNAMICS::COMP {

const std::string MirelDynamics::Name = "Mirel Dynamics";

ZT::EFK::COMP::IComponentAudio* MirelDynamics::createAudio(ZT::EFK::COMP::AutomationHelper& helper) {
    return std::make_unique<MirelDynamicsAU>(*this, helper).release();
}

ZT::EFK::COMP::ComponentUI* MirelDynamics::createView() {
    return new MirelDynamicsUI(*this);
}

}  // namespace ZT::MIRELDYNAMICS::COMP
