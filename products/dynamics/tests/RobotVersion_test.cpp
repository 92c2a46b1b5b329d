// What "Get Version" answers in this product.
#include <gtest/gtest.h>

#include "EFKRobot_EFK.h"

TEST(RemoteAutomationVersion, NamesTheProductAndItsVersion) {
    EXPECT_EQ(ZT::EFK::ROBOT::EFKRobot::getVersionText(), "Mirel Dynamics 1.4.1 (R81)");
}
