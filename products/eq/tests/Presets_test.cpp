// Presets of the equaliser end to end, driven through the plug-in's effect record: the first
// factory preset on the first sample-rate change, the host chunk carried to a fresh instance,
// and a preset file saved by one instance and loaded by another. Folders are redirected into a
// temporary tree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AuthoringApplicationInfo_SOUND.h"
#include "EqInstance.h"
#include "FileTypeManager_GP.h"
#include "Filesystem_FS.h"
#include "Init_EFK.h"
#include "LocationManager_EFK.h"
#include "Manager_EFK.h"
#include "Message_GP.h"
#include "PresetDatabase_EFK.h"
#include "ZTSPresetManager_EFK.h"
#include "ProductLibraries.h"

using namespace ZT::MIRELEQ::TEST;
using ZT::EFK::DB::Preset;
using ZT::EFK::DB::PresetDatabase;

namespace {

constexpr int kParameters = 16;
const char* const kFactoryName = "INIT - Mirel EQ";

ZT::EFK::DB::ZTSPresetManager& presets(EqInstance& eq) {
    auto* pm = dynamic_cast<ZT::EFK::DB::ZTSPresetManager*>(eq.instrument->getManager()->getPresetManager());
    EXPECT_NE(pm, nullptr);
    return *pm;
}

std::vector<float> parameters(EqInstance& eq) {
    std::vector<float> v;
    for (int i = 0; i < kParameters; ++i) v.push_back(eq.getParameter(i));
    return v;
}

// Host changes are queued for the audio thread; one block applies them.
void runBlock(EqInstance& eq) {
    std::vector<float> inL(64, 0.f), inR(64, 0.f), outL(64), outR(64);
    eq.process(inL.data(), inR.data(), outL.data(), outR.data(), 64);
}

void set(EqInstance& eq, int index, float value) {
    eq.setParameter(index, value);
    runBlock(eq);
}

// A sound far from the defaults: LF gain, HF frequency, a mid gain and the low-pass.
void shape(EqInstance& eq) {
    eq.setParameter(1, 0.85f);
    eq.setParameter(13, 0.3f);
    eq.setParameter(5, 0.65f);
    eq.setParameter(9, 0.2f);
    runBlock(eq);
}

class EqPresets : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = std::filesystem::temp_directory_path() / ("mireleq_presets_" + std::to_string(::getpid()));
        ZT::EFK::TEST::redirectFoldersInto(s_root);

        ASSERT_NO_FATAL_FAILURE(s_libraries.start());
        // A factory list of one preset of this test's own.
        ASSERT_TRUE(PresetDatabase::getDatabase().init({kFactoryName}, {"Mirel EQ"}, "Filter/EQ", "Parametric EQ", 19,
                                                       PresetDatabase::ePresetFormatZTS));
    }
    static void TearDownTestSuite() {
        s_libraries.stop();
        std::filesystem::remove_all(s_root);
    }

    static inline std::filesystem::path s_root;
    static inline ZT::EFK::TEST::ProductLibraries s_libraries;
};

}  // namespace

TEST_F(EqPresets, FirstSampleRateChangeLoadsTheFirstFactoryPreset) {
    EqInstance writer;  // no factory preset yet: it keeps the defaults
    ASSERT_TRUE(writer.ok);
    writer.start();
    const std::vector<float> defaults = parameters(writer);
    shape(writer);
    const std::vector<float> shaped = parameters(writer);
    ASSERT_NE(defaults, shaped);
    const std::filesystem::path folder = zt::filesystem::system_data_zt_dir() / "Mirel EQ FX";
    std::filesystem::create_directories(folder);
    std::vector<Preset> out;
    ASSERT_TRUE(presets(writer).save((folder / (std::string(kFactoryName) + ".ztfx")).string(), out, false));
    PresetDatabase::getDatabase().scan();
    ASSERT_EQ(PresetDatabase::getDatabase().getFactoryPresets().size(), 1u);

    // The plug-in's initialisation gives the instance its first sample rate.
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    EXPECT_TRUE(eq.instrument->isFirstPresetLoaded());
    eq.start();
    EXPECT_EQ(parameters(eq), shaped);
    EXPECT_TRUE(presets(eq).getCurrentPreset().factory);
    EXPECT_FALSE(presets(eq).getCurrentPreset().none);
    EXPECT_EQ(presets(eq).getPresetName(), kFactoryName);
    char name[256] = {};
    eq.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, kFactoryName);

    // A second sample-rate change does not load it again.
    set(eq, 1, 0.1f);
    eq.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.f);
    EXPECT_FLOAT_EQ(eq.getParameter(1), 0.1f);
}

TEST_F(EqPresets, HostChunkRestoresChangedParametersInAFreshInstance) {
    EqInstance a;
    ASSERT_TRUE(a.ok);
    a.start();
    shape(a);
    const std::vector<float> shaped = parameters(a);
    const std::vector<uint8_t> chunk = a.chunk();
    ASSERT_GE(chunk.size(), 12u);
    // Header 'Zt$8' and 1, then the preset manager's payload version 2.
    EXPECT_EQ(std::vector<uint8_t>(chunk.begin(), chunk.begin() + 12),
              (std::vector<uint8_t>{0x38, 0x24, 0x74, 0x5A, 1, 0, 0, 0, 2, 0, 0, 0}));

    EqInstance b;
    ASSERT_TRUE(b.ok);
    b.start();
    EXPECT_GT(b.setChunkThroughHost(chunk), 0);
    EXPECT_EQ(parameters(b), shaped);
    EXPECT_TRUE(presets(b).getCurrentFile().empty());

    // A damaged chunk is refused and the instance keeps its sound.
    std::vector<uint8_t> damaged(chunk.begin(), chunk.begin() + long(chunk.size() / 2));
    EqInstance c;
    ASSERT_TRUE(c.ok);
    c.start();
    set(c, 1, 0.05f);
    const std::vector<float> before = parameters(c);
    EXPECT_FALSE(c.setChunk(damaged));
    EXPECT_EQ(parameters(c), before);
}

TEST_F(EqPresets, PresetFileSavedByOneInstanceLoadsInAnother) {
    EqInstance a;
    ASSERT_TRUE(a.ok);
    a.start();
    shape(a);
    set(a, 3, 0.9f);  // unlike the factory preset other tests may have written
    const std::vector<float> shaped = parameters(a);
    std::filesystem::path user;
    ASSERT_TRUE(ZT::EFK::DB::LocationManager::getUserPresetLocation(user, true));
    std::vector<Preset> added;
    ASSERT_TRUE(presets(a).save((user / "Bright Vocal.ztfx").string(), added, true));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].name, "Bright Vocal");

    EqInstance b;
    ASSERT_TRUE(b.ok);
    b.start();
    ASSERT_NE(parameters(b), shaped);
    ASSERT_TRUE(presets(b).load(added[0]));
    EXPECT_EQ(parameters(b), shaped);
    EXPECT_EQ(presets(b).getPresetName(), "Bright Vocal");
    EXPECT_EQ(presets(b).getCurrentPreset(), added[0]);
    EXPECT_FALSE(b.instrument->getComponent()->isModified());
}
