#pragma once
// The bus compressor's component: the product's name and its audio side, which takes the
// external sidechain, and its editor view.
#include <string>

#include "Component_EFK.h"

namespace ZT::MIRELBUSCOMP::COMP {

class MirelBusComp : public ZT::EFK::COMP::Component {
public:
    static const std::string Name;  // "Mirel Buscomp"

    MirelBusComp() { m_bUsesSidechain = true; }
    ~MirelBusComp() override = default;

    std::string getName() const override { return Name; }
    // Main thread, from the component's init. Throws std::bad_alloc; nothing is left behind.
    ZT::EFK::COMP::IComponentAudio* createAudio(ZT::EFK::COMP::AutomationHelper& helper) override;
    // Main thread, when the editor opens; the editor's view container owns the view.
    ZT::EFK::COMP::ComponentUI* createView() override;
    uint32_t getViewId() const override { return 2; }
};

}  // namespace ZT::MIRELBUSCOMP::COMP
