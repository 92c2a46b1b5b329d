// The shipped bundle through its real entry point, as a host loads it: the instance the
// application creates carries the equaliser, processes audio and answers its parameters.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChunkMutation.h"
#include "EqInstance.h"
#include "KnobStrips.h"
#include "SessionPresets.h"

using namespace ZT::MIRELEQ::TEST;

namespace {

using Entry = AEffect* (*)(audioMasterCallback);

// The shipped module, its preferences and preset folders redirected to a folder of the run's own
// and its factory presets from the build; null entry when it does not load.
Entry loadBundle(void*& lib) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "mireleq_bundle_test";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("ZT_SYSTEM_DATA_DIR", ZT_SYSTEM_DATA_DIR_BUILD, 1);
    const std::string so = std::string(ZT_BUNDLE_DIR) + "/MirelEQ.vst/Contents/x86_64-linux/MirelEQ.so";
    lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    return lib ? reinterpret_cast<Entry>(dlsym(lib, "VSTPluginMain")) : nullptr;
}

// The bundle with preset folders of this process's own (the checks put user presets there), its
// instances opened and closed by the check: the last one closed shuts the module down, and the
// next one scans the presets afresh.
struct PrivateSessions {
    PrivateSessions() {
        const Entry entry = loadBundle(lib);
        home = std::filesystem::temp_directory_path() / ("mireleq_sessions_" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
        if (!entry) return;
        bundle = ZT::EFK::TEST::VstBundleSessions::through(entry, &FakeHost::callback);
        bundle.factoryFolder = std::filesystem::path(ZT_SYSTEM_DATA_DIR_BUILD) / "Velmora Audioworks" / "Mirel EQ FX";
        bundle.userFolder = home / "Documents" / "Velmora Audioworks" / "Mirel EQ";
    }
    ~PrivateSessions() {
        if (lib) dlclose(lib);
        unsetenv("XDG_DOCUMENTS_DIR");
        std::filesystem::remove_all(home);
    }
    void* lib = nullptr;
    std::filesystem::path home;
    FakeHost host;
    ZT::EFK::TEST::VstBundleSessions bundle;
};

}  // namespace

TEST(Bundle, EntryPointCreatesAnInstanceThatRunsTheEqualiser) {
    void* lib = nullptr;
    const Entry entry = loadBundle(lib);
    ASSERT_NE(entry, nullptr) << dlerror();

    FakeHost host;
    AEffect* e = entry(&FakeHost::callback);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->numParams, 16);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    char name[256] = {};
    e->dispatcher(e, effGetParamName, 13, 0, name, 0.f);
    EXPECT_STREQ(name, "HF Freq");

    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    e->dispatcher(e, effSetBlockSize, 0, 300, nullptr, 0.f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
    e->setParameter(e, 1, 1.0f);  // LF Gain +20 dB: a low tone comes out louder
    const int n = 300;
    std::vector<float> inL(n), inR(n), outL(n), outR(n);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    double inEnergy = 0, outEnergy = 0;
    for (int block = 0; block < 40; ++block) {
        for (int i = 0; i < n; ++i)
            inL[size_t(i)] = inR[size_t(i)] = 0.1f * float(std::sin(2 * 3.141592653589793 * 50.0 * (block * n + i) / 44100.0));
        e->processReplacing(e, ins, outs, n);
        if (block >= 20)
            for (int i = 0; i < n; ++i) inEnergy += inL[size_t(i)] * inL[size_t(i)], outEnergy += outL[size_t(i)] * outL[size_t(i)];
    }
    EXPECT_GT(10 * std::log10(outEnergy / inEnergy), 10.0);
    EXPECT_TRUE(host.m_automated.empty());  // the host's own change is not echoed

    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    dlclose(lib);
}

TEST(Bundle, ContainerCarriesTheKnobStripsInTheEditorsPictureTable) {
    ZT::EFK::TEST::expectStripsInContainer(
        std::filesystem::path(ZT_BUNDLE_DIR) / "MirelEQ.vst/Contents/Resources/MirelEQ.zrc", {30001, 30002, 30003});
}

// Each byte of a saved chunk changed in turn and loaded into an instance at another preset: a
// refused chunk changes nothing, and after a taken one the instance's own earlier chunk comes
// back byte for byte (no compare slot, preset path or uuid of the changed chunk stays behind).
TEST(Bundle, EveryChangedByteOfASavedChunkIsRefusedWholeOrLeavesNothingBehind) {
    void* lib = nullptr;
    const Entry entry = loadBundle(lib);
    ASSERT_NE(entry, nullptr) << dlerror();
    FakeHost host;
    ZT::EFK::TEST::EffectDriver a, d;
    a.e = entry(&FakeHost::callback);
    d.e = entry(&FakeHost::callback);
    ASSERT_NE(a.e, nullptr);
    ASSERT_NE(d.e, nullptr);
    a.start();
    a.dispatch(effSetProgram, 0, 4);
    a.setParameter(1, 0.8f);
    d.start();
    d.dispatch(effSetProgram, 0, 9);
    ZT::EFK::TEST::expectSavedChunkChangesRefusedWholeOrLeavingNothing(d, a.chunk());
    a.dispatch(effClose);
    d.dispatch(effClose);
    dlclose(lib);
}

// A chunk saved on a factory program names its preset by file and uuid: the host reads the
// program that holds it whatever number the chunk carries, or an empty slot once it left the list.
TEST(Bundle, TheProgramOfARestoredChunkIsTheOneHoldingItsPreset) {
    void* lib = nullptr;
    const Entry entry = loadBundle(lib);
    ASSERT_NE(entry, nullptr) << dlerror();
    FakeHost host;
    ZT::EFK::TEST::EffectDriver a, d;
    a.e = entry(&FakeHost::callback);
    d.e = entry(&FakeHost::callback);
    ASSERT_TRUE(a.e && d.e);
    a.start();
    d.start();
    ZT::EFK::TEST::expectTheRestoredProgramHoldsTheLoadedPreset(a, d, 7);
    EXPECT_EQ(d.text(effGetProgramName, 0), "Floor Tom");
    a.dispatch(effClose);
    d.dispatch(effClose);
    dlclose(lib);
}

// A session on the last of 129 user presets, restored, then the program it reports selected
// again: nothing changes.
TEST(Bundle, TheProgramReportedForASessionPastTheSlotsKeepsItWhenSelected) {
    PrivateSessions sessions;
    ASSERT_TRUE(sessions.bundle.open) << dlerror();
    ZT::EFK::TEST::expectTheProgramReportedPastTheSlotsKeepsTheSession(sessions.bundle, 7, 4);
}

// A session on a user preset that is not on this machine offers the factory presets to the host.
TEST(Bundle, ASessionOnAUserPresetThatIsGoneOffersTheFactoryPresets) {
    PrivateSessions sessions;
    ASSERT_TRUE(sessions.bundle.open) << dlerror();
    ZT::EFK::TEST::expectASessionOnAUserPresetThatIsGoneOffersTheFactoryPresets(sessions.bundle, 7);
}

// Next and Previous from a reopened session on "Telephone Voice" go to its neighbours wherever its
// preset files lie now, and from a user preset within the user presets.
TEST(Bundle, NextAndPreviousStepFromTheReopenedSessionsPresetWhereverItsFilesLie) {
    PrivateSessions sessions;
    ASSERT_TRUE(sessions.bundle.open) << dlerror();
    const ZT::EFK::TEST::HostedBundle hosted{ZT_VSTHOST_EXE, std::string(ZT_BUNDLE_DIR) + "/MirelEQ.vst", "Mirel EQ",
                                             sessions.home / "hosted"};
    ZT::EFK::TEST::expectStepsFromTheReopenedSessionsPreset(sessions.bundle, hosted, 3, "Kick", "Stereo Bus Shimmer");
}

// Each byte of a saved chunk changed in turn: a changed chunk that is taken saves the same bytes
// whatever state the instance held before, and saves them again once they were loaded.
TEST(Bundle, AChangedChunkThatIsTakenSavesTheSameBytesOnEveryLoad) {
    void* lib = nullptr;
    const Entry entry = loadBundle(lib);
    ASSERT_NE(entry, nullptr) << dlerror();
    FakeHost host;
    ZT::EFK::TEST::EffectDriver near, far;
    near.e = entry(&FakeHost::callback);
    far.e = entry(&FakeHost::callback);
    ASSERT_NE(near.e, nullptr);
    ASSERT_NE(far.e, nullptr);
    near.start();
    near.dispatch(effSetProgram, 0, 4);
    near.setParameter(1, 0.8f);
    far.start();
    ZT::EFK::TEST::expectChangedChunksTakenSaveTheSameBytes(near, far);
    near.dispatch(effClose);
    far.dispatch(effClose);
    dlclose(lib);
}
