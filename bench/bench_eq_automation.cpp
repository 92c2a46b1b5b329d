// Mirel EQ through its VST 2 entry point under host automation (four parameters set before every
// call, as triangles) at 32 and 128 frames, and settled (nothing set) at 32, 128 and 512 frames,
// against another build of the bundle in the same process: ZT_BASELINE_BUNDLE names that build's
// MirelEQ.vst (a copy, so that the two modules load apart). Each round runs every case of every
// subject in turn on the same stereo noise at 48 kHz; figures are thread CPU ns per stereo frame,
// medians over the rounds, with the ratio to the baseline and the rounds in which ours was within
// the target (5 % automated, 1 % settled). Without a baseline, ours alone.
#include "PluginHost_TOOLS.h"
#include "ThreadCpuClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr int kRepFrames = 8192;
constexpr int kWarmRounds = 3;
constexpr int kRounds = 61;

struct Case {
    const char* name;
    int block;
    bool automated;
    double target;  // ours over the baseline, at most
};
constexpr Case kCases[] = {{"automated", 32, true, 1.05},  {"automated", 128, true, 1.05}, {"settled", 32, false, 1.01},
                           {"settled", 128, false, 1.01}, {"settled", 512, false, 1.01}};
// LF Gain, HMF Gain, LMF Freq and HF Gain by host index.
constexpr int kAutomated[] = {1, 8, 5, 12};

struct Subject {
    std::string label, path, error;
    std::unique_ptr<ZT::TOOLS::PluginHost> host;
    AEffect* fx = nullptr;
    std::vector<std::vector<double>> nsPerFrame = std::vector<std::vector<double>>(std::size(kCases));
};

std::vector<float> g_in[2], g_out[2];

void prepare(Subject& s) {
    ZT::TOOLS::PluginHost::Options o;
    o.sampleRate = kRate;
    o.blockSize = 512;
    s.host = std::make_unique<ZT::TOOLS::PluginHost>(o);
    if (!s.host->load(s.path, s.error)) return;
    s.fx = s.host->createInstance();
    if (!s.fx) {
        s.error = "no instance";
        return;
    }
    s.fx->dispatcher(s.fx, effMainsChanged, 0, 1, nullptr, 0.0f);
    // A setting with every band at work: filters in, gains off 0 dB.
    const float setting[16] = {0.3f, 0.6f, 0.4f, 0.0f, 0.4f, 0.5f, 0.6f, 0.0f, 0.7f, 0.5f, 0.4f, 0.0f, 0.6f, 0.6f, 0.0f, 0.6f};
    for (int i = 0; i < 16; ++i) s.fx->setParameter(s.fx, i, setting[i]);
}

// One repetition of a case; returns thread CPU ns per frame.
double runCase(Subject& s, const Case& c, long& position) {
    s.host->makeCurrent();
    const auto start = ThreadCpuClock::now();
    for (int done = 0; done < kRepFrames; done += c.block) {
        if (c.automated) {
            const double t = std::fmod(static_cast<double>(position) / kRate * 0.7, 1.0);
            const float tri = static_cast<float>(t < 0.5 ? 2.0 * t : 2.0 - 2.0 * t);
            for (int i = 0; i < 4; ++i) s.fx->setParameter(s.fx, kAutomated[i], 0.3f + 0.4f * (i % 2 ? 1.0f - tri : tri));
        }
        float* in[2] = {g_in[0].data() + done, g_in[1].data() + done};
        float* out[2] = {g_out[0].data() + done, g_out[1].data() + done};
        s.fx->processReplacing(s.fx, in, out, c.block);
        position += c.block;
    }
    benchmark::DoNotOptimize(g_out[0].data());
    return static_cast<double>((ThreadCpuClock::now() - start).count()) / kRepFrames;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/zt-bench-eq-automation-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string home = dir;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c) {
        g_in[c].resize(kRepFrames);
        g_out[c].resize(kRepFrames);
        for (float& x : g_in[c]) x = u(rng);
    }
    std::vector<std::unique_ptr<Subject>> subjects;
    subjects.push_back(std::make_unique<Subject>());
    subjects.back()->label = "ours";
    subjects.back()->path = std::string(ZT_BUNDLE_DIR) + "/MirelEQ.vst";
    if (const char* b = std::getenv("ZT_BASELINE_BUNDLE")) {
        subjects.push_back(std::make_unique<Subject>());
        subjects.back()->label = "baseline";
        subjects.back()->path = b;
    }
    for (auto& s : subjects) {
        prepare(*s);
        if (!s->error.empty()) {
            std::fprintf(stderr, "%s (%s): %s\n", s->label.c_str(), s->path.c_str(), s->error.c_str());
            return 1;
        }
    }
    long position = 0;
    for (int round = 0; round < kWarmRounds + kRounds; ++round)
        for (std::size_t c = 0; c < std::size(kCases); ++c)
            for (std::size_t k = 0; k < subjects.size(); ++k) {
                // The subjects take turns at going first.
                Subject& s = *subjects[(k + static_cast<std::size_t>(round)) % subjects.size()];
                long at = position;
                const double ns = runCase(s, kCases[c], at);
                if (round >= kWarmRounds) s.nsPerFrame[c].push_back(ns);
                if (k + 1 == subjects.size()) position = at;
            }
    for (auto& s : subjects)
        for (std::size_t c = 0; c < std::size(kCases); ++c) {
            const double ns = median(s->nsPerFrame[c]);
            benchmark::RegisterBenchmark(
                (s->label + "/" + kCases[c].name + "/" + std::to_string(kCases[c].block)).c_str(),
                [ns](benchmark::State& st) {
                    for (auto _ : st) st.SetIterationTime(ns * 1e-9);
                })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kNanosecond);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nns per stereo frame at 48 kHz (thread CPU, median of %d rounds of %d frames, in turn):\n", kRounds,
                kRepFrames);
    for (std::size_t c = 0; c < std::size(kCases); ++c) {
        const double ours = median(subjects[0]->nsPerFrame[c]);
        std::printf("  %-9s %4d frames: %7.2f", kCases[c].name, kCases[c].block, ours);
        if (subjects.size() > 1) {
            const double base = median(subjects[1]->nsPerFrame[c]);
            int met = 0;
            for (std::size_t i = 0; i < subjects[0]->nsPerFrame[c].size(); ++i)
                met += subjects[0]->nsPerFrame[c][i] <= kCases[c].target * subjects[1]->nsPerFrame[c][i];
            std::printf("  baseline %7.2f  ratio %.3f (target %.2f: %s, within it in %d of %zu rounds)", base, ours / base,
                        kCases[c].target, ours / base <= kCases[c].target ? "met" : "NOT met", met,
                        subjects[0]->nsPerFrame[c].size());
        }
        std::printf("\n");
    }
    for (auto& s : subjects)
        if (s->fx) s->host->closeInstance(s->fx);
    subjects.clear();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
