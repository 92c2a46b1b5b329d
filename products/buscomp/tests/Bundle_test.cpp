// The shipped bundle through its real entry point, as a host loads it: the instance carries the
// bus compressor with its 11 host parameters, takes its sidechain on inputs 3 and 4, and its
// host chunk carries this bundle's magic.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BusInstance.h"
#include "ChunkMutation.h"
#include "KnobStrips.h"
#include "SessionPresets.h"

using namespace ZT::MIRELBUSCOMP::TEST;

namespace {

using Entry = AEffect* (*)(audioMasterCallback);

class BusCompBundle : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Preferences and preset folders of the run go to a folder of its own.
        s_home = std::filesystem::temp_directory_path() / ("mirelbuscomp_bundle_" + std::to_string(::getpid()));
        std::filesystem::create_directories(s_home);
        setenv("HOME", s_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (s_home / ".config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (s_home / "Documents").c_str(), 1);
#ifdef ZT_SYSTEM_DATA_DIR_BUILD
        // The factory presets the build generated from the product's table.
        setenv("ZT_SYSTEM_DATA_DIR", ZT_SYSTEM_DATA_DIR_BUILD, 1);
#else
        setenv("ZT_SYSTEM_DATA_DIR", (s_home / "system").c_str(), 1);
#endif
        const std::string so = std::string(ZT_BUNDLE_DIR) + "/MirelBusComp.vst/Contents/x86_64-linux/MirelBusComp.so";
        s_lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(s_lib, nullptr) << dlerror();
        s_entry = reinterpret_cast<Entry>(dlsym(s_lib, "VSTPluginMain"));
        ASSERT_NE(s_entry, nullptr);
    }
    static void TearDownTestSuite() {
        if (s_lib) dlclose(s_lib);
        s_lib = nullptr;
        std::filesystem::remove_all(s_home);
    }

    // An instance made by the entry point; closed with the test.
    EffectDriver make() {
        EffectDriver d;
        d.e = s_entry(&FakeHost::callback);
        if (d.e) m_open.push_back(d.e);
        return d;
    }
    void TearDown() override {
        for (AEffect* e : m_open) e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    }

    // Started instances opened and closed by the check itself: with the last one closed the
    // module shuts down, and the next one scans the presets afresh.
    static ZT::EFK::TEST::VstBundleSessions sessions() {
        ZT::EFK::TEST::VstBundleSessions b = ZT::EFK::TEST::VstBundleSessions::through(s_entry, &FakeHost::callback);
#ifdef ZT_SYSTEM_DATA_DIR_BUILD
        b.factoryFolder = std::filesystem::path(ZT_SYSTEM_DATA_DIR_BUILD) / "Velmora Audioworks" / "Mirel Bus Comp FX";
#endif
        b.userFolder = s_home / "Documents" / "Velmora Audioworks" / "Mirel Bus Comp";
        return b;
    }

    static inline std::filesystem::path s_home;
    static inline void* s_lib = nullptr;
    static inline Entry s_entry = nullptr;
    std::vector<AEffect*> m_open;
};

double rms(const std::vector<float>& v, size_t from) {
    double s = 0;
    for (size_t i = from; i < v.size(); ++i) s += double(v[i]) * v[i];
    return std::sqrt(s / double(v.size() - from));
}

// One second at 44.1 kHz in blocks of 441: a 1 kHz sine of the given peak on the main pair and a
// constant level on the sidechain pair. Returns the main output's left channel.
std::vector<float> runSidechain(EffectDriver& d, float mainPeak, float sidechainLevel) {
    const int n = 441, blocks = 100;
    std::vector<float> inL(n), inR(n), sc(n, sidechainLevel), outL(n), outR(n), left;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < n; ++i)
            inL[size_t(i)] = inR[size_t(i)] = mainPeak * float(std::sin(2 * 3.141592653589793 * 1000.0 * (b * n + i) / 44100.0));
        d.process(inL.data(), inR.data(), sc.data(), sc.data(), outL.data(), outR.data(), n);
        left.insert(left.end(), outL.begin(), outL.end());
        for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(outL[size_t(i)], outR[size_t(i)]);
    }
    return left;
}

}  // namespace

TEST_F(BusCompBundle, EntryPointMakesTheBusCompressorWithItsHostParameters) {
    EffectDriver d = make();
    ASSERT_NE(d.e, nullptr);
    EXPECT_EQ(d.e->uniqueID, 0x5A742436);  // 'Zt$6'
    EXPECT_EQ(d.e->numInputs, 4);
    EXPECT_EQ(d.e->numOutputs, 2);
    EXPECT_EQ(d.e->numParams, 11);
    EXPECT_EQ(d.e->numPrograms, 128);
    const char* const names[] = {"Threshold", "Makeup", "Ratio", "-", "Attack", "Release",
                                 "Output", "Dry", "SC Mode", "SC Gain", "Link L/R"};
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.name(i), names[i]);
        VstParameterProperties props{};
        ASSERT_EQ(d.dispatch(effGetParameterProperties, i, 0, &props), 1);
        const bool isSwitch = i == 3 || i == 8 || i == 10;
        EXPECT_EQ((props.flags & kVstParameterIsSwitch) != 0, isSwitch);
        // The placeholder takes no value: hosts are told it cannot be automated.
        EXPECT_EQ(d.dispatch(effCanBeAutomated, i, 0, nullptr), i == 3 ? 0 : 1);
        // The stepped controls travel as 0..1 and round to the nearest step.
        if (!isSwitch) {
            EXPECT_NE(props.flags & kVstParameterUsesFloatStep, 0);
        }
    }
    std::vector<float> defaults{0.5f, 0.2f, 0.6f, 0.f, 0.4f, 0.f, 1.f, 1.f, 0.f, 0.5f, 1.f};
#ifdef ZT_SYSTEM_DATA_DIR_BUILD
    defaults[7] = 0.f;  // the INIT factory preset, loaded as the instance starts, sets Dry 0
#endif
    EXPECT_EQ(d.parameters(), defaults);
    EXPECT_EQ(d.display(2), "4");
    EXPECT_EQ(d.display(4), "1 ms");
    EXPECT_EQ(d.display(5), "0.2 s");
}

TEST_F(BusCompBundle, HostValuesRoundToTheNearestStep) {
    EffectDriver d = make();
    ASSERT_NE(d.e, nullptr);
    d.start();
    const struct {
        int index;
        float sent, readBack;
    } cases[] = {{2, 0.5f, 0.4f}, {2, 0.7f, 0.8f}, {4, 0.9f, 0.8f}, {5, 0.3f, 0.4f}, {5, 0.95f, 1.0f}};
    for (const auto& c : cases) {
        d.setParameter(c.index, c.sent);
        d.runBlock();
        EXPECT_FLOAT_EQ(d.getParameter(c.index), c.readBack) << c.index << " at " << c.sent;
    }
    EXPECT_EQ(d.display(5), "Auto");
}

TEST_F(BusCompBundle, SidechainPairOnInputsThreeAndFourDrivesTheGainReduction) {
    EffectDriver d = make();
    ASSERT_NE(d.e, nullptr);
    d.start(44100.f, 441);
    d.setParameter(7, 0.0f);  // Dry 0: the output is the compressed signal only
    d.setParameter(8, 1.0f);  // SC Mode on
    d.runBlock();
    const size_t settled = 44100 / 2;
    // A quiet main signal (-26 dBFS peak) stays under the -24 dBFS effective threshold
    // (-20 dBFS, 4 dB lower at 4:1): with a silent sidechain it passes unchanged.
    const double quiet = rms(runSidechain(d, 0.05f, 0.0f), settled);
    EXPECT_NEAR(20 * std::log10(quiet / (0.05 / std::sqrt(2.0))), 0.0, 0.01);
    // A constant sidechain at 0.5 (-6.02 dBFS) settles the feedback detector where the
    // sidechain after gain lies above the threshold by a quarter of its overshoot:
    // reduction = (-6.02 + 24) x (1 - 1/4) = 13.48 dB.
    const double ducked = rms(runSidechain(d, 0.05f, 0.5f), settled);
    EXPECT_NEAR(20 * std::log10(ducked / quiet), -13.48, 0.1);
    // With the sidechain mode off the sidechain pair is not heard.
    d.setParameter(8, 0.0f);
    d.runBlock();
    const double own = rms(runSidechain(d, 0.05f, 0.5f), settled);
    EXPECT_NEAR(20 * std::log10(own / quiet), 0.0, 0.01);
}

TEST_F(BusCompBundle, HostChunkCarriesThisBundlesMagicAndRefusesTheEqualisers) {
    EffectDriver a = make();
    ASSERT_NE(a.e, nullptr);
    a.start();
    a.setParameter(0, 0.3f);
    a.setParameter(2, 0.7f);  // Ratio step 4
    a.setParameter(4, 1.0f);  // Attack step 5
    a.setParameter(5, 0.6f);  // Release step 3
    a.setParameter(10, 0.0f);
    a.runBlock();
    const std::vector<float> shaped = a.parameters();
    const std::vector<uint8_t> chunk = a.chunk();
    ASSERT_GE(chunk.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(chunk.begin(), chunk.begin() + 8),
              (std::vector<uint8_t>{0x36, 0x24, 0x74, 0x5A, 1, 0, 0, 0}));

    EffectDriver b = make();
    ASSERT_NE(b.e, nullptr);
    b.start();
    ASSERT_NE(b.parameters(), shaped);
    EXPECT_GT(b.setChunk(chunk), 0);
    EXPECT_EQ(b.parameters(), shaped);

    // The same payload under the equaliser's magic 'Zt$8' changes nothing and answers 0.
    EffectDriver c = make();
    ASSERT_NE(c.e, nullptr);
    c.start();
    const std::vector<float> before = c.parameters();
    ASSERT_NE(before, shaped);
    std::vector<uint8_t> foreign = chunk;
    foreign[0] = 0x38;
    EXPECT_EQ(c.setChunk(foreign), 0);
    c.runBlock();
    EXPECT_EQ(c.parameters(), before);

    // The buffer the instance lends may come straight back, and stays readable after another
    // chunk was set.
    void* lent = nullptr;
    const VstIntPtr n = a.dispatch(effGetChunk, 0, 0, &lent);
    ASSERT_GT(n, 0);
    const std::vector<uint8_t> lentBytes(static_cast<uint8_t*>(lent), static_cast<uint8_t*>(lent) + n);
    EXPECT_EQ(a.dispatch(effSetChunk, 0, n, lent), n);
    EXPECT_EQ(a.parameters(), shaped);
    EXPECT_GT(a.setChunk(b.chunk()), 0);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(lent), static_cast<uint8_t*>(lent) + n), lentBytes);
}

#ifdef ZT_SYSTEM_DATA_DIR_BUILD
// The generated factory presets: listed as the first programs in the product's order, the first
// loaded on the first sample-rate change, and each selected program sets its table row.
TEST_F(BusCompBundle, FactoryPresetsLoadInTheProductsOrder) {
    const std::vector<std::string> order{"INIT - Mirel Bus Comp", "Mix Glue", "Mixbus Parallel",
                                         "Cranked", "Drum Bus", "Crushed", "Drum Pusher", "Mix Bus",
                                         "Backing Vocals"};
    EffectDriver d = make();
    ASSERT_NE(d.e, nullptr);
    for (size_t i = 0; i < order.size(); ++i) {
        char name[256] = {};
        d.dispatch(effGetProgramNameIndexed, VstInt32(i), 0, name);
        EXPECT_EQ(name, order[i]) << i;
    }
    d.start();
    EXPECT_EQ(d.text(effGetProgramName, 0), order[0]);
    EXPECT_FLOAT_EQ(d.getParameter(7), 0.0f);  // INIT: Dry 0
    // Host indices of the table's ids, and each preset's values in table order.
    const int index[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<std::vector<float>> rows{
        {0.5f, 0.2f, 0.6f, 0.4f, 0.0f, 1.0f, 0.0f, 0, 0.5f, 1},
        {0.45f, 0.25f, 0.2f, 0.8f, 1.0f, 1.0f, 0.0f, 0, 0.5f, 1},
        {0.3f, 0.4f, 0.6f, 0.4f, 0.4f, 0.5f, 1.0f, 0, 0.5f, 1},
        {0.15f, 0.55f, 1.0f, 0.2f, 0.2f, 1.0f, 0.0f, 0, 0.5f, 1},
        {0.35f, 0.35f, 0.6f, 0.6f, 0.6f, 1.0f, 0.0f, 0, 0.5f, 1},
        {0.05f, 0.65f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0, 0.5f, 1},
        {0.4f, 0.3f, 0.4f, 0.8f, 0.4f, 0.7f, 0.7f, 0, 0.5f, 1},
        {0.5f, 0.22f, 0.2f, 1.0f, 1.0f, 1.0f, 0.0f, 0, 0.5f, 1},
        {0.35f, 0.35f, 0.4f, 0.6f, 0.8f, 1.0f, 0.0f, 0, 0.5f, 1},
    };
    for (size_t p = 0; p < order.size(); ++p) {
        SCOPED_TRACE(order[p]);
        d.dispatch(effSetProgram, 0, VstIntPtr(p));
        d.runBlock();
        EXPECT_EQ(d.text(effGetProgramName, 0), order[p]);
        for (size_t k = 0; k < std::size(index); ++k) EXPECT_FLOAT_EQ(d.getParameter(index[k]), rows[p][k]) << index[k];
    }
}
#endif

#ifdef ZT_SYSTEM_DATA_DIR_BUILD
// A host that stops and restarts processing (effMainsChanged 0, then 1) after a loud passage, as
// it does when its transport restarts or an export follows playback: over the first 500 ms of a
// quiet signal every factory preset sounds within 0.1 dB of a fresh instance with the same
// preset (RMS levels over 5 ms windows). Before the reset cleared the detector, programs 0, 3
// and 7 came out ducked for 139-499 ms.
TEST_F(BusCompBundle, ASuspendAndResumeStartsEveryFactoryPresetAsAFreshInstance) {
    constexpr int n = 512;
    // Seconds of a 1 kHz sine at a peak in dBFS on the main and the sidechain pair; the left output.
    const auto play = [](EffectDriver& d, double seconds, double peakDb) {
        const double peak = std::pow(10.0, peakDb / 20.0);
        std::vector<float> in(n), outL(n), outR(n), left;
        for (size_t at = 0, frames = size_t(seconds * 44100.0); at < frames; at += n) {
            for (int i = 0; i < n; ++i)
                in[size_t(i)] = float(peak * std::sin(2 * 3.141592653589793 * 1000.0 * double(at + size_t(i)) / 44100.0));
            d.process(in.data(), in.data(), in.data(), in.data(), outL.data(), outR.data(), n);
            left.insert(left.end(), outL.begin(), outL.end());
        }
        left.resize(size_t(seconds * 44100.0));
        return left;
    };
    const auto levelDb = [](const std::vector<float>& v, size_t from, size_t count) {
        double s = 0;
        for (size_t i = from; i < from + count; ++i) s += double(v[i]) * v[i];
        return 10.0 * std::log10(std::max(s / double(count), 1e-12));
    };
    for (int p = 0; p < 9; ++p) {
        SCOPED_TRACE(testing::Message() << "program " << p);
        EffectDriver used = make(), fresh = make();
        ASSERT_NE(used.e, nullptr);
        ASSERT_NE(fresh.e, nullptr);
        for (EffectDriver* d : {&used, &fresh}) {
            d->start(44100.f, n);
            d->dispatch(effSetProgram, 0, p);
        }
        play(used, 2.0, -1.0);
        used.dispatch(effMainsChanged, 0, 0);
        used.dispatch(effMainsChanged, 0, 1);
        const std::vector<float> got = play(used, 0.5, -30.0), want = play(fresh, 0.5, -30.0);
        const size_t window = 220;  // 5 ms
        double worst = 0, at = -1;
        for (size_t from = 0; from + window <= got.size(); from += window) {
            const double diff = std::fabs(levelDb(got, from, window) - levelDb(want, from, window));
            if (diff > worst) worst = diff, at = double(from) / 44.1;
        }
        EXPECT_LE(worst, 0.1) << "worst at " << at << " ms";
    }
}
#endif

TEST(BusCompBundleResources, ContainerCarriesTheKnobStripsInTheEditorsPictureTable) {
    ZT::EFK::TEST::expectStripsInContainer(
        std::filesystem::path(ZT_BUNDLE_DIR) / "MirelBusComp.vst/Contents/Resources/MirelBusComp.zrc", {30001, 30002});
}

#ifdef ZT_SYSTEM_DATA_DIR_BUILD
// Each byte of a saved chunk changed in turn and loaded into an instance at another preset: a
// refused chunk changes nothing, and after a taken one the instance's own earlier chunk comes
// back byte for byte (no compare slot, preset path or uuid of the changed chunk stays behind).
TEST_F(BusCompBundle, EveryChangedByteOfASavedChunkIsRefusedWholeOrLeavesNothingBehind) {
    EffectDriver a = make();
    ASSERT_NE(a.e, nullptr);
    a.start();
    a.dispatch(effSetProgram, 0, 3);
    a.setParameter(0, 0.3f);
    a.runBlock();
    EffectDriver d = make();
    ASSERT_NE(d.e, nullptr);
    d.start();
    d.dispatch(effSetProgram, 0, 5);
    d.runBlock();
    ZT::EFK::TEST::expectSavedChunkChangesRefusedWholeOrLeavingNothing(d, a.chunk());
}

// Each byte of a saved chunk changed in turn: a changed chunk that is taken saves the same bytes
// whatever state the instance held before, and saves them again once they were loaded.
TEST_F(BusCompBundle, AChangedChunkThatIsTakenSavesTheSameBytesOnEveryLoad) {
    EffectDriver near = make(), far = make();
    ASSERT_NE(near.e, nullptr);
    ASSERT_NE(far.e, nullptr);
    near.start();
    near.dispatch(effSetProgram, 0, 6);
    near.setParameter(0, 0.3f);
    near.runBlock();
    far.start();
    ZT::EFK::TEST::expectChangedChunksTakenSaveTheSameBytes(near, far);
}

// A chunk saved on "Mix Bus" names it by file and uuid: the host reads the program that holds it
// whatever number the chunk carries, or an empty slot once it left the list.
TEST_F(BusCompBundle, TheProgramOfARestoredChunkIsTheOneHoldingItsPreset) {
    EffectDriver a = make(), d = make();
    ASSERT_TRUE(a.e && d.e);
    a.start();
    d.start();
    ZT::EFK::TEST::expectTheRestoredProgramHoldsTheLoadedPreset(a, d, 7);
    EXPECT_EQ(d.text(effGetProgramName, 0), "Mix Bus");
}

// A load wins over the host's changes made before it, whatever the order of the block.
TEST_F(BusCompBundle, AProgramOrChunkLoadedAfterAHostChangeWinsOverIt) {
    EffectDriver src = make();
    ASSERT_NE(src.e, nullptr);
    src.start();
    src.dispatch(effSetProgram, 0, 5);
    src.runBlock();
    const std::vector<uint8_t> chunk = src.chunk();
    const float loaded = src.getParameter(1);
    ASSERT_NE(loaded, 0.9f);
    EffectDriver d = make();
    ASSERT_NE(d.e, nullptr);
    d.start();
    d.dispatch(effSetProgram, 0, 1);
    d.runBlock();
    // Program 5 after the change, then a block.
    d.setParameter(1, 0.9f);
    d.dispatch(effSetProgram, 0, 5);
    EXPECT_FLOAT_EQ(d.getParameter(1), loaded);
    d.runBlock();
    EXPECT_FLOAT_EQ(d.getParameter(1), loaded);
    // A chunk after the change, then a block.
    d.setParameter(1, 0.9f);
    ASSERT_GT(d.setChunk(chunk), 0);
    d.runBlock();
    EXPECT_FLOAT_EQ(d.getParameter(1), loaded);
    // A change after the load takes effect.
    d.setParameter(1, 0.9f);
    d.runBlock();
    EXPECT_NEAR(d.getParameter(1), 0.9f, 0.06f);
}
#endif

#if defined(ZT_SYSTEM_DATA_DIR_BUILD) && defined(ZT_PRESETGEN_EXE)
namespace {

// The preset files of a folder by name, with their bytes.
std::map<std::string, std::vector<uint8_t>> presetFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".ztfx") files[entry.path().filename().string()] = ZT::EFK::TEST::fileBytes(entry.path());
    return files;
}

}  // namespace

// The product's preset generator run twice writes the same files, byte for byte, as the build
// did: no identity or other byte of a factory preset comes from chance or the clock. Each file's
// items carry identities of their own.
TEST_F(BusCompBundle, ThePresetGeneratorWritesTheSameFilesOnEveryRun) {
    namespace fs = std::filesystem;
    std::vector<std::map<std::string, std::vector<uint8_t>>> runs;
    for (const char* run : {"gen1", "gen2"}) {
        const fs::path home = s_home / run, out = home / "out";
        fs::create_directories(home);
        const std::string command = "env HOME='" + home.string() + "' XDG_CONFIG_HOME='" + (home / ".config").string() +
                                    "' XDG_DOCUMENTS_DIR='" + (home / "Documents").string() + "' XDG_DATA_HOME='" +
                                    (home / ".local/share").string() + "' ZT_SYSTEM_DATA_DIR='" +
                                    (home / "share").string() + "' ZT_SYSTEM_CONFIG_DIR='" + (home / "etc").string() +
                                    "' '" ZT_PRESETGEN_EXE "' --table '" ZT_BUSCOMP_PRESET_TABLE "' --out '" +
                                    out.string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        runs.push_back(presetFiles(out));
    }
    const auto built = presetFiles(sessions().factoryFolder);
    ASSERT_EQ(runs[0].size(), 9u);
    EXPECT_TRUE(runs[0] == runs[1]);
    EXPECT_TRUE(runs[0] == built);
    std::set<std::vector<uint8_t>> identities;
    size_t items = 0;
    for (const auto& [name, bytes] : runs[0]) {
        const std::vector<size_t> offsets = ZT::EFK::TEST::identityOffsets(bytes);
        EXPECT_FALSE(offsets.empty()) << name;
        for (size_t at : offsets) identities.insert(std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + 16)));
        items += offsets.size();
    }
    EXPECT_EQ(identities.size(), items);
    fs::remove_all(s_home / "gen1");
    fs::remove_all(s_home / "gen2");
}
#endif

#ifdef ZT_SYSTEM_DATA_DIR_BUILD
// Two builds' factory presets: the build's own and a copy whose items carry other identities, as
// files an older build wrote did. A chunk saved on program 3 with either set reads program 3,
// "Cranked", with the other: the preset is found by its factory file when its identity is not.
TEST_F(BusCompBundle, AChunkSavedWithAnotherBuildsFactoryPresetsReadsItsProgram) {
    namespace fs = std::filesystem;
    const fs::path build = ZT_SYSTEM_DATA_DIR_BUILD, other = s_home / "other build";
    ASSERT_NO_FATAL_FAILURE(ZT::EFK::TEST::copyWithOtherIdentities(build, other));
    ZT::EFK::TEST::VstBundleSessions bundle = sessions();
    std::vector<std::vector<uint8_t>> chunks;
    for (const auto& [saved, opened] : {std::pair{build, other}, std::pair{other, build}}) {
        SCOPED_TRACE("saved with " + saved.string());
        setenv("ZT_SYSTEM_DATA_DIR", saved.c_str(), 1);
        const ZT::EFK::TEST::SavedProgram session = ZT::EFK::TEST::savedOnProgram(bundle, 3);
        EXPECT_EQ(session.name, "Cranked");
        chunks.push_back(session.chunk);

        setenv("ZT_SYSTEM_DATA_DIR", opened.c_str(), 1);
        ZT::EFK::TEST::EffectDriver d = bundle.open();
        ASSERT_NE(d.e, nullptr);
        ASSERT_EQ(d.dispatch(effGetProgram), 0);
        ASSERT_GT(ZT::EFK::TEST::loadChunk(d, session.chunk), 0);
        EXPECT_EQ(d.dispatch(effGetProgram), 3);
        EXPECT_EQ(d.text(effGetProgramName, 0), "Cranked");
        EXPECT_EQ(d.text(effGetProgramNameIndexed, 3), "Cranked");
        EXPECT_EQ(ZT::EFK::TEST::parametersOf(d), session.values);
        d.dispatch(effSetProgram, 0, 3);
        EXPECT_EQ(ZT::EFK::TEST::parametersOf(d), session.values);
        bundle.close(d);
    }
    // The two sets told the chunks different identities.
    EXPECT_NE(chunks[0], chunks[1]);
    setenv("ZT_SYSTEM_DATA_DIR", ZT_SYSTEM_DATA_DIR_BUILD, 1);
    fs::remove_all(other);
}

// A session on the last of 129 user presets, restored, then the program it reports selected
// again: nothing changes.
TEST_F(BusCompBundle, TheProgramReportedForASessionPastTheSlotsKeepsItWhenSelected) {
    ZT::EFK::TEST::VstBundleSessions bundle = sessions();
    ZT::EFK::TEST::expectTheProgramReportedPastTheSlotsKeepsTheSession(bundle, 3, 5);
}

// A session on a user preset that is not on this machine offers the factory presets to the host.
TEST_F(BusCompBundle, ASessionOnAUserPresetThatIsGoneOffersTheFactoryPresets) {
    ZT::EFK::TEST::VstBundleSessions bundle = sessions();
    ZT::EFK::TEST::expectASessionOnAUserPresetThatIsGoneOffersTheFactoryPresets(bundle, 3);
}

// Next and Previous from a reopened session on "Cranked" go to its neighbours wherever its preset
// files lie now, and from a user preset within the user presets.
TEST_F(BusCompBundle, NextAndPreviousStepFromTheReopenedSessionsPresetWhereverItsFilesLie) {
    ZT::EFK::TEST::VstBundleSessions bundle = sessions();
    const ZT::EFK::TEST::HostedBundle hosted{ZT_VSTHOST_EXE, std::string(ZT_BUNDLE_DIR) + "/MirelBusComp.vst",
                                             "Mirel Bus Comp", s_home / "hosted"};
    ZT::EFK::TEST::expectStepsFromTheReopenedSessionsPreset(bundle, hosted, 3, "Drum Bus", "Mixbus Parallel");
    std::filesystem::remove_all(hosted.scratch);
}
#endif
