#pragma once
// The equaliser's editor view: binds the knobs and switches of the product's form to the
// parameters by id, links the value labels and styles the view's fonts. Main thread only.
#include "ComponentUI_EFK.h"
#include "OstraFontHelper_EFK.h"

namespace ZT::MIRELEQ::COMP {

class MirelEQUI : public ZT::EFK::COMP::ComponentUI, public ZT::EFK::APP::OstraFontHelper {
public:
    explicit MirelEQUI(ZT::EFK::COMP::Component& component) : ComponentUI(component) {}
    // The fonts go first (the helper part), through the form's font manager.
    ~MirelEQUI() override = default;

    // Once: the bindings, then the four fonts of the view.
    void init() override;
    void registerParameterControls() override;
};

}  // namespace ZT::MIRELEQ::COMP
