/*
 * Creates the audio side and the editor view on request, each holding on to this component by
 * reference.
 */
#include "MirelEQ_MIRELEQ.h"

#include <memory>

#include "MirelEQAU_MIRELEQ.h"
#include "MirelEQUI_MIRELEQ.h"

namespace ZT::MIRELEQ::COMP {

const std::string MirelEQ::Name = "Mirel EQ";

ZT::EFK::COMP::IComponentAudio* MirelEQ::createAudio(ZT::EFK::COMP::AutomationHelper& helper) {
    // release passes ownership to the caller.
    return std::make_unique<MirelEQAU>(*this, helper).release();
}

ZT::EFK::COMP::ComponentUI* MirelEQ::createView() { return new MirelEQUI(*this); }

}  // namespace ZT::MIRELEQ::COMP
