// After a host change has faded in, the equaliser runs the filters of the new setting alone: its
// output meets that of a core that had the new setting all along.
#include "G_EQ_DSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using ZT::DSP::CSL::G_EQ;

namespace {

constexpr double kPi = 3.141592653589793;

// Both pass filters in, shelves, bank G; and its opposite: peaks, bank E, other corners.
constexpr float kA[16] = {0.5f, 0.8f, 0.3f, 0.f, 0.2f, 0.7f, 0.1f, 0.f, 0.9f, 0.3f, 0.9f, 0.f, 0.15f, 0.8f, 1.f, 1.f};
constexpr float kB[16] = {0.9f, 0.1f, 0.9f, 1.f, 1.f, 0.1f, 0.9f, 1.f, 0.0f, 0.9f, 0.0f, 1.f, 0.4f, 0.2f, 1.f, 1.f};

std::unique_ptr<G_EQ> makeEq(double fs, const float* knobs, bool fade) {
    auto eq = std::make_unique<G_EQ>(false);
    eq->onInit();
    eq->setNumInputChannels(2);
    eq->setNumOutputChannels(2);
    eq->onSetSampleRate(static_cast<float>(fs), 128);
    eq->setChangeCrossfade(fade);
    for (unsigned int s = 0; s < 16; ++s) eq->setParameter(s, knobs[s]);
    eq->setParameter(G_EQ::Output_Gain, 0.5f);
    eq->onReset();
    eq->onResume();
    return eq;
}

// Plays a tone through eq from frame `from` for `frames`, in blocks of 128; returns the left output.
std::vector<float> play(G_EQ& eq, double fs, double f, size_t from, size_t frames) {
    std::vector<float> l(frames), r(frames);
    for (size_t i = 0; i < frames; ++i)
        l[i] = r[i] = static_cast<float>(0.1 * std::sin(2 * kPi * f * static_cast<double>(from + i) / fs));
    for (size_t p = 0; p < frames; p += 128) {
        float* ch[2] = {l.data() + p, r.data() + p};
        eq.processAudio(ch, ch, static_cast<unsigned int>(std::min<size_t>(128, frames - p)), nullptr, 0);
    }
    return l;
}

} // namespace

// Every slot stepped alone, then all of them and the bank at once: the fade is over within
// 10 ms, and what is left of the step is the new filters' own decay, gone (below 1e-6) by the
// time a core that takes the change in place has settled too: nothing of the fade stays.
TEST(G_EQChangeFade, EndsWithinTenMillisecondsOnTheNewSettingsFilters) {
    for (double fs : {44100.0, 48000.0, 96000.0})
        for (double f : {50.0, 1000.0, 11000.0, 15000.0})
            for (int step = 0; step <= 16; ++step) {
                float to[16];
                std::copy(kA, kA + 16, to);
                if (step == 16)
                    std::copy(kB, kB + 16, to);
                else
                    to[step] = kB[step];
                if (step < 16 && to[step] == kA[step]) continue;
                SCOPED_TRACE(testing::Message() << fs << " Hz rate, " << f << " Hz tone, step " << step);
                auto ours = makeEq(fs, kA, true), settled = makeEq(fs, to, false);
                if (step == 16) settled->setParameter(G_EQ::EQ_Mode, 1.0f);
                const size_t lead = static_cast<size_t>(fs / 2) / 128 * 128;
                play(*ours, fs, f, 0, lead), play(*settled, fs, f, 0, lead);
                for (unsigned int s = 0; s < 16; ++s) ours->setParameter(s, to[s]);
                if (step == 16) ours->setParameter(G_EQ::EQ_Mode, 1.0f);
                // Up to 10 ms, in blocks.
                const size_t tenMs = static_cast<size_t>(fs * 0.010);
                play(*ours, fs, f, lead, tenMs), play(*settled, fs, f, lead, tenMs);
                EXPECT_FALSE(ours->isCrossfading());
                const size_t rest = static_cast<size_t>(fs * 0.3);
                const auto x = play(*ours, fs, f, lead + tenMs, rest), y = play(*settled, fs, f, lead + tenMs, rest);
                double worst = 0;
                for (size_t i = static_cast<size_t>(fs * 0.25); i < rest; ++i) worst = std::max(worst, std::fabs(double(x[i]) - y[i]));
                EXPECT_LE(worst, 1e-6);
            }
}
