/*
 * Runs the module life cycle, from AppModuleStartup through the module to its Application, and
 * checks the order of calls through a shared text log. TestModule brings up Lib before it attaches
 * the application and takes both down in reverse, while LoggingApplication writes a line for its
 * hooks and its deletion. The tests compare the whole log, so an extra, missing or reordered call
 * fails them. The last test leaves modules aside and checks that Lib refuses a second init.
 */
#include "AppModule_UIA.h"
#include "Application_UIA.h"
#include "AsyncEventTarget_UIA.h"
#include "Init_UIA.h"
#include "Assertion_GP.h"
#include "Init_GP.h"
#include "UiaTestSupport.h"

#include <string>
#include <vector>

using namespace ZT::UIA;

namespace {

// Borrowed pointer to the running fixture's log. While it is null, lines are dropped.
std::vector<std::string>* g_log = nullptr;
void logLine(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

class LoggingApplication : public Application {
public:
    explicit LoggingApplication(bool initOk = true) : m_bInitOk(initOk) {}
    ~LoggingApplication() override { logLine("app deleted"); }
    void setModuleOwner(AppModule* m) override {
        logLine(m ? "owner set" : "owner cleared");
        Application::setModuleOwner(m);
    }
    bool init() override {
        logLine("app init");
        // The base init runs first even when a failure is requested, so the simulated failure
        // leaves an application whose base part has already been through init.
        return Application::init() && m_bInitOk;
    }
    void deInit(bool r) override {
        logLine(std::string("app deInit ") + (r ? "true" : "false"));
        Application::deInit(r);
    }

private:
    bool m_bInitOk;
};

// Starts the UI layer, then attaches the application, as a product's module does.
class TestModule : public AppModule {
public:
    explicit TestModule(bool appInitOk = true) : m_bAppInitOk(appInitOk) {}
    bool init() override {
        logLine("module init");
        if (!Lib::init()) return false;
        logLine("uia up");
        // A failed attach leaves the new application with the module, so it has to be destroyed
        // here, and before Lib goes down, to undo the steps in reverse.
        if (!attachApplication(new LoggingApplication(m_bAppInitOk))) {
            destroyApplication();
            Lib::deInit();
            logLine("uia down");
            return false;
        }
        return true;
    }
    void deInit(bool r) override {
        logLine(std::string("module deInit ") + (r ? "true" : "false"));
        // Also reached after a failed init, when no application is attached and Lib is already
        // down. The destroy call then does nothing, and the check below avoids a second
        // Lib::deInit.
        destroyApplication();
        if (Lib::isInitialized()) {
            Lib::deInit();
            logLine("uia down");
        }
    }

private:
    bool m_bAppInitOk;
};

class ModuleTest : public ZT::UIA::TEST::HeadlessLoopTest {
protected:
    void SetUp() override { g_log = &m_log; }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> m_log;
};

TEST_F(ModuleTest, FirstConstructedModuleIsCurrentAndStartupFailsWithoutOne) {
    EXPECT_EQ(AppModule::getCurrentModule(), nullptr);
    EXPECT_FALSE(DETAIL::AppModuleStartup::init());
    DETAIL::AppModuleStartup::deInit();  // harmless without a module
    {
        TestModule first;
        TestModule second;
        // Constructing a second module does not displace the first. At the closing brace second is
        // destroyed before first, and afterwards no module is current.
        EXPECT_EQ(AppModule::getCurrentModule(), &first);
    }
    EXPECT_EQ(AppModule::getCurrentModule(), nullptr);
}

TEST_F(ModuleTest, StartupAndShutdownRunInOrderAndAreRepeatable) {
    TestModule module;
    // The same module object is reused, so state left behind by one shutdown would show up in the
    // next round.
    for (int round = 0; round < 3; ++round) {
        m_log.clear();
        // Set to true on purpose, so that the check after startup proves startup itself switched
        // it off.
        ZT::GP::Assertion::setSilent(true);
        ASSERT_TRUE(DETAIL::AppModuleStartup::init()) << "round " << round;
        EXPECT_FALSE(ZT::GP::Assertion::isSilent());
        // The bundle is known, so the text domains got a locale (empty: the library chooses).
        EXPECT_NE(ZT::GP::Lib::getLocale(), nullptr);
        EXPECT_TRUE(module.getInitResult());
        EXPECT_TRUE(Lib::isInitialized());
        EXPECT_TRUE(AsyncEventTargetImpl::isInitialized());
        EXPECT_EQ(Application::getApplication(), module.getApplication());
        DETAIL::AppModuleStartup::deInit();
        EXPECT_FALSE(Lib::isInitialized());
        EXPECT_FALSE(module.isApplicationAttached());
        EXPECT_EQ(Application::getApplication(), nullptr);
        // The owner is set before the application's init and cleared only after its deInit, so the
        // application has its module during both.
        EXPECT_EQ(m_log, (std::vector<std::string>{"module init", "uia up", "owner set", "app init",
                                                    "module deInit true", "app deInit true",
                                                    "owner cleared", "app deleted", "uia down"}));
    }
}

TEST_F(ModuleTest, FailedApplicationInitIsUndoneAndStartupReportsFalse) {
    TestModule module(false);
    EXPECT_FALSE(DETAIL::AppModuleStartup::init());
    EXPECT_FALSE(module.getInitResult());
    EXPECT_FALSE(Lib::isInitialized());
    // The first "app deInit false" comes from the failed attach itself, the second from
    // destroyApplication in TestModule::init. An application's deInit therefore has to tolerate
    // being called twice.
    EXPECT_EQ(m_log, (std::vector<std::string>{"module init", "uia up", "owner set", "app init",
                                                "app deInit false", "app deInit false",
                                                "owner cleared", "app deleted", "uia down"}));
    m_log.clear();
    DETAIL::AppModuleStartup::deInit();  // the failed result travels into deInit
    // Just one line: the failed init already removed the application and Lib, so the module finds
    // nothing left to take down.
    EXPECT_EQ(m_log, (std::vector<std::string>{"module deInit false"}));
}

TEST_F(ModuleTest, AttachFailsWhileAnApplicationIsAttached) {
    // Its init and deInit do nothing, so the log holds only lines from the applications.
    struct Bare : AppModule {
        bool init() override { return true; }
        void deInit(bool) override {}
    } module;
    auto* first = new LoggingApplication;
    // Lives on the stack, which works only because a refused application is not taken over. The
    // accepted one must come from the heap, since the module deletes it.
    LoggingApplication second;
    EXPECT_TRUE(module.attachApplication(first));
    EXPECT_FALSE(module.attachApplication(&second));  // caller keeps the refused one
    EXPECT_EQ(module.getApplication(), first);
    EXPECT_EQ(second.getModuleOwner(), nullptr);
    EXPECT_EQ(first->getModuleOwner(), &module);
    m_log.clear();
    module.destroyApplication();
    EXPECT_FALSE(module.isApplicationAttached());
    // The flag is false although this application's init succeeded; the module here was never
    // started through AppModuleStartup.
    EXPECT_EQ(m_log, (std::vector<std::string>{"app deInit false", "owner cleared", "app deleted"}));
    module.destroyApplication();  // nothing attached: nothing happens
    EXPECT_EQ(m_log.size(), 3u);
}

TEST_F(ModuleTest, FailedInitLeavesTheApplicationAttachedUntilTheModuleGoes) {
    {
        struct Bare : AppModule {
            bool init() override { return true; }
            void deInit(bool) override {}
        } module;
        EXPECT_FALSE(module.attachApplication(new LoggingApplication(false)));
        EXPECT_TRUE(module.isApplicationAttached());
        // Cleared inside the scope, so the lines checked below come from the module's destruction
        // at the closing brace.
        m_log.clear();
    }
    EXPECT_EQ(m_log, (std::vector<std::string>{"app deInit false", "owner cleared", "app deleted"}));
}

TEST_F(ModuleTest, LocaleComesFromPreferencesOnlyWhenAsked) {
    TestModule module;
    EXPECT_EQ(module.getLocale(false), "");
    EXPECT_FALSE(module.initRegistry());
}

TEST_F(ModuleTest, VersionTextIsAppendedPlaceholderWhenTheBundleHasNone) {
    TestModule module;
    std::string out = "v";
    EXPECT_FALSE(module.getVersionInfo(out));
    // The leading "v" survives, which shows that the text is appended even when the call returns
    // false.
    EXPECT_EQ(out, "v?.??.???");
}

TEST(UiaLib, InitTwiceIsAFailedAssertion) {
    // Makes a failed assertion throw so that EXPECT_THROW can catch it. The flag is static and
    // would affect later tests, hence the reset at the end.
    ZT::GP::Assertion::s_bThrowException = true;
    ASSERT_TRUE(Lib::init());
    EXPECT_THROW(Lib::init(), ZT::GP::Assertion::exception);
    // The refused second init leaves the first one in force, so a single deInit is enough.
    EXPECT_TRUE(Lib::isInitialized());
    Lib::deInit();
    ZT::GP::Assertion::s_bThrowException = false;
}

}  // namespace
