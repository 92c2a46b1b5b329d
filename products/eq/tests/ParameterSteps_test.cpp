// Host changes while a sine plays, through the plug-in's effect record: a step of any parameter,
// of several at once, a chunk load and a program change each move the output from the old
// setting's level to the new one's without a burst above both. A step of the coefficients in a
// running recursive filter rings; without a fade, a cut of HF Gain on a tone near 11 kHz comes
// out several dB louder than the tone itself for the first milliseconds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EqInstance.h"
#include "ParameterTable_MIRELEQ.h"
#include "PresetDatabase_EFK.h"
#include "ProductLibraries.h"

using namespace ZT::MIRELEQ::TEST;
using ZT::MIRELEQ::COMP::kDummy;
using ZT::MIRELEQ::COMP::kParams;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kAmplitude = 0.1f;  // -20 dBFS
constexpr int kBlock = 200;         // not a multiple of the control block
// A step's output is judged over this long; its last kLevelSeconds give the settled level.
constexpr double kStepSeconds = 0.12;
constexpr double kLevelSeconds = 0.04;  // two periods of the lowest tone
const double kAllowed = std::pow(10.0, 1.0 / 20.0);  // 1 dB

// Every host parameter but the placeholder, by host index.
std::vector<int> hostParameters() {
    std::vector<int> v;
    for (size_t i = 0; i < kParams.size(); ++i)
        if (kParams[i].coreIndex != kDummy) v.push_back(int(i));
    return v;
}

// A setting of every parameter at once: values by host index (the placeholder's is ignored).
using Setting = std::vector<float>;
// Both pass filters in, shelves, bank G; and its opposite: peaks, bank E, other corners.
const Setting kSettingA{0.5f, 0.8f, 0.3f, 0.f, 0.2f, 0.7f, 0.1f, 0.f, 0.9f, 0.3f, 0.9f, 0.f, 0.15f, 0.8f, 0.f, 0.4f};
const Setting kSettingB{0.9f, 0.1f, 0.9f, 1.f, 1.f, 0.1f, 0.9f, 1.f, 0.0f, 0.9f, 0.0f, 0.f, 1.0f, 0.2f, 1.f, 0.9f};

// One instance playing a continuous sine on both channels; each step runs kStepSeconds and
// reports the peak after the change against the settled levels before and after it.
class Player {
public:
    Player(EqInstance& eq, double rate, double freq) : m_eq(eq), m_rate(rate), m_freq(freq) {}

    // Plays until the output has settled at the present setting.
    void settle() { m_level = play(nullptr); }

    // The change is made through the host (queued for the audio thread, applied at the top of
    // the next block); returns the worst window's peak in dB over the larger settled level.
    double step(const std::function<void()>& change) {
        const double before = m_level;
        change();
        double peak = 0;
        m_level = play(&peak);
        return 20.0 * std::log10(peak / std::max(before, m_level));
    }

private:
    // Returns the settled peak of the run's last kLevelSeconds; *peak gets the peak before them.
    double play(double* peak) {
        const size_t frames = size_t(kStepSeconds * m_rate);
        const size_t levelFrom = frames - size_t(kLevelSeconds * m_rate);
        std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
        double head = 0, tail = 0;
        for (size_t done = 0; done < frames;) {
            const int n = int(std::min<size_t>(kBlock, frames - done));
            for (int i = 0; i < n; ++i)
                inL[size_t(i)] = inR[size_t(i)] =
                    kAmplitude * float(std::sin(2.0 * kPi * m_freq * double(m_frame + size_t(i)) / m_rate));
            m_eq.process(inL.data(), inR.data(), outL.data(), outR.data(), n);
            for (int i = 0; i < n; ++i) {
                const double y = std::max(std::fabs(outL[size_t(i)]), std::fabs(outR[size_t(i)]));
                double& into = done + size_t(i) < levelFrom ? head : tail;
                into = std::max(into, y);
            }
            done += size_t(n);
            m_frame += size_t(n);
        }
        if (peak) *peak = std::max(head, tail);
        return tail;
    }

    EqInstance& m_eq;
    double m_rate, m_freq;
    size_t m_frame = 0;
    double m_level = 0;
};

void apply(EqInstance& eq, const Setting& s) {
    for (int i : hostParameters()) eq.setParameter(i, s[size_t(i)]);
}

class EqParameterSteps : public testing::TestWithParam<double> {
protected:
    static void SetUpTestSuite() {
        s_root = std::filesystem::temp_directory_path() / ("mireleq_steps_" + std::to_string(::getpid()));
        ZT::EFK::TEST::redirectFoldersInto(s_root);
        // The factory presets the build generated, for the program changes.
        setenv("ZT_SYSTEM_DATA_DIR", ZT_SYSTEM_DATA_DIR_BUILD, 1);
        ASSERT_NO_FATAL_FAILURE(s_libraries.start());
        ASSERT_TRUE(ZT::EFK::TEST::ProductLibraries::initPresetDatabase());
        ASSERT_GT(ZT::EFK::DB::PresetDatabase::getDatabase().getFactoryPresets().size(), 4u);
    }
    static void TearDownTestSuite() {
        s_libraries.stop();
        std::filesystem::remove_all(s_root);
        unsetenv("ZT_SYSTEM_DATA_DIR");
        ZT::EFK::DB::PresetDatabase::getDatabase().scan();
    }

    static inline std::filesystem::path s_root;
    static inline ZT::EFK::TEST::ProductLibraries s_libraries;
};

}  // namespace

// Each parameter stepped alone to both ends of its range, to its middle and back to its default;
// then every parameter at once between three settings; a host chunk of a fourth; factory
// programs. Tones low, mid, and high in the top octave, where the shelves and the low-pass act.
TEST_P(EqParameterSteps, NoChangeMakesABurstAboveTheSettledLevels) {
    const double rate = GetParam();
    std::vector<uint8_t> chunk;
    {
        EqInstance other;
        ASSERT_TRUE(other.ok);
        other.start(float(rate), kBlock);
        apply(other, kSettingB);
        std::vector<float> z(kBlock, 0.f), o(kBlock);
        other.process(z.data(), z.data(), o.data(), o.data(), kBlock);
        chunk = other.chunk();
        ASSERT_FALSE(chunk.empty());
    }
    for (double freq : {50.0, 1000.0, 11000.0, 15000.0}) {
        EqInstance eq;
        ASSERT_TRUE(eq.ok);
        eq.start(float(rate), kBlock);
        Player player(eq, rate, freq);
        player.settle();
        const auto expectQuiet = [&](double over, const std::string& what) {
            EXPECT_LE(over, 20.0 * std::log10(kAllowed)) << what << " at " << freq << " Hz, " << rate << " Hz rate";
        };
        for (int p : hostParameters()) {
            const float def = kParams[size_t(p)].defaultValue;
            for (float to : {0.5f, 1.0f, 0.2f, 0.0f, def}) {
                const double over = player.step([&] { eq.setParameter(p, to); });
                expectQuiet(over, std::string(kParams[size_t(p)].name) + " to " + std::to_string(to));
            }
        }
        for (const Setting* s : {&kSettingA, &kSettingB, &kSettingA}) {
            const double over = player.step([&] { apply(eq, *s); });
            expectQuiet(over, "all parameters at once");
        }
        expectQuiet(player.step([&] { EXPECT_GT(eq.setChunkThroughHost(chunk), 0); }), "a chunk load");
        for (VstIntPtr program : {1, 3, 2}) {
            const double over = player.step([&] { eq.dispatch(effSetProgram, 0, program); });
            EXPECT_EQ(eq.dispatch(effGetProgram), program);
            expectQuiet(over, "program " + std::to_string(program));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, EqParameterSteps, testing::Values(44100.0, 48000.0, 96000.0),
                         [](const testing::TestParamInfo<double>& i) { return std::to_string(int(i.param)); });
