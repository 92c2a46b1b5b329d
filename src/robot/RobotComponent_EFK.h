#pragma once
// The keyword provider of the product component. The products declare no keyword of their own.
#include "IRobot_EFK.h"

namespace zt::robot {
class server;
}
namespace ZT::EFK::COMP {
class Component;
}

namespace ZT::EFK::ROBOT {

// Made with the server and the component like the other providers; declaring nothing, it keeps
// neither.
class RobotComponent : private IRobot {
public:
    RobotComponent(zt::robot::server& server, ZT::EFK::COMP::Component& component);
    ~RobotComponent() override;
    void addKeywords() override;
};

}  // namespace ZT::EFK::ROBOT
