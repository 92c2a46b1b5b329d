#pragma once
// A control's binding to one parameter: the control takes one of the parameter's subscription
// bits and polls the parameter's pending-refresh word on its timer, so that the parameter never
// calls into the user interface. Main thread only.
#include <cstdint>
#include <string>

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
    // One poll of a bound parameter: the parameter refreshes its value (marked as polled while
    // it does), and this poller's change bit is cleared by compare-and-swap, so that bits the
    // audio side sets meanwhile are never lost. True when the bit was set. Never true for the
    // empty mask of a poller that found no free bit.
    bool pollChangeBit();
    // The host's automation gesture for the bound parameter; nothing when unbound. Each release
    // ends one gesture this poller began (none left: nothing is sent); dropping the binding
    // ends every gesture still open.
    void touchAutomation();
    void releaseAutomation();
    // The bound parameter's display text for its normalised value (its own value as a number
    // when it has no display function); empty when unbound.
    std::string getDisplayText() const;

private:
    COMP::ParameterBase* m_pParameter = nullptr;
    uint32_t m_iBit = 0;
    uint32_t m_iOpenGestures = 0;  // begun and not yet ended
};

}  // namespace ZT::EFK::GUI
