// Usage reporting of the bus compressor bundle through its entry point: an opted-in user's session
// is started by the first instance and ended by the last close, the editor moves the
// editors-open count, and a user who has not opted in causes no traffic and no files at all.
#include <gtest/gtest.h>

#include "UsageSession.h"

using ZT::EFK::TEST::UsageSession;

TEST(UsageReporting, AnOptedInSessionReportsStartEndAndTheOpenEditor) {
    UsageSession session;
    ASSERT_TRUE(session.ready());
    ASSERT_NO_FATAL_FAILURE(ZT::EFK::TEST::runVst2UsageSession("Mirel Bus Comp", true, session));
    ZT::EFK::TEST::expectVst2UsageSession(session, "Mirel Bus Comp");
}

TEST(UsageReporting, AUserWhoHasNotOptedInCausesNoTrafficAndNoCache) {
    UsageSession session;
    ASSERT_TRUE(session.ready());
    ASSERT_NO_FATAL_FAILURE(ZT::EFK::TEST::runVst2UsageSession("Mirel Bus Comp", false, session));
    EXPECT_TRUE(session.server().requests().empty());
    EXPECT_FALSE(std::filesystem::exists(session.home().dataDir() / "Mirel Bus Comp"));
}
