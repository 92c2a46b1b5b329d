/*
 * Drives the editor's set-up from constant tables that pair control numbers on the form with
 * parameter ids and knob settings. init runs the base set-up first, then gives the font helper the
 * form's font manager before registering four fonts through it. registerParameterControls goes
 * through the tables in turn: label links, parameter connections, knob stepping, then permanent
 * value display.
 */
#include "MirelEQUI_MIRELEQ.h"

#include <cstdint>

#include "LabelControl_TGK.h"
#include "SelectorControlEFK_EFK.h"
#include "SwitchControlEFK_EFK.h"

namespace ZT::MIRELEQ::COMP {

using ZT::EFK::GUI::SelectorControlEFK;
using ZT::EFK::GUI::SwitchControlEFK;

namespace {

// selector picks the class the control is connected as: true for SelectorControlEFK, false for
// SwitchControlEFK. Control 54 with "H12", for example, is connected as a selector to HF Gain.
struct Binding {
    uint32_t control;
    bool selector;
    const char* parameter;
};

// Covers fifteen of the sixteen entries in kParams; the placeholder "D16" has no control. The ids
// are plain strings repeated here, so a changed id must be changed in both tables.
constexpr Binding kBindings[] = {
    {54, true, "H12"}, {55, true, "H11"}, {65, false, "H13"}, {56, true, "H9"},  {57, true, "H8"},
    {15, true, "H10"}, {58, true, "L6"},  {59, true, "L5"},   {16, true, "L7"},  {60, true, "L3"},
    {61, true, "L2"},  {64, false, "L4"}, {17, true, "H14"},  {18, true, "L15"}, {12, false, "M1"},
};

// (label, selector)
constexpr uint32_t kLabels[][2] = {{4, 17},  {3, 18},  {5, 61},  {6, 60},  {7, 59},
                                   {8, 58},  {13, 57}, {10, 56}, {20, 55}, {19, 54}};

struct Stepping {
    uint32_t control;
    uint32_t steps;
    // Despite the name, this is passed on as setCustomStepping's third argument.
    uint32_t unused;
};

// Gains step twice as fine as frequencies and Qs.
constexpr Stepping kStepping[] = {{17, 200, 2}, {18, 200, 2}, {61, 200, 2}, {59, 200, 2}, {57, 200, 2},
                                  {55, 200, 2}, {60, 400, 1}, {58, 400, 1}, {56, 400, 1}, {54, 400, 1},
                                  {15, 200, 2}, {16, 200, 2}};

// The Q knobs have no label of their own to keep showing.
constexpr uint32_t kAlwaysShowValue[] = {17, 18, 61, 60, 59, 58, 57, 56, 55, 54};

}  // namespace

void MirelEQUI::init() {
    // A repeated call returns here, before anything is set up twice.
    if (isInitialized()) return;
    ComponentUI::init();
    setOstraFontManager(getFontManager());
    initOstraFont(*this, 1, 10, 0xffa9abab, 0, 0xffa9abab, kHouseTypeface);
    initOstraFont(*this, 2, 11, 0xff252324, 0, 0xffffffff, kHouseTypeface);
    initOstraFont(*this, 3, 11, 0xff1f467d, 0, 0xffffffff, kHouseTypeface);
    initOstraFont(*this, 4, 11, 0xff9d3631, 0, 0xffffffff, kHouseTypeface);
}

void MirelEQUI::registerParameterControls() {
    ComponentUI::registerParameterControls();
    for (const auto& pair : kLabels) connectLabelToSelectorEFK(pair[0], pair[1]);
    for (const Binding& b : kBindings) {
        if (b.selector)
            ConnectParameterPoller<SelectorControlEFK>::connect(this, b.control, b.parameter);
        else
            ConnectParameterPoller<SwitchControlEFK>::connect(this, b.control, b.parameter);
    }
    // A form without one of the knobs leaves it out rather than failing the view.
    for (const Stepping& s : kStepping)
        if (auto* knob = dynamic_cast<SelectorControlEFK*>(getControl(s.control)))
            knob->setCustomStepping(s.steps, 0.5f, s.unused);
    // The cast gives null for a control of another class too, so such an id is skipped.
    for (uint32_t id : kAlwaysShowValue)
        if (auto* knob = dynamic_cast<SelectorControlEFK*>(getControl(id))) knob->setAlwaysShowValueLabelValue(true);
}

}  // namespace ZT::MIRELEQ::COMP
