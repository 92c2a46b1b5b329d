#pragma once
// Keywords that set and read the instance's framework parameters by persistent id (letter case
// ignored), each through the parameter's own setter, so that a change reaches the DSP, the host
// and the editor as any other change of that parameter does. A float value from the client is
// held to the range its argument documents (-1 to 1); a non-finite one fails. Main thread.
#include <string>

#include "IRobot_EFK.h"

namespace zt::robot {
class server;
}
namespace ZT::EFK::COMP {
class IComponentAudio;
class ParameterBase;
}  // namespace ZT::EFK::COMP

namespace ZT::EFK::ROBOT {

class RobotParameter : private IRobot {
public:
    RobotParameter(zt::robot::server& server, ZT::EFK::COMP::IComponentAudio& audio);
    ~RobotParameter() override;

    void addKeywords() override;
    void addActionKeywords();
    void addVerificationKeywords();

    // The parameter with this id whose value type is T; throws "Failed to find parameter <id>".
    template <class T>
    ZT::EFK::COMP::ParameterBase& findParameterByID(const std::string& id);

private:
    zt::robot::server& m_server;
    ZT::EFK::COMP::IComponentAudio& m_audio;
};

}  // namespace ZT::EFK::ROBOT
