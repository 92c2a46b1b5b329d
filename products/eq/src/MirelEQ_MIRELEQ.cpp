#include "MirelEQ_MIRELEQ.h"

#include <memory>

#include "MirelEQAU_MIRELEQ.h"

namespace ZT::MIRELEQ::COMP {

const std::string MirelEQ::Name = "Mirel EQ";

ZT::EFK::COMP::IComponentAudio* MirelEQ::createAudio(ZT::EFK::COMP::AutomationHelper& helper) {
    return std::make_unique<MirelEQAU>(*this, helper).release();
}

}  // namespace ZT::MIRELEQ::COMP
