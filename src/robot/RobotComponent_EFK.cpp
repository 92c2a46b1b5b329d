#include "RobotComponent_EFK.h"

namespace ZT::EFK::ROBOT {

RobotComponent::RobotComponent(zt::robot::server& server, ZT::EFK::COMP::Component& component)
    : m_server(server), m_component(component) {}

RobotComponent::~RobotComponent() = default;

void RobotComponent::addKeywords() {}

}  // namespace ZT::EFK::ROBOT
