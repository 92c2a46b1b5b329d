/*
 * Registers no keywords: addKeywords is empty and the constructor ignores both arguments.
 */
#include "RobotComponent_EFK.h"

namespace ZT::EFK::ROBOT {

RobotComponent::RobotComponent(zt::robot::server&, ZT::EFK::COMP::Component&) {}

RobotComponent::~RobotComponent() = default;

void RobotComponent::addKeywords() {}

}  // namespace ZT::EFK::ROBOT
