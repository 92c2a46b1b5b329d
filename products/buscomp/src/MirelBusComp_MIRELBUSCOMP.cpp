/*
 * Creates the two halves of the product, audio and view, each tied to this component by reference.
 */
#include "MirelBusComp_MIRELBUSCOMP.h"

#include <memory>

#include "MirelBusCompAU_MIRELBUSCOMP.h"
#include "MirelBusCompUI_MIRELBUSCOMP.h"

namespace ZT::MIRELBUSCOMP::COMP {

const std::string MirelBusComp::Name = "Mirel Buscomp";

ZT::EFK::COMP::IComponentAudio* MirelBusComp::createAudio(ZT::EFK::COMP::AutomationHelper& helper) {
    // release() hands ownership to the caller as a raw pointer.
    return std::make_unique<MirelBusCompAU>(*this, helper).release();
}

ZT::EFK::COMP::ComponentUI* MirelBusComp::createView() { return new MirelBusCompUI(*this); }

}  // namespace ZT::MIRELBUSCOMP::COMP
