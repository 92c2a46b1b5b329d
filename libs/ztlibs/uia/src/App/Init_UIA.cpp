#include "Init_UIA.h"

#include "AsyncEventTarget_UIA.h"
#include "Assertion_GP.h"

namespace ZT::UIA {

namespace {
bool s_bMenuInitialized = false;
}

bool Lib::init() {
    ZT_ASSERT_MSG(!s_bInitialized, "UIA library initialised twice");
    // Key tables and standard cursors come with the keyboard and cursor services.
    s_bMenuInitialized = true;
    if (!AsyncEventTargetImpl::init(false)) {
        AsyncEventTargetImpl::deInit();
        s_bMenuInitialized = false;
        return false;
    }
    s_bInitialized = true;
    return true;
}

void Lib::deInit() {
    AsyncEventTargetImpl::deInit();
    s_bMenuInitialized = false;
    s_bInitialized = false;
}

}  // namespace ZT::UIA
