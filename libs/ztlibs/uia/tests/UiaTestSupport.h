#pragma once
// A headless main loop on a virtual clock, installed as the window system for one test.
#include "HeadlessWindowSystem_LINUX.h"

#include <gtest/gtest.h>

namespace ZT::UIA::TEST {

class HeadlessLoopTest : public ::testing::Test {
protected:
    WINSYS::HeadlessWindowSystem m_ws{WINSYS::HeadlessWindowSystem::eClock::Virtual};
    WINSYS::ScopedWindowSystem m_scope{m_ws};
};

}  // namespace ZT::UIA::TEST
