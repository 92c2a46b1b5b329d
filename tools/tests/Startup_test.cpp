// The bundle's entry points and process-wide start-up, driven through dlopen and the exported
// entry points exactly as a host does. The test variant of the bundle adds a probe of its
// start-up state; the shipped bundle is checked for what it exports.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "LateBus.h"
#include "PluginHost_TOOLS.h"

using ZT::TOOLS::PluginHost;

namespace {

const std::string kTestBundle = std::string(ZT_BUNDLE_DIR) + "/MirelEQTest.vst";
const std::string kShippedBundle = std::string(ZT_BUNDLE_DIR) + "/MirelEQ.vst";
constexpr VstInt32 kMirelEQId = vstFourCC('Z', 't', '$', '8');
// Every library started and the application attached (see the probe's bit order).
constexpr uint32_t kModuleStarted = 0x7f;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { load(PluginHost::Options()); }

    void load(PluginHost::Options options) {
        m_host.reset();
        m_host = std::make_unique<PluginHost>(options);
        std::string error;
        ASSERT_TRUE(m_host->load(kTestBundle, error)) << error;
        m_count = reinterpret_cast<int32_t (*)()>(m_host->findSymbol("ZTTestInstanceCount"));
        m_state = reinterpret_cast<uint32_t (*)()>(m_host->findSymbol("ZTTestModuleState"));
        m_app = reinterpret_cast<const void* (*)()>(m_host->findSymbol("ZTTestApplication"));
        ASSERT_TRUE(m_count && m_state && m_app);
    }

    std::unique_ptr<PluginHost> m_host;
    int32_t (*m_count)() = nullptr;
    uint32_t (*m_state)() = nullptr;
    const void* (*m_app)() = nullptr;
};

}  // namespace

TEST_F(StartupTest, TwoInstancesStartTheModuleOnceAndTheLastCloseShutsItDown) {
    EXPECT_EQ(m_count(), 0);
    EXPECT_EQ(m_state(), 0u);

    AEffect* first = m_host->createInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_count(), 1);
    EXPECT_EQ(m_state(), kModuleStarted);
    const void* app = m_app();
    ASSERT_NE(app, nullptr);

    AEffect* second = m_host->createInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(m_count(), 2);
    EXPECT_EQ(m_app(), app);  // not started again

    m_host->closeInstance(first);
    EXPECT_EQ(m_count(), 1);
    EXPECT_EQ(m_state(), kModuleStarted);

    m_host->closeInstance(second);
    EXPECT_EQ(m_count(), 0);
    EXPECT_EQ(m_state(), 0u);
    EXPECT_EQ(m_app(), nullptr);

    // A new first instance starts the module again.
    AEffect* third = m_host->createInstance();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(m_count(), 1);
    EXPECT_EQ(m_state(), kModuleStarted);
    m_host->closeInstance(third);
    EXPECT_EQ(m_state(), 0u);
}

// A system bus that takes the connection and never answers does not hold up the first
// instance, which starts the application and its watch for sleep and wake, nor its close.
TEST_F(StartupTest, ASystemBusThatNeverAnswersHoldsUpNeitherTheFirstInstanceNorItsClose) {
    ZT::TEST::LateBus silent;
    ASSERT_FALSE(silent.address.empty());
    const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string saved = old ? old : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", silent.address.c_str(), 1);
    const auto before = std::chrono::steady_clock::now();
    AEffect* e = m_host->createInstance();
    const auto took = std::chrono::steady_clock::now() - before;
    if (old) setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
    else unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(m_state(), kModuleStarted);
    EXPECT_LT(took, std::chrono::seconds(3));
    const auto closing = std::chrono::steady_clock::now();
    m_host->closeInstance(e);
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(3));
    EXPECT_EQ(m_state(), 0u);
}

TEST_F(StartupTest, EntryAsksForTheProductsIdAndChannels) {
    AEffect* e = m_host->createInstance();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, kMirelEQId);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 16);
    EXPECT_EQ(e->numPrograms, 128);
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    EXPECT_TRUE(e->flags & effFlagsProgramChunks);
    EXPECT_FALSE(e->flags & effFlagsIsSynth);
    ASSERT_FALSE(m_host->callbackLog().empty());
    EXPECT_EQ(m_host->callbackLog().front(), audioMasterVersion);
    m_host->closeInstance(e);
}

TEST_F(StartupTest, DispatcherPassesOtherOpcodesThroughWithTheirResults) {
    AEffect* e = m_host->createInstance();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0.f), kVstVersion);
    EXPECT_EQ(e->dispatcher(e, effGetPlugCategory, 0, 0, nullptr, 0.f), kPlugCategEffect);
    char sendMidi[] = "sendVstMidiEvent";
    char offline[] = "offline";
    EXPECT_EQ(e->dispatcher(e, effCanDo, 0, 0, sendMidi, 0.f), -1);
    EXPECT_EQ(e->dispatcher(e, effCanDo, 0, 0, offline, 0.f), -1);
    EXPECT_EQ(m_count(), 1);
    m_host->closeInstance(e);
}

TEST_F(StartupTest, HostWithoutVst2VersionGetsNullAndNothingStarts) {
    PluginHost::Options options;
    options.versionAnswer = 0;
    load(options);
    EXPECT_EQ(m_host->createInstance(), nullptr);
    EXPECT_EQ(m_host->createInstance(kMirelEQId, 2, 2), nullptr);
    EXPECT_EQ(m_count(), 0);
    EXPECT_EQ(m_state(), 0u);
}

TEST_F(StartupTest, FailedCreationLowersTheCountAndShutsDownAModuleItStarted) {
    // No bus carries more than 512 channels: the application refuses the instance.
    EXPECT_EQ(m_host->createInstance(kMirelEQId, 2, 1000), nullptr);
    EXPECT_EQ(m_count(), 0);
    EXPECT_EQ(m_state(), 0u);

    // Next to a running instance, the failure leaves the module running.
    AEffect* e = m_host->createInstance(kMirelEQId, 1, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(m_host->createInstance(kMirelEQId, 1000, 2), nullptr);
    EXPECT_EQ(m_count(), 1);
    EXPECT_EQ(m_state(), kModuleStarted);
    m_host->closeInstance(e);
    EXPECT_EQ(m_count(), 0);
    EXPECT_EQ(m_state(), 0u);

    // And the module still starts cleanly afterwards.
    e = m_host->createInstance();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(m_state(), kModuleStarted);
    m_host->closeInstance(e);
}

TEST_F(StartupTest, FailedModuleStartUpLeavesNothingStartedAndTheNextCreationStartsCleanly) {
    // A home folder the platform library cannot take fails its start-up part-way.
    const char* saved = std::getenv("HOME");
    const std::string home = saved ? saved : "";
    setenv("HOME", std::string(2000, 'h').c_str(), 1);
    EXPECT_EQ(m_host->createInstance(), nullptr);
    EXPECT_EQ(m_count(), 0);
    EXPECT_EQ(m_state(), 0u);
    if (saved) setenv("HOME", home.c_str(), 1);
    else unsetenv("HOME");

    AEffect* e = m_host->createInstance();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(m_state(), kModuleStarted);
    m_host->closeInstance(e);
}

TEST(ShippedBundle, ExportsOnlyTheEntryPointsAndCreatesInstances) {
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(kShippedBundle, error)) << error;
    EXPECT_NE(host.findSymbol("VSTPluginMain"), nullptr);
    EXPECT_NE(host.findSymbol("ZTCreatePlugInInstance"), nullptr);
    EXPECT_EQ(host.findSymbol("ZTTestInstanceCount"), nullptr);
    EXPECT_EQ(host.findSymbol("_ZN2ZT2GP3Lib4initEjPKc"), nullptr);  // ZT::GP::Lib::init
    AEffect* a = host.createInstance();
    AEffect* b = host.createInstance();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->uniqueID, kMirelEQId);
    host.closeInstance(a);
    host.closeInstance(b);
    EXPECT_EQ(host.openInstanceCount(), 0u);
}
