/*
 * Brings the layer's subsystems up one after another and takes them down in reverse, so posted
 * events stop before the cursors and key tables go. s_bInitialized turns true only once the event
 * dispatcher's set-up has succeeded.
 */
#include "Init_UIA.h"

#include "AsyncEventTarget_UIA.h"
#include "Assertion_GP.h"
#include "CursorManager_UIA.h"
#include "Keys_UIA.h"

namespace ZT::UIA {

namespace {
bool s_bMenuInitialized = false;
}

bool Lib::init() {
    ZT_ASSERT_MSG(!s_bInitialized, "UIA library initialised twice");
    DETAIL::Keys::init();
    s_bMenuInitialized = true;
    CursorManager::init();
    if (!AsyncEventTargetImpl::init(false)) {
        AsyncEventTargetImpl::deInit();
        CursorManager::deInit();
        s_bMenuInitialized = false;
        return false;
    }
    s_bInitialized = true;
    return true;
}

void Lib::deInit() {
    AsyncEventTargetImpl::deInit();
    CursorManager::deInit();
    DETAIL::Keys::deInit();
    s_bMenuInitialized = false;
    s_bInitialized = false;
}

}  // namespace ZT::UIA
