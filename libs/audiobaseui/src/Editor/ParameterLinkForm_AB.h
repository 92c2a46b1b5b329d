#pragma once
// A form that shows the parameters of one instrument through parameter links: the links are
// bound once, on the first init, and refreshed when the form is shown and on every timer tick
// that reaches it. Main thread only.
#include <vector>

#include "Form_TGK.h"

namespace ZT::AB {

class IInstrument;
class ParameterLinkForm;

// One link between a control and a parameter of the instrument.
class ParameterLink {
public:
    virtual ~ParameterLink() = default;
    virtual void unlink() {}
    virtual void link(ParameterLinkForm& form, IInstrument* instrument) = 0;
    virtual void update() = 0;
};

class ParameterLinkForm : public ZT::TGK::Form {
public:
    ParameterLinkForm() = default;
    ~ParameterLinkForm() override = default;

    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override;
    void setVisible(bool visible) override;
    void init() override;
    virtual void update();

    // Links are not owned; they stay in the order they were added.
    void addParameterLink(ParameterLink* link) { m_links.push_back(link); }
    const std::vector<ParameterLink*>& getParameterLinks() const { return m_links; }
    IInstrument* getInstrument() const { return m_pInstrument; }

protected:
    void setInstrument(IInstrument* instrument) { m_pInstrument = instrument; }

private:
    IInstrument* m_pInstrument = nullptr;
    std::vector<ParameterLink*> m_links;
};

}  // namespace ZT::AB
