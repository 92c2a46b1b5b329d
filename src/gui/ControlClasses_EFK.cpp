/*
 * Passes the toolkit one pair of static functions for each control class: one that gives the class
 * ID and one that creates the control.
 */
#include "ControlClasses_EFK.h"

#include "Control_TGK.h"
#include "RealtimeAudioDisplayControl_EFK.h"
#include "SelectorControlEFKSplitRange_EFK.h"
#include "SelectorControlEFK_EFK.h"
#include "SwitchControlEFK_EFK.h"
#include "ValueEditControlEFK_EFK.h"
#include "XYControl_EFK.h"

namespace ZT::EFK::GUI {

void registerControlClasses()
{
    using ZT::TGK::Control;
    // The framework's registration order.
    Control::addControlClass(&SelectorControlEFK::getClassID, &SelectorControlEFK::createControl);
    // Both pointers of a pair must come from the same class; a mixed pair would build one control
    // under another's ID.
    Control::addControlClass(&SelectorControlEFKSplitRange::getClassID, &SelectorControlEFKSplitRange::createControl);
    Control::addControlClass(&SwitchControlEFK::getClassID, &SwitchControlEFK::createControl);
    Control::addControlClass(&RealtimeAudioDisplayControl::getClassID, &RealtimeAudioDisplayControl::createControl);
    Control::addControlClass(&XYControl::getClassID, &XYControl::createControl);
    Control::addControlClass(&ValueEditControlEFK::getClassID, &ValueEditControlEFK::createControl);
}

}  // namespace ZT::EFK::GUI
