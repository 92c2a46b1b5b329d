#pragma once
// The equaliser's component: the product's name, its audio side and its editor view.
#include <string>

#include "Component_EFK.h"

namespace ZT::MIRELEQ::COMP {

class MirelEQ : public ZT::EFK::COMP::Component {
public:
    static const std::string Name;  // "Mirel EQ"

    MirelEQ() = default;
    ~MirelEQ() override = default;

    std::string getName() const override { return Name; }
    // Main thread, from the component's init. Throws std::bad_alloc; nothing is left behind.
    ZT::EFK::COMP::IComponentAudio* createAudio(ZT::EFK::COMP::AutomationHelper& helper) override;
    // Main thread, when the editor opens; the editor's view container owns the view.
    ZT::EFK::COMP::ComponentUI* createView() override;
    uint32_t getViewId() const override { return 2; }
};

}  // namespace ZT::MIRELEQ::COMP
