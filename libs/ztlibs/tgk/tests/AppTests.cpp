// The toolkit application opens the application's resource tables (1, 1) and closes them.
#include <gtest/gtest.h>

#include "App_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// Runs the application object against an installed resource set, once with two tables numbered 1
// and once with none, and checks that init succeeds both times while the resource manager counts
// as initialized only in the first case, and only until deInit.
class ToolkitAppTest : public ResourceTest {};

TEST_F(ToolkitAppTest, InitOpensTablesOneAndDeInitClosesThem)
{
    add("PM  ", 1, tableRecord(3, {}));
    add("FM  ", 1, tableRecord(3, {}));
    install();
    App app;
    ASSERT_NE(app.getResourceManager(), nullptr);
    EXPECT_FALSE(app.getResourceManager()->isInitialized());
    ASSERT_TRUE(app.init());
    EXPECT_TRUE(app.getResourceManager()->isInitialized());
    EXPECT_NE(app.getResourceManager()->getPictureManager(), nullptr);
    app.deInit(true);
    EXPECT_FALSE(app.getResourceManager()->isInitialized());
}

TEST_F(ToolkitAppTest, MissingTablesDoNotFailTheApplication)
{
    install();
    App app;
    EXPECT_TRUE(app.init());
    // A successful init is no proof of open tables, so code that needs them has to ask the
    // resource manager.
    EXPECT_FALSE(app.getResourceManager()->isInitialized());
    app.deInit(true);
}

}  // namespace
}  // namespace ZT::TGK::TEST
