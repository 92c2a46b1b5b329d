#pragma once
// The dynamics plug-in's component: the product's name and its audio side, which takes the
// external sidechain, and its editor page.
#include <string>

#include "Component_EFK.h"

namespace ZT::MIRELDYNAMICS::COMP {

class MirelDynamics : public ZT::EFK::COMP::Component {
public:
    static const std::string Name;  // "Mirel Dynamics"

    MirelDynamics() { m_bUsesSidechain = true; }
    ~MirelDynamics() override = default;

    std::string getName() const override { return Name; }
    // Main thread, from the component's init. Throws std::bad_alloc; nothing is left behind.
    ZT::EFK::COMP::IComponentAudio* createAudio(ZT::EFK::COMP::AutomationHelper& helper) override;
    uint32_t getViewId() const override { return 2; }
    // Main thread, when the editor opens; the editor owns the view.
    ZT::EFK::COMP::ComponentUI* createView() override;
};

}  // namespace ZT::MIRELDYNAMICS::COMP
