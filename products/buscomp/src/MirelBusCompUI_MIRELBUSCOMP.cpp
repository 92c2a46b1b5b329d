/*
 * Connects form controls to parameters through small tables of control numbers and parameter ids.
 * registerParameterControls runs the base registration, then walks the tables to link labels, bind
 * controls and tune the knobs; init sets up the fonts and brings control 13 in line with the
 * current value of S6. Later changes of S6 arrive in onParameterChanged, the same method init
 * calls, so one place decides the visibility.
 */
#include "MirelBusCompUI_MIRELBUSCOMP.h"

#include <cstdint>
#include <cstring>

#include "Component_EFK.h"
#include "IComponentAudio_EFK.h"
#include "LabelControl_TGK.h"
#include "ParameterBase_EFK.h"
#include "SelectorControlEFK_EFK.h"
#include "SwitchControlEFK_EFK.h"

namespace ZT::MIRELBUSCOMP::COMP {

using ZT::EFK::GUI::SelectorControlEFK;
using ZT::EFK::GUI::SwitchControlEFK;

namespace {

constexpr uint32_t kSidechainOnlyControl = 13;
constexpr uint32_t kMeterKnob = 84;
// Also bound to switch 65 in kBindings; the two ids must agree or control 13 stops following that
// switch.
constexpr const char* kSidechainMode = "S6";

// The selector flag picks the control class used for the binding: SelectorControlEFK when true,
// SwitchControlEFK when false.
struct Binding {
    uint32_t control;
    bool selector;
    const char* parameter;
};

constexpr Binding kBindings[] = {
    {60, true, "T1"},  {61, true, "M2"},  {58, true, "A4"},  {59, true, "R5"},  {56, true, "R3"},   {84, true, "VU10"},
    {64, false, "L7"}, {65, false, "S6"}, {63, true, "D8"},  {66, true, "W9"},  {62, true, "SCIG"},
};

// (label, knob)
constexpr uint32_t kLabels[][2] = {{8, 62}, {1, 60}, {4, 61}, {3, 66}, {2, 63}};

struct Stepping {
    uint32_t control;
    uint32_t steps;
    uint32_t unused;
};

// Each control here is also bound as a selector in kBindings; an entry of another class would be
// skipped by the dynamic_cast in registerParameterControls.
constexpr Stepping kStepping[] = {{62, 400, 1}, {60, 400, 1}, {61, 250, 2}, {66, 400, 1}, {63, 400, 1}};

}  // namespace

void MirelBusCompUI::init() {
    // Without this, a second call would set up the base and the fonts again.
    if (isInitialized()) return;
    ComponentUI::init();
    m_fonts.setOstraFontManager(getFontManager());
    using ZT::EFK::APP::OstraFontHelper;
    m_fonts.initOstraFont(*this, 1, 10, 0xffa9abab, 0, 0xffa9abab, OstraFontHelper::kHouseTypeface);
    m_fonts.initOstraFont(*this, 2, 11, 0xff252324, 0, 0xffffffff, OstraFontHelper::kHouseTypeface);
    m_fonts.initOstraFont(*this, 3, 11, 0xff345496, 0, 0xffffffff, OstraFontHelper::kHouseTypeface);
    if (ZT::TGK::Control* c = getControl(kSidechainOnlyControl)) c->setEnable(false);
    // The editor may open with the external sidechain already chosen.
    if (ZT::EFK::COMP::IComponentAudio* audio = getComponent().getAudio())
        if (const ZT::EFK::COMP::ParameterBase* mode = audio->findParameterByID(kSidechainMode))
            onParameterChanged(mode);
}

void MirelBusCompUI::registerParameterControls() {
    ComponentUI::registerParameterControls();
    for (const auto& pair : kLabels) connectLabelToSelectorEFK(pair[0], pair[1]);
    for (const Binding& b : kBindings) {
        if (b.selector)
            ConnectParameterPoller<SelectorControlEFK>::connect(this, b.control, b.parameter);
        else
            ConnectParameterPoller<SwitchControlEFK>::connect(this, b.control, b.parameter);
    }
    // The meter is shown, never set.
    if (ZT::TGK::Control* c = getControl(kMeterKnob)) c->setEnable(false);
    for (const Stepping& s : kStepping)
        if (auto* knob = dynamic_cast<SelectorControlEFK*>(getControl(s.control)))
            knob->setCustomStepping(s.steps, 0.5f, s.unused);
    for (const Stepping& s : kStepping)
        if (auto* knob = dynamic_cast<SelectorControlEFK*>(getControl(s.control))) knob->setHideResetValueLabelMode(true);
}

void MirelBusCompUI::onParameterChanged(const ZT::EFK::COMP::ParameterBase* parameter) {
    if (parameter && parameter->getID() == kSidechainMode) {
        bool external = false;
        parameter->getValue(external);
        if (ZT::TGK::Control* c = getControl(kSidechainOnlyControl)) c->setVisible(!external);
    }
    // The base gets each notification, S6 and null included, after the visibility is settled.
    ComponentUI::onParameterChanged(parameter);
}

}  // namespace ZT::MIRELBUSCOMP::COMP
