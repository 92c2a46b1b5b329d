// Region union and subtraction of two regions of 100 rectangles each, against copying one of
// them (the plain reference: one node write per rectangle).
#include <benchmark/benchmark.h>

#include <random>

#include "Region_GP.h"

using ZT::GP::Rect;
using ZT::GP::Region;

namespace {

struct HeapUser {
    HeapUser() { Region::init(); }
    ~HeapUser() { Region::deInit(); }
};

// A staggered grid of 100 small rectangles: 10 bands of 10, shifted per seed.
void makeRegion(Region& r, int shift)
{
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const int l = x * 20 + shift, t = y * 20 + shift;
            r.addFast(Rect(l, t, l + 12, t + 12));
        }
}

void BM_RegionCopy(benchmark::State& state)
{
    HeapUser heap;
    Region a, r;
    makeRegion(a, 0);
    for (auto _ : state) {
        a.copyTo(r);
        benchmark::DoNotOptimize(r.getNodeCount());
    }
}

void BM_RegionUnion(benchmark::State& state)
{
    HeapUser heap;
    Region a, b, r;
    makeRegion(a, 0);
    makeRegion(b, 6);
    for (auto _ : state) {
        Region::add(r, a, b);
        benchmark::DoNotOptimize(r.getNodeCount());
    }
}

void BM_RegionSubtract(benchmark::State& state)
{
    HeapUser heap;
    Region a, b, r;
    makeRegion(a, 0);
    makeRegion(b, 6);
    for (auto _ : state) {
        Region::sub(r, a, b);
        benchmark::DoNotOptimize(r.getNodeCount());
    }
}

}  // namespace

BENCHMARK(BM_RegionCopy);
BENCHMARK(BM_RegionUnion);
BENCHMARK(BM_RegionSubtract);
