#pragma once
// The dynamics plug-in's editor page: form 2 of the product's resources, its knobs, switches,
// value labels and the two LED meters bound to the component's parameters. The sidechain note
// (control 14) shows only while the sidechain is internal. Main thread only.
#include <cstdint>

#include "ComponentUI_EFK.h"
#include "OstraFontHelper_EFK.h"

namespace ZT::MIRELDYNAMICS::COMP {

class MirelDynamicsUI : public ZT::EFK::COMP::ComponentUI, public ZT::EFK::APP::OstraFontHelper {
public:
    static constexpr uint32_t kFormID = 2;
    static constexpr uint32_t kSidechainNoteID = 14;
    static constexpr uint32_t kCompMeterID = 2;
    static constexpr uint32_t kGateMeterID = 1;

    explicit MirelDynamicsUI(ZT::EFK::COMP::Component& component) : ComponentUI(component) {}

    // Reads form 2 through the resource manager set on the view when the form is not read yet,
    // then binds the controls, makes the label fonts and shows the sidechain note as SC Mode says.
    void init() override;
    void registerParameterControls() override;
    void onParameterChanged(const ZT::EFK::COMP::ParameterBase* parameter) override;
};

}  // namespace ZT::MIRELDYNAMICS::COMP
