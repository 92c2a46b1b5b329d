#pragma once
// A control's binding to one parameter: the control takes one of the parameter's subscription
// bits and polls the parameter's pending-refresh word on its timer, so that the parameter never
// calls into the user interface. Main thread only.
#include <cstdint>

namespace ZT::EFK::COMP {
class ParameterBase;
}

namespace ZT::EFK::GUI {

class ParameterPoller {
public:
    ParameterPoller() = default;
    ParameterPoller(const ParameterPoller&) = delete;
    ParameterPoller& operator=(const ParameterPoller&) = delete;
    // Returns the subscription bit.
    virtual ~ParameterPoller();

    // Binds to the parameter (after dropping a previous binding): takes a subscription bit and
    // marks every subscriber for a refresh, so that the next poll updates the control.
    void setParameter(COMP::ParameterBase* parameter);
    // Drops the binding and returns the subscription bit.
    void resetParameter();

    COMP::ParameterBase* getParameter() const { return m_pParameter; }
    // One bit, or 0 when unbound or when the parameter had no free bit.
    uint32_t getSubscriptionBit() const { return m_iBit; }

protected:
    // Called after a new binding.
    virtual void onParameterSet() {}

private:
    COMP::ParameterBase* m_pParameter = nullptr;
    uint32_t m_iBit = 0;
};

}  // namespace ZT::EFK::GUI
