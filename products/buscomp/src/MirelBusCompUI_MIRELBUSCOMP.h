#pragma once
// The bus compressor's editor view: binds the knobs and switches of the product's form to the
// parameters by id, links the value labels, styles the view's fonts and shows control 13 only
// while the internal sidechain is chosen. The VU knob only shows the meter. Main thread only.
#include "ComponentUI_EFK.h"
#include "OstraFontHelper_EFK.h"

namespace ZT::MIRELBUSCOMP::COMP {

class MirelBusCompUI : public ZT::EFK::COMP::ComponentUI {
public:
    explicit MirelBusCompUI(ZT::EFK::COMP::Component& component) : ComponentUI(component) {}
    // The fonts go first (the helper member), through the form's font manager.
    ~MirelBusCompUI() override = default;

    // Once: the bindings, the three fonts, then control 13 as "SC Mode" wants it.
    void init() override;
    void registerParameterControls() override;
    void onParameterChanged(const ZT::EFK::COMP::ParameterBase* parameter) override;

    const ZT::EFK::APP::OstraFontHelper& getFonts() const { return m_fonts; }

private:
    ZT::EFK::APP::OstraFontHelper m_fonts;
};

}  // namespace ZT::MIRELBUSCOMP::COMP
