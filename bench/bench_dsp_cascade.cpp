// The equaliser's section cascade on every instruction-set path this processor runs, each path's
// own code timed against the others on the same sections and the same noise, beside what apply()
// runs (the path it picks for that count of sections and length of call), the picked path's own
// code a second time (an A/A reading: the same code against itself, the noise of the figures) and
// a plain direct-form cascade in double (each channel through one section after the other). All
// of them run in turn inside each iteration, starting with a different one each time, so that a
// busy machine charges them alike; each figure is the median per-block thread CPU time per stereo
// frame, over enough blocks per reading that the clock's own cost does not count.
//
// The summary names the path apply() picks at each count and length and says, reading by reading
// (the two ran next to each other), whether another path no wider than the library's choice was
// faster than it: by more than 5 % in the median of the ratios, and at all in three readings of
// four. It also says where apply() cost more than its path's own code (the dispatch) beyond the
// A/A reading's noise: its median ratio 5 % above the A/A median and its lower quartile above the
// A/A upper quartile. ZT_CASCADE_PATH set narrower changes which path is picked, not which are
// timed.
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
    // The picked path's code against itself, reading by reading: the median and the quartiles.
    double aaMedian = 1, aaLower = 1, aaUpper = 1;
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
    // Each path's own code, then apply(), then the picked path's own code again, then the direct
    // cascade.
    const Path picked = BiquadCascade::pathFor(count, block);
    const size_t kApply = paths.size(), kTwin = paths.size() + 1, kDirect = paths.size() + 2;
    std::vector<Lane> lanes(paths.size() + 3);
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
                } else if (p == kTwin) {
                    BiquadCascade::applyOn(picked, inL.data(), inR.data(), L.data(), R.data(), ln.pl.data(),
                                           ln.pr.data(), count, block);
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
    f.picked = picked;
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
        if (paths[p] == picked) {
            std::vector<double> aa;
            for (size_t i = 0; i < lanes[p].t.size(); ++i) aa.push_back(lanes[kTwin].t[i] / lanes[p].t[i]);
            std::sort(aa.begin(), aa.end());
            f.aaMedian = aa[aa.size() / 2], f.aaLower = aa[aa.size() / 4], f.aaUpper = aa[aa.size() * 3 / 4];
            state.counters["aa_ratio"] = f.aaMedian;
        }
    }
}

// The equaliser's chains run four to eleven sections (seven by default), in calls of at most 128
// frames (the control block) and as short as a host splits them at automation points; twelve is
// the cascade's most. Every count, since the paths pad differently (to even counts, to multiples
// of four); calls of one to three frames (all edges), five and seven (edges after a vector), 16,
// 32 and 64 (whole vectors), 33 and 65 (one frame past them), and longer ones as well.
BENCHMARK(BM_Cascade)
    ->ArgNames({"sections", "block"})
    ->ArgsProduct({{4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 5, 7, 16, 32, 33, 64, 65, 128, 512}});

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
    bool slower = false, dispatch = false;
    for (auto& [key, f] : figures()) {
        std::printf("  %2d sections, %3d frames:", key.first, key.second);
        for (auto& [p, ns] : f.ns) std::printf("  %s %.2f (%.2fx)", BiquadCascade::nameOf(p), ns, ns / f.reference);
        std::printf("  direct %.2f;  picked %s: %.2f;  A/A %.2fx\n", f.reference, BiquadCascade::nameOf(f.picked),
                    f.apply, f.aaMedian);
        // Against its own path's code apply() differs by the dispatch only: judged against the noise.
        const auto own = f.applyTo[f.picked];
        if (own.first > 1.05 * f.aaMedian && own.second > f.aaUpper) {
            std::printf("    apply() costs more than its path's own code here (%.2fx, A/A %.2f-%.2fx)\n", own.first,
                        f.aaLower, f.aaUpper);
            dispatch = true;
        }
        for (auto& [p, ns] : f.ns)
            if (p != f.picked && p <= chosen && f.applyTo[p].first > 1.05 && f.applyTo[p].second > 1.0) {
                std::printf("    the picked path is more than 5 %% slower than %s here (%.2fx)\n",
                            BiquadCascade::nameOf(p), f.applyTo[p].first);
                slower = true;
            }
    }
    std::printf("%s\n", slower ? "Another path was faster than the pick somewhere."
                               : "No path was faster than the pick anywhere.");
    std::printf("%s\n", dispatch ? "apply() cost more than its path's own code beyond the noise somewhere."
                                 : "apply() cost what its path's own code did, within the noise, everywhere.");
    return 0;
}
