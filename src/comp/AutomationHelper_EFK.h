#pragma once
// Reports parameter gestures to the host through the instance's interface. Each call is false
// when the parameter has no automation index (or there is no interface).
namespace ZT::AB {
class InterfaceBase;
}

namespace ZT::EFK::COMP {

class ParameterBase;

class AutomationHelper {
public:
    explicit AutomationHelper(ZT::AB::InterfaceBase* iface) : m_pInterface(iface) {}

    bool touchAutomationParameter(ParameterBase& p);
    bool changeAutomationParameter(ParameterBase& p);
    bool releaseAutomationParameter(ParameterBase& p);

    ZT::AB::InterfaceBase* getInterface() const { return m_pInterface; }

private:
    ZT::AB::InterfaceBase* m_pInterface;
};

}  // namespace ZT::EFK::COMP
