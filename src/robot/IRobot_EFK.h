#pragma once
// A provider of remote-automation keywords: declares its keywords on the server it was made
// with. Main thread.
namespace ZT::EFK::ROBOT {

class IRobot {
public:
    virtual ~IRobot() = default;
    virtual void addKeywords() = 0;
};

}  // namespace ZT::EFK::ROBOT
