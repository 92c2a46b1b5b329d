/*
 * Starts and stops the library repeatedly in one process and checks the static state of its
 * services after a full start, a repeated start, a failed start and a stop with nothing running.
 * Because that state is shared by the whole process, the fixture stops the library before and
 * after its tests and captures the message box that a failed assertion raises. The tests without
 * the fixture look at the application name, the authentication state and the cached module handle
 * on their own, and tidy up after themselves.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include "Application_GP.h"
#include "Assertion_GP.h"
#include "Authentication_GP.h"
#include "CurrentDSOHandle_GP.h"
#include "DebugTrace_GP.h"
#include "DeviceNotification_GP.h"
#include "FileTypeManager_GP.h"
#include "Init_GP.h"
#include "Message_GP.h"
#include "Registry_GP.h"
#include "VolumeManager_GP.h"

using namespace ZT::GP;

namespace {

// Each test starts with the library shut down, message boxes captured and HOME restored.
class LibInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        m_home = home ? home : "";
        m_hadHome = home != nullptr;
        // The lambda captures this, so TearDown has to clear the functor before the fixture object
        // is destroyed. Returning the button it was handed answers the box at once, so no test
        // waits for a user.
        Message::s_showMessageFunctor = [this](CharSequence<char> text, Message::eType, Message::eButton b,
                                               Message::eIcon, const char*) {
            m_lastBox = text.str();
            return b;
        };
        // A library still running from earlier would turn the first init of a test into a failed
        // assertion.
        Lib::deInit();
    }
    void TearDown() override {
        Lib::deInit();
        if (m_hadHome) setenv("HOME", m_home.c_str(), 1);
        Message::s_showMessageFunctor = nullptr;
    }

    std::string m_home;
    // Tells an unset HOME from an empty one, since m_home is empty in both cases.
    bool m_hadHome = false;
    std::string m_lastBox;
};

}  // namespace

TEST_F(LibInitTest, StartsEveryServiceAndShutsThemDown) {
    ASSERT_TRUE(Lib::init(makeMacMagic('Z', 't', '$', '8'), "Mirel EQ"));
    EXPECT_TRUE(Lib::isInitialized());
    EXPECT_FALSE(Assertion::isSilent());
    EXPECT_TRUE(FileTypeManager::isInitialized());
    EXPECT_TRUE(DeviceNotification::isInitialized());
    EXPECT_TRUE(VolumeManager::isInitialized());
    EXPECT_TRUE(Authentication::s_bInited);
    // The first character lands in the highest byte: 'Z' 0x5a, 't' 0x74, '$' 0x24 and '8' 0x38
    // give 0x5a742438.
    EXPECT_EQ(Application::getSignature(), 0x5a742438u);
    EXPECT_STREQ(Application::s_pAppName, "Mirel EQ");

    // The registry and the trace groups are filled by hand, so that the checks after deInit show
    // both being cleared.
    Registry::init("Mirel EQ FX", "Mirel EQ FX");
    s_setDebugTraceGroups = {"ZT"};
    Lib::deInit();
    EXPECT_FALSE(Lib::isInitialized());
    EXPECT_TRUE(Assertion::isSilent());
    EXPECT_FALSE(FileTypeManager::isInitialized());
    EXPECT_FALSE(DeviceNotification::isInitialized());
    EXPECT_FALSE(VolumeManager::isInitialized());
    EXPECT_FALSE(Authentication::s_bInited);
    EXPECT_FALSE(Registry::isInitialized());
    EXPECT_TRUE(s_setDebugTraceGroups.empty());
    // The identity outlives the shut-down.
    EXPECT_STREQ(Application::s_pAppName, "Mirel EQ");

    // A later start-up in the same process works again.
    EXPECT_TRUE(Lib::init(makeMacMagic('Z', 't', '$', '8'), nullptr));
}

TEST_F(LibInitTest, SecondInitIsAFailedAssertion) {
    ASSERT_TRUE(Lib::init(makeMacMagic('A', 'B', 'C', 'D'), nullptr));
    EXPECT_THROW(Lib::init(makeMacMagic('A', 'B', 'C', 'D'), nullptr), Assertion::exception);
    // Searching backwards from position 0 can match only at the very start, so this is a "begins
    // with" test.
    EXPECT_EQ(m_lastBox.rfind("Error ", 0), 0u);
    EXPECT_NE(m_lastBox.find("Init_GP"), std::string::npos);
    EXPECT_TRUE(Lib::isInitialized());  // the running library is left alone
}

TEST_F(LibInitTest, NullNameKeepsTheCurrentName) {
    Application::setName("Kept Name");
    ASSERT_TRUE(Lib::init(makeMacMagic('A', 'B', 'C', 'D'), nullptr));
    EXPECT_STREQ(Application::s_pAppName, "Kept Name");
}

TEST_F(LibInitTest, FailingStepUndoesEveryStartedServiceAndAllowsARetry) {
    // A home folder that cannot be taken makes the volume scan throw, after file types and
    // device notifications have started.
    setenv("HOME", std::string(2000, 'h').c_str(), 1);
    // Set before the failing start, so that finding it empty later proves the undo ran through
    // this as well.
    s_setDebugTraceGroups = {"ZT"};
    EXPECT_FALSE(Lib::init(makeMacMagic('A', 'B', 'C', 'D'), "Failing"));
    EXPECT_FALSE(Lib::isInitialized());
    EXPECT_FALSE(FileTypeManager::isInitialized());
    EXPECT_FALSE(DeviceNotification::isInitialized());
    EXPECT_FALSE(VolumeManager::isInitialized());
    EXPECT_TRUE(Assertion::isSilent());
    EXPECT_TRUE(s_setDebugTraceGroups.empty());

    // The same call can succeed only if the failed attempt did not leave the library marked as
    // started.
    setenv("HOME", m_home.c_str(), 1);
    EXPECT_TRUE(Lib::init(makeMacMagic('A', 'B', 'C', 'D'), "Failing"));
}

TEST_F(LibInitTest, ShutDownWithoutStartIsHarmless) {
    // SetUp has already shut the library down, so both calls here meet a stopped library.
    Lib::deInit();
    Lib::deInit();
    EXPECT_FALSE(Lib::isInitialized());
}

TEST(ApplicationName, CopiesWithFixedLengthAndAlwaysTerminates) {
    const std::string saved = Application::s_pAppName;
    // At most 255 characters are kept, so 255 fits whole while 256 and 400 are cut to 255.
    struct Case {
        size_t length;
        size_t stored;
    } cases[] = {{0, 0}, {5, 5}, {255, 255}, {256, 255}, {400, 255}};
    for (const Case& c : cases) {
        // Old bytes of 'x' would show up in the loop below if the zero-fill stopped early.
        std::memset(Application::s_pAppName, 'x', sizeof Application::s_pAppName);
        Application::setName(std::string(c.length, 'n').c_str());
        EXPECT_EQ(std::strlen(Application::s_pAppName), c.stored) << c.length;
        // The rest of the buffer is zero-filled.
        for (size_t i = c.stored; i < sizeof Application::s_pAppName; ++i)
            ASSERT_EQ(Application::s_pAppName[i], 0) << c.length << " at " << i;
    }
    Application::setName(nullptr);  // ignored
    // The last case left 255 characters behind, so the same length shows that null did not clear
    // the name.
    EXPECT_EQ(std::strlen(Application::s_pAppName), 255u);
    Application::setName(saved.c_str());
}

TEST(Authentication, SecondInitReportsFalseButRefreshesTheElevatedFlag) {
    Authentication::deInit();
    EXPECT_TRUE(Authentication::init());
    // Set to the wrong value on purpose: the check below passes only if the second init works the
    // flag out again, although it returns false.
    Authentication::s_bProcessElevated = !Authentication::s_bProcessElevated;
    EXPECT_FALSE(Authentication::init());
    // Elevated needs both the effective and the real user to be root, while admin rights need only
    // the effective one. A set-user-ID root program started by an ordinary user would get false
    // here and true on the next line.
    EXPECT_EQ(Authentication::isProcessElevated(), geteuid() == 0 && getuid() == 0);
    EXPECT_EQ(Authentication::obtainAdminRights(), geteuid() == 0);
    Authentication::deInit();
    EXPECT_EQ(Authentication::s_pInterface, nullptr);
}

TEST(CurrentDSOHandle, IsCachedUntilReleasedAndThenResolvedAgain) {
    ZT::MACOS::Bundle* first = getCurrentDSOHandle();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(getCurrentDSOHandle(), first);
    // The test code is linked into the executable, so its module is the program itself; canonical
    // follows the link in /proc to the real path.
    EXPECT_EQ(first->modulePath(), std::filesystem::canonical("/proc/self/exe").string());
    // This bypasses the cache and hands out a separate object that the caller must release,
    // whereas the cached one is given up through releaseCurrentDSOHandle.
    ZT::MACOS::Bundle* own = resolveCurrentDSOHandle();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, first);
    EXPECT_EQ(own->modulePath(), first->modulePath());
    own->release();
    releaseCurrentDSOHandle();
    releaseCurrentDSOHandle();  // nothing cached: harmless
    ZT::MACOS::Bundle* again = getCurrentDSOHandle();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->modulePath(), std::filesystem::canonical("/proc/self/exe").string());
    releaseCurrentDSOHandle();
}
