// The compressors' output stage while audio runs. A level change (make-up, output, dry, mix, and
// in the dynamics core the boost and the automatic make-up that follows ratio and threshold)
// moves over 5 ms by the same number of dB on every frame instead of within one sample; from
// the end of that time on, the output is bit for bit what the core gives when it takes the
// change at once. Before any audio and after a reset a change is taken at once.
//
// The probe is a steady quadrature sine (cosine left, sine right) below both compressors'
// thresholds, so the compressor gain is exactly 1 and sqrt(L^2 + R^2) / amplitude is the output
// stage's gain on every frame.
#include "DynamicsTestUtil.h"
#include "E_Dynamics_DSP.h"
#include "G_BusComp_DSP.h"
#include "GainRamp_DSP.h"
#include "MirelBusComp_DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using ZT::DSP::CSL::E_Dynamics;
using ZT::DSP::CSL::G_BusComp;
using ZT::DSP::CSL::GainRamp;
using ZT::FXPLUGIN::IDSPCore;
using namespace dyntest;

namespace {

constexpr double kAmp = 0.01; // -40 dBFS: below both thresholds
constexpr double kToneHz = 1000.0;
constexpr float kUnityOutput = 90.0f / 102.0f; // dynamics Output at 0 dB
constexpr double kMaxStepDb = 3.0;
// Envelopes this far below the louder settled level are not judged: a level to or from
// silence ends (or starts) with a jump from -100 dB, which nobody hears.
constexpr double kJudgedBelowDb = 80.0;

struct Change {
    unsigned int index;
    float value;
};

enum class Kind { Bus, Dyn };

// Bus: threshold -24 dBFS at ratio step 3, link on, make-up 0 dB, output 1, dry 0.
// Dynamics: the component's defaults with the output at 0 dB, no dry path, range 0.
std::unique_ptr<IDSPCore> makeCore(Kind kind, float rate, const std::vector<Change>& initial) {
    std::unique_ptr<IDSPCore> core;
    std::vector<Change> base;
    if (kind == Kind::Bus) {
        auto c = std::make_unique<G_BusComp>();
        c->setNumInputChannels(4);
        c->setNumOutputChannels(2);
        c->setMeterLink(true);
        base = {{G_BusComp::Threshold, 0.5f}, {G_BusComp::Makeup, 0.2f}, {G_BusComp::Ratio, 0.6f},
                {G_BusComp::Attack, 0.4f},    {G_BusComp::Release, 0.4f}, {G_BusComp::Link, 1.0f},
                {G_BusComp::Output, 1.0f},    {G_BusComp::DryLevel, 0.0f}};
        core = std::move(c);
    } else {
        core = std::make_unique<E_Dynamics>();
        const float v[18] = {0.774f, 0, 1.0f / 3.0f, 0, 0, 0, 0, 0.75f, 0, 0, 0.5f, 1, 0, kUnityOutput, 0, 0, 0, 0};
        for (unsigned int i = 0; i < 18; ++i) base.push_back({i, v[i]});
    }
    base.insert(base.end(), initial.begin(), initial.end());
    for (const Change& c : base) core->setParameter(c.index, c.value);
    core->onInit();
    core->onSetSampleRate(rate, 128);
    core->onResume();
    return core;
}

struct Stereo {
    std::vector<float> l, r;
    double envelope(std::size_t i) const { return std::hypot(double(l[i]), double(r[i])) / kAmp; }
};

Stereo probe(double rate, std::size_t n) {
    Stereo s{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const double ph = 2 * kPi * kToneHz * double(i) / rate;
        s.l[i] = float(kAmp * std::cos(ph));
        s.r[i] = float(kAmp * std::sin(ph));
    }
    return s;
}

// Plays `in` through the core in blocks cycling through `blocks`, cut also where a change is
// due (as the framework cuts at parameter events); before the changes at a frame, calls
// `before` (a reset, for the twin that takes them at once).
template <class Before>
Stereo play(IDSPCore& core, const Stereo& in, const std::vector<std::pair<std::size_t, Change>>& changes,
            const std::vector<unsigned int>& blocks, Before before) {
    const std::size_t n = in.l.size();
    Stereo out{std::vector<float>(n), std::vector<float>(n)};
    const std::vector<float> z(n, 0.0f);
    std::size_t pos = 0, next = 0;
    for (std::size_t k = 0; pos < n; ++k) {
        bool first = true;
        while (next < changes.size() && changes[next].first == pos) {
            if (first) before();
            first = false;
            core.setParameter(changes[next].second.index, changes[next].second.value);
            ++next;
        }
        std::size_t len = std::min<std::size_t>(blocks[k % blocks.size()], n - pos);
        if (next < changes.size()) len = std::min(len, changes[next].first - pos);
        const float* ip[4] = {&in.l[pos], &in.r[pos], &z[pos], &z[pos]};
        float* op[2] = {&out.l[pos], &out.r[pos]};
        core.processAudio(ip, op, static_cast<unsigned int>(len), nullptr, 0);
        pos += len;
    }
    return out;
}

Stereo play(IDSPCore& core, const Stereo& in, const std::vector<std::pair<std::size_t, Change>>& changes,
            const std::vector<unsigned int>& blocks = {128}) {
    return play(core, in, changes, blocks, [] {});
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::size_t rampFrames(double rate) { return static_cast<std::size_t>(std::lround(rate * GainRamp::kSeconds)); }

struct Step {
    const char* name;
    Kind kind;
    std::vector<Change> from;
    Change to;
    double settledGain; // the output stage's gain the formulas give for the new setting
    bool even;          // one level moving inside the span: the same dB on every frame
};

double busMakeup(int knot) { return fromDb(G_BusComp::s_cfMakeupCurve[knot]); }
double dynOutput(double n) { return fromDb(-90.0 + 102.0 * n); }
double dynMakeup(double ratio, double thresh) {
    const double R = 10 * (1 - ratio), T = 10 * (1 - thresh);
    const double Q = 2.7 * R / (2.7 + R) + (10 - R);
    return fromDb(((10 - R) / Q) * ((10 - T) * Q / (T * (10 - T) + 10 * Q)) * 5.9 + 0.44);
}

const std::vector<Step>& steps() {
    static const std::vector<Step> s = {
        {"bus make-up 0 to 1 (+26 dB)", Kind::Bus, {{G_BusComp::Makeup, 0.0f}}, {G_BusComp::Makeup, 1.0f}, busMakeup(10), true},
        {"bus make-up 1 to 0.2", Kind::Bus, {{G_BusComp::Makeup, 1.0f}}, {G_BusComp::Makeup, 0.2f}, 1.0, true},
        {"bus output 1 to 0.3 (-10.5 dB)", Kind::Bus, {}, {G_BusComp::Output, 0.3f}, 0.3, true},
        {"bus output 1 to silence", Kind::Bus, {}, {G_BusComp::Output, 0.0f}, 0.0, false},
        {"bus output silence to 1", Kind::Bus, {{G_BusComp::Output, 0.0f}}, {G_BusComp::Output, 1.0f}, 1.0, false},
        {"bus dry 0 to 0.5 beside output 1", Kind::Bus, {}, {G_BusComp::DryLevel, 0.5f}, 1.5, false},
        {"bus dry 1 to 0.1 beside output 0", Kind::Bus, {{G_BusComp::Output, 0.0f}, {G_BusComp::DryLevel, 1.0f}},
         {G_BusComp::DryLevel, 0.1f}, 0.1, true},
        {"bus mix wet to dry", Kind::Bus, {}, {G_BusComp::Mix, 0.0f}, 1.0, false},
        {"dynamics output 0 dB to +12 dB", Kind::Dyn, {}, {E_Dynamics::Output, 1.0f}, dynOutput(1.0) * dynMakeup(0.774, 1.0 / 3), true},
        {"dynamics output 0 dB to -69.6 dB", Kind::Dyn, {}, {E_Dynamics::Output, 0.2f}, dynOutput(0.2) * dynMakeup(0.774, 1.0 / 3), true},
        {"dynamics output 0 dB to mute", Kind::Dyn, {}, {E_Dynamics::Output, 0.0f}, 0.0, false},
        {"dynamics dry off to 0 dB beside a muted output", Kind::Dyn, {{E_Dynamics::Output, 0.0f}}, {E_Dynamics::Dry, kUnityOutput},
         dynOutput(kUnityOutput), false},
        {"dynamics ratio 4 to 1 (make-up 1.8 to 0.44 dB)", Kind::Dyn, {}, {E_Dynamics::Ratio, 0.0f},
         dynOutput(kUnityOutput) * dynMakeup(0.0, 1.0 / 3), true},
        {"dynamics threshold -20 to -10 dB (make-up)", Kind::Dyn, {}, {E_Dynamics::ThresholdComp, 0.0f},
         dynOutput(kUnityOutput) * dynMakeup(0.774, 0.0), true},
        {"dynamics boost on (+10 dB)", Kind::Dyn, {}, {E_Dynamics::Boost, 1.0f},
         3.1622776601683795 * dynOutput(kUnityOutput) * dynMakeup(0.774, 1.0 / 3), true},
    };
    return s;
}

class LevelRamp : public AudioThreadTest {};

// Each step against a twin that takes it at once (reset just before it): at most 3 dB between
// adjacent frames (the same dB on every frame where one level moves), on the formula's gain at
// the ramp's last frame, and bit for bit the twin from then on; nothing differs before it.
TEST_F(LevelRamp, LevelStepsMoveAtMostThreeDbPerFrameAndLandExactlyWithinFiveMilliseconds) {
    for (double rate : {8000.0, 44100.0, 384000.0})
        for (const Step& st : steps()) {
            SCOPED_TRACE(testing::Message() << st.name << " at " << rate << " Hz");
            const std::size_t at = static_cast<std::size_t>(rate * 0.01) + 3, ramp = rampFrames(rate);
            const std::size_t n = at + 3 * ramp;
            const Stereo in = probe(rate, n);
            auto core = makeCore(st.kind, float(rate), st.from), twin = makeCore(st.kind, float(rate), st.from);
            const Stereo a = play(*core, in, {{at, st.to}});
            const Stereo b = play(*twin, in, {{at, st.to}}, {128}, [&] { twin->onReset(); });

            ASSERT_EQ(ramp, static_cast<std::size_t>(std::lround(rate / 200.0)));
            for (std::size_t i = 0; i < n; ++i)
                if (i < at || i >= at + ramp) {
                    ASSERT_TRUE(sameBits(a.l[i], b.l[i]) && sameBits(a.r[i], b.r[i])) << "frame " << i << " of ramp at " << at;
                }
            const double settled = b.envelope(n - 1);
            EXPECT_NEAR(settled, st.settledGain, 1e-5 * std::max(1.0, st.settledGain));
            EXPECT_NEAR(a.envelope(at + ramp - 1), settled, 1e-6 * settled + 1e-9) << "the ramp's last frame";

            const double loud = std::max(a.envelope(at - 1), settled);
            double worst = 0.0, least = 1e9, most = 0.0;
            for (std::size_t i = at - 1; i + 1 < at + ramp; ++i) {
                const double e0 = a.envelope(i), e1 = a.envelope(i + 1);
                if (std::max(e0, e1) < loud * fromDb(-kJudgedBelowDb)) continue;
                ASSERT_GT(std::min(e0, e1), 0.0) << "frame " << i;
                const double d = std::fabs(dB(e1 / e0));
                worst = std::max(worst, d), least = std::min(least, d), most = std::max(most, d);
            }
            EXPECT_LE(worst, kMaxStepDb);
            if (st.even) {
                EXPECT_NEAR(most, least, 1e-3) << "an even ramp";
            }
        }
}

// Before any audio, and after a reset or a rate change (a host's resume runs a reset), a level
// set is heard from the first frame; a reset in the middle of a ramp lands it.
TEST_F(LevelRamp, ChangesAreTakenAtOnceBeforeAudioAndAfterAResetOrARateChange) {
    for (Kind kind : {Kind::Bus, Kind::Dyn}) {
        SCOPED_TRACE(kind == Kind::Bus ? "bus" : "dynamics");
        const unsigned int output = kind == Kind::Bus ? unsigned(G_BusComp::Output) : unsigned(E_Dynamics::Output);
        const auto gainOf = [kind](float v) { return kind == Kind::Bus ? double(v) : dynOutput(v) * dynMakeup(0.774, 1.0 / 3); };
        const Stereo in = probe(48000.0, 300);
        const auto firstFrame = [&](IDSPCore& c) { return play(c, in, {}).envelope(0); };

        auto core = makeCore(kind, 48000.0f, {});
        core->setParameter(output, 0.6f); // no audio since set-up
        EXPECT_NEAR(firstFrame(*core), gainOf(0.6f), 1e-5);

        core->onReset();
        core->setParameter(output, 0.3f);
        EXPECT_NEAR(firstFrame(*core), gainOf(0.3f), 1e-5);

        core->onSetSampleRate(44100.0f, 128);
        core->setParameter(output, 0.6f);
        EXPECT_NEAR(firstFrame(*core), gainOf(0.6f), 1e-5);

        // While audio runs the change ramps; a reset 20 frames into the ramp lands it.
        core->setParameter(output, 0.3f);
        const Stereo part = play(*core, probe(44100.0, 20), {});
        EXPECT_GT(part.envelope(19), gainOf(0.6f) * fromDb(-kMaxStepDb * 20));
        EXPECT_GT(part.envelope(19), gainOf(0.3f) * 1.01);
        core->onReset();
        EXPECT_NEAR(firstFrame(*core), gainOf(0.3f), 1e-5);
    }
}

// The ramp counts frames: the same changes at the same frames, with a second one reversing the
// first in the middle of its ramp, give the same output whatever the blocks the audio comes in.
TEST_F(LevelRamp, OutputDoesNotDependOnHowTheAudioIsCutIntoBlocks) {
    for (Kind kind : {Kind::Bus, Kind::Dyn}) {
        const unsigned int makeup = kind == Kind::Bus ? unsigned(G_BusComp::Makeup) : unsigned(E_Dynamics::Output);
        const unsigned int dry = kind == Kind::Bus ? unsigned(G_BusComp::DryLevel) : unsigned(E_Dynamics::Dry);
        const std::vector<std::pair<std::size_t, Change>> changes = {
            {300, {makeup, 1.0f}}, {420, {dry, 0.5f}}, {470, {makeup, 0.1f}}, {1000, {makeup, 0.7f}}};
        const Stereo in = probe(44100.0, 2000);
        auto ref = makeCore(kind, 44100.0f, {});
        const Stereo want = play(*ref, in, changes, {2000});
        for (const std::vector<unsigned int>& blocks :
             std::vector<std::vector<unsigned int>>{{1}, {7}, {128}, {509}, {1, 37, 128, 512, 3, 200}}) {
            auto core = makeCore(kind, 44100.0f, {});
            const Stereo got = play(*core, in, changes, blocks);
            for (std::size_t i = 0; i < in.l.size(); ++i)
                ASSERT_TRUE(sameBits(got.l[i], want.l[i]) && sameBits(got.r[i], want.r[i]))
                    << (kind == Kind::Bus ? "bus" : "dynamics") << ", block " << blocks[0] << ", frame " << i;
        }
    }
}

// Not-a-number and infinite input frames inside a ramp come out as the core makes them without
// one (the ramp's level stays finite), and the ramp still lands on time: after it the output is
// the twin's, which took the change at once. Silence before the change leaves the detectors as
// the twin's reset leaves them, so that the bad frames drive both alike.
TEST_F(LevelRamp, NonFiniteInputInsideARampLeavesTheRampOnCourse) {
    for (Kind kind : {Kind::Bus, Kind::Dyn}) {
        const unsigned int output = kind == Kind::Bus ? unsigned(G_BusComp::Output) : unsigned(E_Dynamics::Output);
        const std::size_t at = 500, ramp = rampFrames(44100.0);
        Stereo in = probe(44100.0, at + 3 * ramp);
        std::fill(in.l.begin(), in.l.begin() + at, 0.0f);
        std::fill(in.r.begin(), in.r.begin() + at, 0.0f);
        in.l[at + 20] = NAN;
        in.r[at + 21] = INFINITY;
        in.l[at + 22] = -INFINITY;
        auto core = makeCore(kind, 44100.0f, {}), twin = makeCore(kind, 44100.0f, {});
        const Stereo a = play(*core, in, {{at, {output, 0.5f}}});
        const Stereo b = play(*twin, in, {{at, {output, 0.5f}}}, {128}, [&] { twin->onReset(); });
        EXPECT_TRUE(core->getParameter(output) == twin->getParameter(output));
        for (std::size_t i = 0; i < in.l.size(); ++i) {
            ASSERT_EQ(std::isfinite(a.l[i]), std::isfinite(b.l[i])) << i;
            ASSERT_EQ(std::isfinite(a.r[i]), std::isfinite(b.r[i])) << i;
            if (i >= at + ramp) {
                ASSERT_TRUE(sameBits(a.l[i], b.l[i]) && sameBits(a.r[i], b.r[i])) << i;
            }
        }
        const auto& r = kind == Kind::Bus ? static_cast<G_BusComp&>(*core).getWetRamp()
                                          : static_cast<E_Dynamics&>(*core).getWetRamp();
        EXPECT_FALSE(r.isRamping());
        EXPECT_TRUE(std::isfinite(r.getCurrent()));
    }
}

// More than two channels take the per-frame path (evaluate and apply): the same ramp.
TEST_F(LevelRamp, TheBusCompressorsGeneralChannelPathRampsAsTheStereoLoopDoes) {
    const Stereo in = probe(44100.0, 1500);
    auto stereo = makeCore(Kind::Bus, 44100.0f, {{G_BusComp::Makeup, 0.0f}});
    auto wide = makeCore(Kind::Bus, 44100.0f, {{G_BusComp::Makeup, 0.0f}});
    static_cast<G_BusComp&>(*wide).setNumOutputChannels(3);
    const std::vector<std::pair<std::size_t, Change>> changes = {{400, {G_BusComp::Makeup, 1.0f}}, {500, {G_BusComp::DryLevel, 0.5f}}};
    const Stereo a = play(*stereo, in, changes);
    // Three outputs: the third channel is the (silent) first sidechain input.
    const std::size_t n = in.l.size();
    Stereo b{std::vector<float>(n), std::vector<float>(n)};
    std::vector<float> third(n), z(n, 0.0f);
    std::size_t pos = 0;
    for (std::size_t cut : {std::size_t(400), std::size_t(500), n}) {
        const float* ip[4] = {&in.l[pos], &in.r[pos], &z[pos], &z[pos]};
        float* op[3] = {&b.l[pos], &b.r[pos], &third[pos]};
        wide->processAudio(ip, op, static_cast<unsigned int>(cut - pos), nullptr, 0);
        if (cut == 400) wide->setParameter(G_BusComp::Makeup, 1.0f);
        if (cut == 500) wide->setParameter(G_BusComp::DryLevel, 0.5f);
        pos = cut;
    }
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_NEAR(a.l[i], b.l[i], 1e-7 + 1e-6 * std::fabs(a.l[i])) << i;
        ASSERT_NEAR(a.r[i], b.r[i], 1e-7 + 1e-6 * std::fabs(a.r[i])) << i;
    }
}

} // namespace
