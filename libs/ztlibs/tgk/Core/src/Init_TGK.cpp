#include "Init_TGK.h"

#include "Assertion_GP.h"
#include "Control_TGK.h"

namespace ZT::TGK {

bool Lib::init() {
    ZT_ASSERT_MSG(!s_bInitialized, "widget toolkit started twice");
    s_bInitialized = true;
    return true;
}

void Lib::deInit() {
    Control::useDefaultAutomationDrawCallback(false);
    s_bInitialized = false;
}

}  // namespace ZT::TGK
