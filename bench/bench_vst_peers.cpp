// Our two VST 2 bundles beside the third-party compressors and equalisers Debian ships
// (zam-plugins, lsp-plugins-vst), each loaded through its real VST 2 entry point by the
// repository's own host and run at 48 kHz in 512-frame blocks on the same stereo program
// material (the equalisers also in 128-frame blocks). All subjects are loaded first and then run
// in turn, a short repetition of each (the same number of frames at every block size) per round,
// so that a machine whose load changes charges them alike; each figure is thread CPU time per
// stereo frame, the median of a subject's repetitions. A mono plug-in runs one instance per
// channel. Ours also report the ratio to the fastest peer of the same kind and block size, and a
// summary table follows the benchmark output. The Mirel Dynamics core runs beside them without a
// bundle. The summary also sets two of ours against their speed targets (medians from the same
// rounds) and lists the settings every subject ran with.
// A plug-in that is not installed is skipped with a message, never a failure.
#include "BiquadCascade_DSP.h"
#include "E_Dynamics_DSP.h"
#include "FloatEnv_GP.h"
#include "PluginHost_TOOLS.h"
#include "ProgramMaterial.h"
#include "WavHost_TOOLS.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using ZT::TOOLS::PluginHost;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;
// Frames of one repetition (16 blocks of 512, 64 of 128); rounds before the timed ones; timed
// rounds, each one repetition of every subject.
constexpr int kRepFrames = 16 * kBlock;
constexpr int kWarmRounds = 4;
constexpr int kRounds = 201;
constexpr int kMaxPins = 8;

enum class Kind { eCompressor, eEqualiser };

// A parameter set by name (third-party plug-ins: the name their host list shows) or by index,
// to a normalised value, or (text given) to the first value in 1/256 steps whose display text
// starts with it, so that a choice is picked by what the plug-in calls it.
struct Setting {
    const char* name; // null: by index
    int index;
    float value;
    const char* text = nullptr;
};

struct Subject {
    const char* label;
    Kind kind;
    bool ours;
    std::string path;
    std::vector<Setting> settings;
    // One of ours with a speed target: at most `target` times the subject labelled `against`.
    const char* against = nullptr;
    double target = 0.0;
    int block = kBlock;
};

struct Result {
    std::string label;
    Kind kind;
    bool ours;
    double nsPerFrame;
    std::string settings; // what the parameters set read as, from the plug-in's display texts
    int block = kBlock;
};

std::vector<Result>& results() {
    static std::vector<Result> r;
    return r;
}

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// One block of the program material at a time.
struct Program : ProgramMaterial {
    explicit Program(int frames = kBlock) : ProgramMaterial(kRate), frames(frames) {}
    void next(float* const* in, int pins) { ProgramMaterial::next(in, pins, frames); }
    int frames;
};

std::string displayOf(AEffect* e, int index) {
    char text[64] = {};
    e->dispatcher(e, effGetParamDisplay, index, 0, text, 0.f);
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// Sets the subject's parameters; `note` gets each one as "name=display".
bool applySettings(AEffect* e, const std::vector<Setting>& settings, std::string& error, std::string* note) {
    for (const Setting& s : settings) {
        int index = s.index;
        if (s.name) {
            index = -1;
            for (int i = 0; i < e->numParams && index < 0; ++i) {
                char name[64] = {};
                e->dispatcher(e, effGetParamName, i, 0, name, 0.f);
                if (std::strcmp(name, s.name) == 0) index = i;
            }
            if (index < 0) {
                error = std::string("no parameter named ") + s.name;
                return false;
            }
        }
        if (index < 0 || index >= e->numParams) {
            error = "parameter index out of range";
            return false;
        }
        if (s.text) {
            bool found = false;
            for (int k = 0; k <= 256 && !found; ++k) {
                e->setParameter(e, index, float(k) / 256.0f);
                found = displayOf(e, index).rfind(s.text, 0) == 0;
            }
            if (!found) {
                error = std::string("no value of ") + (s.name ? s.name : "a parameter") + " reads " + s.text;
                return false;
            }
        } else {
            e->setParameter(e, index, s.value);
        }
        if (note) {
            char name[64] = {};
            e->dispatcher(e, effGetParamName, index, 0, name, 0.f);
            *note += std::string(note->empty() ? "" : ", ") + name + "=" + displayOf(e, index);
        }
    }
    return true;
}

// A subject loaded and set up, ready to run its blocks; its instances are closed with it.
struct Runner {
    const Subject* subject = nullptr;
    std::string error; // not loaded: why
    std::unique_ptr<PluginHost> host;
    std::vector<AEffect*> fx, legacy;
    std::vector<float> store;
    float* ins[kMaxPins] = {};
    float* outs[kMaxPins] = {};
    std::unique_ptr<Program> program;
    std::function<void()> block;
    bool resetFloatEnv = false; // the core: the set-up the bundles make for themselves
    std::string settings;
    std::vector<double> nsPerFrame; // one per timed repetition

    Runner() = default;
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;
    ~Runner() {
        // Its plug-ins' closing calls go to their own host.
        if (host) host->makeCurrent();
        for (AEffect* e : fx) e->dispatcher(e, effStopProcess, 0, 0, nullptr, 0.f);
        for (AEffect* e : legacy) {
            e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.f);
            ZT::TOOLS::closeEffect(e);
        }
    }

    // One repetition: kRepFrames frames in blocks, on the thread's clock.
    double repetition() {
        if (host) host->makeCurrent();
        ZT::GP::FloatEnvSaver saver;
        if (resetFloatEnv) ZT::GP::FloatEnvReset();
        const int frames = subject->block;
        const double t0 = threadSeconds();
        for (int b = 0; b < kRepFrames / frames; ++b) block();
        return (threadSeconds() - t0) * 1e9 / kRepFrames;
    }
};

// Loads the subject, makes as many instances as a stereo signal needs, and sets them up.
void prepare(Runner& run, const Subject& subject) {
    run.subject = &subject;
    const int frames = subject.block;
    PluginHost::Options options;
    options.sampleRate = kRate;
    options.blockSize = frames;
    run.host = std::make_unique<PluginHost>(options);
    PluginHost& host = *run.host;
    if (!host.load(subject.path, run.error)) {
        run.error = "not loaded: " + run.error;
        return;
    }
    // Through VSTPluginMain, or the older entry named main (which some Linux builds export
    // alone); instances from the older entry are closed by the runner, the others by the host.
    auto create = [&]() {
        AEffect* e = host.createInstance();
        if (!e && (e = ZT::TOOLS::createInstanceFromLegacyEntry(host, kRate, frames))) run.legacy.push_back(e);
        return e;
    };
    AEffect* first = create();
    if (!first || !(first->flags & effFlagsCanReplacing) || first->numOutputs < 1 || first->numInputs < 1 ||
        first->numInputs > kMaxPins || first->numOutputs > kMaxPins) {
        run.error = "no usable VST 2 effect";
        return;
    }
    std::vector<AEffect*> fx{first};
    // A mono plug-in runs once per channel.
    if (first->numInputs == 1 || first->numOutputs == 1) fx.push_back(create());
    for (AEffect* e : fx) {
        if (!e || !applySettings(e, subject.settings, run.error, e == first ? &run.settings : nullptr)) {
            if (run.error.empty()) run.error = "second instance failed";
            return;
        }
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
        e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.f);
        run.fx.push_back(e);
    }
    if (run.settings.empty()) run.settings = "defaults";

    run.store.resize(size_t(kMaxPins) * 2 * frames);
    for (int p = 0; p < kMaxPins; ++p) {
        run.ins[p] = run.store.data() + size_t(p) * frames;
        run.outs[p] = run.store.data() + size_t(kMaxPins + p) * frames;
    }
    run.program = std::make_unique<Program>(frames);
    const bool mono = fx.size() == 2;
    run.block = [&run, first, mono, frames]() {
        if (mono) {
            run.program->next(run.ins, 2);
            for (int c = 0; c < 2; ++c) run.fx[size_t(c)]->processReplacing(run.fx[size_t(c)], run.ins + c, run.outs + c, frames);
        } else {
            run.program->next(run.ins, first->numInputs);
            first->processReplacing(first, run.ins, run.outs, frames);
        }
        benchmark::DoNotOptimize(run.outs[0][frames - 1]);
    };
}

// The Mirel Dynamics core (its bundle is an Audio Unit, which this host does not load) at the
// product's defaults, run like the plug-ins: same material, blocks, clock and rounds, with the
// audio thread's floating-point set-up that the bundles make for themselves.
void prepareDynamicsCore(Runner& run, const Subject& subject) {
    run.subject = &subject;
    auto core = std::make_shared<ZT::DSP::CSL::E_Dynamics>();
    // Ratio, Knee, Threshold, Rel. mode, Atk mode, Release, Range, Threshold G/E, Mode, Atk G/E,
    // Release G/E, Link, SC mode, Output, Dry, meters, Boost.
    const float v[18] = {0.774f, 0, 0.33333334f, 0, 0, 0, 0, 0.75f, 0, 0, 0.5f, 1, 0, 0.80442f, 0.80442f, 0, 0, 0};
    for (unsigned int i = 0; i < 18; ++i) core->setParameter(i, v[i]);
    core->onInit();
    core->onSetSampleRate(kRate, kBlock);
    run.settings = "defaults";
    run.store.resize(size_t(6) * kBlock);
    for (int p = 0; p < 4; ++p) run.ins[p] = run.store.data() + size_t(p) * kBlock;
    for (int p = 0; p < 2; ++p) run.outs[p] = run.store.data() + size_t(4 + p) * kBlock;
    run.program = std::make_unique<Program>();
    run.resetFloatEnv = true;
    run.block = [&run, core]() {
        run.program->next(run.ins, 4);
        core->processAudio(run.ins, run.outs, kBlock, nullptr, 0);
        benchmark::DoNotOptimize(run.outs[0][kBlock - 1]);
    };
}

// Runs every loaded subject in turn, round after round.
void measure(std::vector<std::unique_ptr<Runner>>& runners) {
    for (int round = 0; round < kWarmRounds + kRounds; ++round)
        for (auto& run : runners) {
            if (!run->error.empty()) continue;
            const double ns = run->repetition();
            if (round >= kWarmRounds) run->nsPerFrame.push_back(ns);
        }
    for (auto& run : runners)
        if (run->error.empty())
            results().push_back({run->subject->label, run->subject->kind, run->subject->ours, median(run->nsPerFrame),
                                 run->settings, run->subject->block});
}

const Result* find(const std::string& label) {
    for (const Result& r : results())
        if (r.label == label) return &r;
    return nullptr;
}

// The fastest peer of the result's kind and block size, or null.
const Result* fastestPeer(const Result& result) {
    const Result* fastest = nullptr;
    for (const Result& p : results())
        if (!p.ours && p.kind == result.kind && p.block == result.block &&
            (!fastest || p.nsPerFrame < fastest->nsPerFrame))
            fastest = &p;
    return fastest;
}

// Reports a subject's figure as the benchmark's time (the median repetition).
void report(benchmark::State& state, const Runner& run) {
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    const Result* result = find(run.subject->label);
    for (auto _ : state) state.SetIterationTime(result->nsPerFrame * 1e-9 * kRepFrames);
    state.counters["ns_per_stereo_frame"] = result->nsPerFrame;
    if (result->ours)
        if (const Result* peer = fastestPeer(*result))
            state.counters["ratio_to_fastest_peer"] = result->nsPerFrame / peer->nsPerFrame;
}

std::vector<Subject> subjects() {
    const std::string bundles = ZT_BUNDLE_DIR;
    const std::string vst = "/usr/lib/vst/";
    // Host indices of Mirel EQ: 0 HPF Freq, 1/2 LF Gain/Freq, 4/5/6 LMF Gain/Freq/Q,
    // 8/9/10 HMF Gain/Freq/Q, 12/13 HF Gain/Freq, 15 LPF Freq (0 switches a pass filter off).
    // 3/14 LF/HF Mode and 7 EQ Mode, set to their costlier values (shelves, bank G) so the note shows them.
    const std::vector<Setting> eqAllOn = {{nullptr, 0, 0.3f},  {nullptr, 1, 0.7f},  {nullptr, 4, 0.3f},
                                          {nullptr, 8, 0.65f}, {nullptr, 12, 0.6f}, {nullptr, 15, 0.4f},
                                          {nullptr, 3, 0.0f},  {nullptr, 14, 0.0f}, {nullptr, 7, 0.0f}};
    // Peers: ZamCompX2 also with a -20 dB threshold like ours (its default of 0 dB hardly
    // compresses this material);
    // every band of ZamEQ2 at +6 dB; six bell filters of the LSP equaliser (type 0.2) at +14 dB;
    // and the LSP equaliser with six filters of the kinds ours has: a high-pass at 80 Hz, four
    // bells (250 Hz, 1 kHz, 3 kHz, 8 kHz, +/-6 dB) and a low-pass at 16 kHz. Its frequency knobs
    // run 10 Hz .. 24 kHz on a log scale.
    std::vector<Setting> lspBells;
    static const char* const kTypes[] = {"ft_0", "ft_1", "ft_2", "ft_3", "ft_4", "ft_5"};
    static const char* const kGains[] = {"g_0", "g_1", "g_2", "g_3", "g_4", "g_5"};
    static const char* const kFreqs[] = {"f_0", "f_1", "f_2", "f_3", "f_4", "f_5"};
    for (int k = 0; k < 6; ++k) lspBells.push_back({kTypes[k], 0, 0.2f}), lspBells.push_back({kGains[k], 0, 0.7f});
    std::vector<Setting> lspSix;
    const double hz[6] = {80, 250, 1000, 3000, 8000, 16000};
    const float gain[6] = {0.5f, 0.6f, 0.4f, 0.6f, 0.4f, 0.5f};
    for (int k = 0; k < 6; ++k) {
        lspSix.push_back({kTypes[k], 0, 0.f, k == 0 ? "Hi-pass" : k == 5 ? "Lo-pass" : "Bell"});
        lspSix.push_back({kFreqs[k], 0, float(std::log(hz[k] / 10.0) / std::log(2400.0))});
        lspSix.push_back({kGains[k], 0, gain[k]});
    }
    const char* const kLspSix = "LSP para-equalizer-x16-stereo (lsp-plugins-vst, six filters)";
    const char* const kLspSix128 = "LSP para-equalizer-x16-stereo (lsp-plugins-vst, six filters, 128-frame blocks)";
    const char* const kZamDefaults = "ZamCompX2 (zam-plugins, defaults)";
    return {
        // Peers first, so that ours find them measured.
        {kZamDefaults, Kind::eCompressor, false, vst + "ZamCompX2-vst.so", {}},
        {"ZamCompX2 (zam-plugins, threshold -20 dB)", Kind::eCompressor, false, vst + "ZamCompX2-vst.so",
         {{"Threshold", 0, 0.75f}}},
        {"LSP sc-compressor-stereo (lsp-plugins-vst)", Kind::eCompressor, false,
         vst + "lsp-plugins/sc-compressor-stereo.so", {}},
        {"ZamEQ2 (zam-plugins, mono, per channel)", Kind::eEqualiser, false, vst + "ZamEQ2-vst.so",
         {{"Boost/Cut 1", 0, 0.8f}, {"Boost/Cut 2", 0, 0.8f}, {"Boost/Cut L", 0, 0.8f}, {"Boost/Cut H", 0, 0.8f}}},
        {"LSP para-equalizer-x16-stereo (lsp-plugins-vst, six bells)", Kind::eEqualiser, false,
         vst + "lsp-plugins/para-equalizer-x16-stereo.so", lspBells},
        {kLspSix, Kind::eEqualiser, false, vst + "lsp-plugins/para-equalizer-x16-stereo.so", lspSix},
        {"Mirel Bus Comp (defaults)", Kind::eCompressor, true, bundles + "/MirelBusComp.vst", {}, kZamDefaults, 0.6},
        // Host index 8: SC Mode.
        {"Mirel Bus Comp (sidechain on)", Kind::eCompressor, true, bundles + "/MirelBusComp.vst", {{nullptr, 8, 1.0f}}},
        // Its heaviest setting: both pass filters and all four bands in, both shelving modes,
        // bank G (the defaults of the modes and the bank). At most half the peer's six filters
        // on the cascade's AVX-512 path; on the AVX2 path (ZT_CASCADE_PATH narrows it) 512-frame
        // blocks read 0.47x run one subject after another and 0.52-0.56x run in turn with the
        // peer (the bundle from before the per-call pick reads the same). The SSE2 baseline,
        // for processors without AVX2, is not held to it.
        {"Mirel EQ (all bands on)", Kind::eEqualiser, true, bundles + "/MirelEQ.vst", eqAllOn, kLspSix, 0.5},
        {kLspSix128, Kind::eEqualiser, false, vst + "lsp-plugins/para-equalizer-x16-stereo.so", lspSix, nullptr, 0.0,
         128},
        {"Mirel EQ (all bands on, 128-frame blocks)", Kind::eEqualiser, true, bundles + "/MirelEQ.vst", eqAllOn,
         kLspSix128, 0.5, 128},
    };
}

} // namespace

int main(int argc, char** argv) {
    // Our bundles keep preferences under the user's folders: keep them in a temporary tree.
    char dir[] = "/tmp/zt-bench-vst-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string home = dir;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    static const std::vector<Subject> all = [] {
        std::vector<Subject> v = subjects();
        v.push_back({"Mirel Dynamics core (defaults)", Kind::eCompressor, true, "", {}}); // no bundle
        return v;
    }();
    std::vector<std::unique_ptr<Runner>> runners;
    for (const Subject& s : all) {
        runners.push_back(std::make_unique<Runner>());
        if (s.path.empty())
            prepareDynamicsCore(*runners.back(), s);
        else
            prepare(*runners.back(), s);
        if (!runners.back()->error.empty()) std::fprintf(stderr, "%s: %s\n", s.label, runners.back()->error.c_str());
    }
    measure(runners);
    for (auto& run : runners) {
        const Runner* r = run.get();
        benchmark::RegisterBenchmark(r->subject->label, [r](benchmark::State& st) { report(st, *r); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nns per stereo frame at 48 kHz, 512-frame blocks unless named (thread CPU, median of %d rounds of\n"
                "%d frames, the subjects in turn); the equaliser's section cascade on its %s path:\n",
                kRounds, kRepFrames, ZT::DSP::CSL::BiquadCascade::nameOf(ZT::DSP::CSL::BiquadCascade::path()));
    for (const Result& r : results()) {
        const Result* fastest = fastestPeer(r);
        if (r.ours && fastest)
            std::printf("  %-62s %8.1f  (%.2fx the fastest peer, %s)\n", r.label.c_str(), r.nsPerFrame,
                        r.nsPerFrame / fastest->nsPerFrame, fastest->label.c_str());
        else
            std::printf("  %-62s %8.1f\n", r.label.c_str(), r.nsPerFrame);
    }
    std::printf("\nTargets (same run):\n");
    for (const Subject& s : all) {
        if (!s.against) continue;
        const Result* ours = find(s.label);
        const Result* peer = find(s.against);
        if (!ours || !peer) {
            std::printf("  %s: not measured (%s or %s missing)\n", s.label, s.label, s.against);
            continue;
        }
        // And round by round: the two ran next to each other in every round.
        const Runner* a = nullptr;
        const Runner* b = nullptr;
        for (auto& run : runners) {
            if (run->subject->label == std::string(s.label)) a = run.get();
            if (run->subject->label == std::string(s.against)) b = run.get();
        }
        int metRounds = 0;
        for (size_t i = 0; i < a->nsPerFrame.size() && i < b->nsPerFrame.size(); ++i)
            metRounds += a->nsPerFrame[i] <= s.target * b->nsPerFrame[i];
        const double ratio = ours->nsPerFrame / peer->nsPerFrame;
        std::printf("  %s at most %.2fx %s: %.2fx, %s (in %d of %zu rounds)\n", s.label, s.target, s.against, ratio,
                    ratio <= s.target ? "met" : "NOT met", metRounds, a->nsPerFrame.size());
    }
    std::printf("\nSettings each ran with (display texts of the parameters set):\n");
    for (const Result& r : results()) std::printf("  %s: %s\n", r.label.c_str(), r.settings.c_str());
    runners.clear();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
