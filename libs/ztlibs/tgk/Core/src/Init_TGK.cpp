#include "Init_TGK.h"

#include <exception>

#include "Assertion_GP.h"
#include "ButtonMenuControl_TGK.h"
#include "Control_TGK.h"
#include "GenericControl_TGK.h"
#include "LabelControl_TGK.h"
#include "LevelMonitorControl_TGK.h"
#include "ListControl2_TGK.h"
#include "Region_GP.h"
#include "ScopeControl_TGK.h"
#include "SelectorControl_TGK.h"
#include "ShadeAreaControl_TGK.h"
#include "StackedSubFormControl_TGK.h"
#include "SubFormControl_TGK.h"
#include "SwitchControl_TGK.h"
#include "TextEditControl_TGK.h"
#include "TreeControl_TGK.h"
#include "ValueEditControl_TGK.h"

namespace ZT::TGK {

bool Lib::init()
{
    ZT_ASSERT(!s_bInitialized);
    bool regions = false;
    try {
        regions = GP::Region::init();
    } catch (const std::exception&) {
        regions = false;
    }
    if (!regions) {
        // init counts its user before it can fail.
        GP::Region::deInit();
        Control::clearControlClasses();
        return false;
    }
    // Form resources name these classes; the order decides nothing but is kept stable so that
    // later registrations of the same name never win. Names of controls that are not part of
    // this build are left out: createObject answers null for them.
    Control::addControlClass("ButtonMenu", &ButtonMenuControl::createControl);
    Control::addControlClass("Generic", &GenericControl::createControl);
    Control::addControlClass("Label", &LabelControl::createControl);
    Control::addControlClass("LevelMonitor", &LevelMonitorControl::createControl);
    Control::addControlClass("levelMonitor.dll", &LevelMonitorControl::createControl);
    Control::addControlClass("List2", &ListControl2::createControl);
    Control::addControlClass("Scope", &ScopeControl::createControl);
    Control::addControlClass("scope.dll", &ScopeControl::createControl);
    Control::addControlClass("Selector", &SelectorControl::createControl);
    Control::addControlClass("selector.dll", &SelectorControl::createControl);
    Control::addControlClass("ShadeArea", &ShadeAreaControl::createControl);
    Control::addControlClass("Shade Area", &ShadeAreaControl::createControl);
    Control::addControlClass("StackedSubForm", &StackedSubFormControl::createControl);
    Control::addControlClass("SubForm", &SubFormControl::createControl);
    Control::addControlClass("Switch", &SwitchControl::createControl);
    Control::addControlClass("switch.dll", &SwitchControl::createControl);
    Control::addControlClass("TextEdit", &TextEditControl::createControl);
    Control::addControlClass("Tree View", &TreeControl::createControl);
    Control::addControlClass("ValueEdit", &ValueEditControl::createControl);
    s_bInitialized = true;
    return true;
}

void Lib::deInit()
{
    Control::clearControlClasses();
    if (s_bInitialized)
        GP::Region::deInit();
    s_bInitialized = false;
}

}  // namespace ZT::TGK
