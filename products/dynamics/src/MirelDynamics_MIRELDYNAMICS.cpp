#include "MirelDynamics_MIRELDYNAMICS.h"

#include <memory>

#include "MirelDynamicsAU_MIRELDYNAMICS.h"

namespace ZT::MIRELDYNAMICS::COMP {

const std::string MirelDynamics::Name = "Mirel Dynamics";

ZT::EFK::COMP::IComponentAudio* MirelDynamics::createAudio(ZT::EFK::COMP::AutomationHelper& helper) {
    return std::make_unique<MirelDynamicsAU>(*this, helper).release();
}

}  // namespace ZT::MIRELDYNAMICS::COMP
