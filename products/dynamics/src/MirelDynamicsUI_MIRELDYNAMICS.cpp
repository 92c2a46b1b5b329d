/*
 * Connects the editor form's controls to the dynamics parameters and sets how they look and step.
 * Constant tables pair parameter names with control numbers, and registerParameterControls walks
 * them after the base class has done its part. init loads the form first, then the fonts, and
 * finishes by replaying the current "S13" value through onParameterChanged, so the sidechain note
 * follows one rule at start and on later changes.
 */
#include "MirelDynamicsUI_MIRELDYNAMICS.h"

#include "LabelControl_TGK.h"
#include "ParameterBase_EFK.h"
#include "SelectorControlEFK_EFK.h"
#include "SwitchControlEFK_EFK.h"

namespace ZT::MIRELDYNAMICS::COMP {

namespace {

using ZT::EFK::GUI::SelectorControlEFK;
using ZT::EFK::GUI::SwitchControlEFK;

// Each part must stay within 0 to 255, or it spills into its neighbour: (255, 37, 70, 125) gives
// 0xFF25467D.
constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The selector flag picks the control class the poller is connected for, so it must match the
// class the form gives that control number.
struct Binding {
    const char* parameter;
    uint32_t control;
    bool selector;
};

// In binding order; the placeholder "D19" has no control.
constexpr Binding kBindings[] = {
    {"C1", 69, false},  {"C2", 56, true},   {"C3", 60, true},   {"C4", 67, false}, {"C5", 68, false},
    {"C6", 59, true},   {"G7", 66, false},  {"G8", 61, true},   {"G9", 58, true},  {"G10", 70, false},
    {"G11", 62, true},  {"C17", 2, true},   {"G18", 1, true},   {"S13", 65, false}, {"L14", 64, false},
    {"D15", 72, true},  {"W16", 73, true},  {"I12", 71, false}, {"SCIG", 63, true},
};

// (label, selector)
constexpr uint32_t kValueLabels[][2] = {{6, 63}, {7, 61}, {9, 58}, {8, 62}, {10, 56},
                                        {12, 60}, {13, 59}, {4, 73}, {3, 72}};

struct Stepping {
    uint32_t control;
    uint32_t steps;
};
constexpr Stepping kSteppings[] = {{60, 300}, {56, 200}, {59, 200}, {58, 400}, {62, 200},
                                   {61, 400}, {63, 400}, {73, 400}, {72, 400}};
constexpr float kShiftFactor = 0.5f;

// The same nine selectors as in kValueLabels; selectors 1 and 2 have no value label and appear in
// neither list.
constexpr uint32_t kHideResetLabels[] = {63, 61, 58, 62, 56, 60, 59, 73, 72};

}  // namespace

void MirelDynamicsUI::registerParameterControls()
{
    ComponentUI::registerParameterControls();
    for (const auto& pair : kValueLabels)
        connectLabelToSelectorEFK(pair[0], pair[1]);
    for (const Binding& b : kBindings) {
        if (b.selector)
            ConnectParameterPoller<SelectorControlEFK>::connect(this, b.control, b.parameter);
        else
            ConnectParameterPoller<SwitchControlEFK>::connect(this, b.control, b.parameter);
    }
    // The meters show the read-back levels and cannot be operated.
    for (uint32_t meter : {kCompMeterID, kGateMeterID})
        if (ZT::TGK::Control* control = getControl(meter))
            control->setEnable(false);
    // The cast yields null for a missing control or one of another class, so a form without it is
    // passed over quietly.
    for (const Stepping& s : kSteppings)
        if (auto* selector = dynamic_cast<SelectorControlEFK*>(getControl(s.control)))
            selector->setCustomStepping(s.steps, kShiftFactor, 0);
    for (uint32_t id : kHideResetLabels)
        if (auto* selector = dynamic_cast<SelectorControlEFK*>(getControl(id)))
            selector->setHideResetValueLabelMode(true);
}

// Runs nested when the form is not loaded yet: the outer call enters create, the inner one does
// the set-up, and the outer returns without repeating it. If create fails, or there is no resource
// manager, the set-up goes on without the form, which is why controls are checked for null.
void MirelDynamicsUI::init()
{
    if (isInitialized())
        return;
    // Reading the form initialises it again through this call, now with its controls.
    if (getID() != kFormID && getResourceManager() != nullptr && create(kFormID))
        return;
    ComponentUI::init();
    setOstraFontManager(getFontManager());
    initOstraFont(*this, 1, 10, argb(255, 169, 171, 171), 0, argb(255, 169, 171, 171), kHouseTypeface);
    initOstraFont(*this, 2, 11, argb(255, 37, 35, 36), 0, argb(255, 255, 255, 255), kHouseTypeface);
    initOstraFont(*this, 3, 11, argb(255, 37, 70, 125), 0, argb(255, 255, 255, 255), kHouseTypeface);
    if (ZT::TGK::Control* note = getControl(kSidechainNoteID))
        note->setEnable(false);
    // The note starts in the state SC Mode asks for, without waiting for a change.
    if (const ZT::EFK::COMP::ParameterBase* scMode = findParameter("S13"))
        onParameterChanged(scMode);
}

// A value of 0.5 or more hides the note and a lower one shows it, so 1.0 hides and 0.0 shows.
// Every call, even with null, still goes on to the base class.
void MirelDynamicsUI::onParameterChanged(const ZT::EFK::COMP::ParameterBase* parameter)
{
    if (parameter != nullptr && parameter->getID() == "S13") {
        float value = 0.0f;
        parameter->getValue(value);
        if (ZT::TGK::Control* note = getControl(kSidechainNoteID))
            note->setVisible(!(value >= 0.5f));
    }
    ComponentUI::onParameterChanged(parameter);
}

}  // namespace ZT::MIRELDYNAMICS::COMP
