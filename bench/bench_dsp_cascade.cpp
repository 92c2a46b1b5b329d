// The equaliser's section cascade on every instruction-set path this processor runs, each path's
// own code timed against the others on the same sections and the same noise, beside what apply()
// runs (the path it picks for that count of sections and length of call) and a plain direct-form
// cascade in double (each channel through one section after the other). All of them run in turn
// inside each iteration, starting with a different one each time, so that a busy machine charges
// them alike; each figure is the median per-block thread CPU time per stereo frame, over enough
// blocks per reading that the clock's own cost does not count. The summary names the path apply()
// picks at each count and length and says whether another path no wider than the library's choice
// was faster than it, reading by reading (the two ran next to each other): by more than the noise
// of such figures (5 %) in the median of the ratios, and at all in three readings of four. ZT_CASCADE_PATH set narrower changes which
// path is picked, not which are timed.
#include "BiquadCascade_DSP.h"

#include <benchmark/benchmark.h>

#include "ThreadCpuClock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using ZT::DSP::CSL::Biquad;
using ZT::DSP::CSL::BiquadCascade;

namespace {

using Path = BiquadCascade::Path;

struct Figures {
    std::map<Path, double> ns; // per stereo frame, each path's own code
    // apply()'s time to the path's, reading by reading: the median and the lower quartile.
    std::map<Path, std::pair<double, double>> applyTo;
    Path picked;
    double apply = 0; // apply(), on the picked path
    double reference = 0;
};

std::map<std::pair<int, int>, Figures>& figures() {
    static std::map<std::pair<int, int>, Figures> f;
    return f;
}

std::vector<Biquad> sections(int count, double rate) {
    std::vector<Biquad> v(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        v[size_t(k)].sampleRate = rate;
        v[size_t(k)].setPEQ(80.0 * (k + 1) + 30.0 * k * k, k % 2 ? 6.0 : -4.5, 0.7 + 0.2 * k);
    }
    return v;
}

void direct(std::vector<Biquad>& s, float* buf, unsigned int n) {
    for (Biquad& q : s)
        for (unsigned int i = 0; i < n; ++i) buf[i] = static_cast<float>(q.tick(buf[i]));
}

double median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_Cascade(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto block = unsigned(state.range(1));
    std::vector<Path> paths;
    for (Path p : BiquadCascade::kPaths)
        if (BiquadCascade::runs(p)) paths.push_back(p);

    struct Lane {
        std::vector<Biquad> l, r;
        std::vector<Biquad*> pl, pr;
        std::vector<double> t;
    };
    // Each path's own code, then apply(), then the direct cascade.
    const size_t kApply = paths.size(), kDirect = paths.size() + 1;
    std::vector<Lane> lanes(paths.size() + 2);
    for (Lane& ln : lanes) {
        ln.l = sections(count, 48000), ln.r = sections(count, 48000);
        for (int k = 0; k < count; ++k) ln.pl.push_back(&ln.l[size_t(k)]), ln.pr.push_back(&ln.r[size_t(k)]);
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    const unsigned int reps = std::max(1u, 2048u / block);
    std::vector<float> inL(block), inR(block), L(block), R(block);
    for (auto _ : state) {
        for (unsigned int i = 0; i < block; ++i) inL[i] = d(rng), inR[i] = d(rng);
        const size_t start = lanes[0].t.size() % lanes.size();
        for (size_t turn = 0; turn < lanes.size(); ++turn) {
            const size_t p = (start + turn) % lanes.size();
            Lane& ln = lanes[p];
            const auto t0 = ThreadCpuClock::now();
            for (unsigned int r = 0; r < reps; ++r) {
                if (p < kApply) {
                    BiquadCascade::applyOn(paths[p], inL.data(), inR.data(), L.data(), R.data(), ln.pl.data(),
                                           ln.pr.data(), count, block);
                } else if (p == kApply) {
                    BiquadCascade::apply(inL.data(), inR.data(), L.data(), R.data(), ln.pl.data(), ln.pr.data(),
                                         count, block);
                } else {
                    L = inL, R = inR;
                    direct(ln.l, L.data(), block);
                    direct(ln.r, R.data(), block);
                }
                benchmark::DoNotOptimize(L.data());
                benchmark::DoNotOptimize(R.data());
                benchmark::ClobberMemory();
            }
            const auto t1 = ThreadCpuClock::now();
            ln.t.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / (block * reps));
        }
    }
    Figures& f = figures()[{count, int(block)}];
    f.reference = median(lanes[kDirect].t);
    f.picked = BiquadCascade::pathFor(count, block);
    f.apply = median(lanes[kApply].t);
    state.counters["direct_ns_per_stereo_frame"] = f.reference;
    state.counters["picked_ns_per_stereo_frame"] = f.apply;
    for (size_t p = 0; p < paths.size(); ++p) {
        const double ns = median(lanes[p].t);
        f.ns[paths[p]] = ns;
        std::vector<double> ratio;
        for (size_t i = 0; i < lanes[p].t.size(); ++i) ratio.push_back(lanes[kApply].t[i] / lanes[p].t[i]);
        std::sort(ratio.begin(), ratio.end());
        f.applyTo[paths[p]] = {ratio[ratio.size() / 2], ratio[ratio.size() / 4]};
        state.counters[std::string(BiquadCascade::nameOf(paths[p])) + "_ns_per_stereo_frame"] = ns;
        state.counters[std::string(BiquadCascade::nameOf(paths[p])) + "_ratio_to_direct"] =
            f.reference > 0 ? ns / f.reference : 0;
    }
}

// The equaliser's chains run four to eleven sections (seven by default), in calls of at most 128
// frames (the control block) and as short as a host splits them at automation points; twelve is
// the cascade's most. Every count, since the paths pad differently (to even counts, to multiples
// of four); calls of one to three frames (all edges), seven, 32 and longer ones as well.
BENCHMARK(BM_Cascade)
    ->ArgNames({"sections", "block"})
    ->ArgsProduct({{4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 7, 32, 128, 512}});

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Path chosen = BiquadCascade::path();
    std::printf("\nThe library's widest path is %s; apply() picks per count and length of call. ns per stereo frame "
                "(ratio to the direct cascade):\n",
                BiquadCascade::nameOf(chosen));
    bool slower = false;
    for (auto& [key, f] : figures()) {
        std::printf("  %2d sections, %3d frames:", key.first, key.second);
        for (auto& [p, ns] : f.ns) std::printf("  %s %.2f (%.2fx)", BiquadCascade::nameOf(p), ns, ns / f.reference);
        std::printf("  direct %.2f;  picked %s: %.2f\n", f.reference, BiquadCascade::nameOf(f.picked), f.apply);
        // Against the picked path's own code apply() runs the same code twice: not judged.
        for (auto& [p, ns] : f.ns)
            if (p != f.picked && p <= chosen && f.applyTo[p].first > 1.05 && f.applyTo[p].second > 1.0) {
                std::printf("    the picked path is more than 5 %% slower than %s here (%.2fx)\n",
                            BiquadCascade::nameOf(p), f.applyTo[p].first);
                slower = true;
            }
    }
    std::printf("%s\n", slower ? "Another path was faster than the pick somewhere."
                               : "No path was faster than the pick anywhere.");
    return 0;
}
