// Picture drawing against the memory primitives of the same bytes: opaque fill and clear
// beside memset, alpha fill and copy and the nine-slice stretch beside memset or memcpy. The
// counter x_reference is the operation's time as a multiple of the reference's in the same
// run; ms is its time per call (the aims: fill and clear 0.5 ms, legacy fill 2 ms, exact copy
// 6 ms, nine-slice 2 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Picture_UIA.h"
#include "gp/ReferenceTiming.h"

using ZT::GP::Rect;
using ZT::UIA::Picture;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

void noise(Picture& p, uint32_t seed, bool opaque)
{
    uint32_t v = seed;
    uint32_t* d = p.getData();
    for (size_t i = 0; i < size_t(p.getWidth()) * size_t(p.getHeight()); ++i) {
        v = v * 1664525u + 1013904223u;
        d[i] = opaque ? (v | 0xFF000000u) : v;
    }
}

// Times only loop(); setup() runs before each call, untimed (register with UseManualTime).
template <class Loop, class Setup>
void runAgainst(benchmark::State& state, double referenceSeconds, size_t bytes, Loop&& loop, Setup&& setup)
{
    const double perCall = timeIterations(state, loop, setup);
    state.counters["x_reference"] = perCall / referenceSeconds;
    state.counters["ms"] = perCall * 1e3;
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

template <class Loop>
void runAgainst(benchmark::State& state, double referenceSeconds, size_t bytes, Loop&& loop)
{
    runAgainst(state, referenceSeconds, bytes, loop, [] {});
}

double memsetSeconds(std::vector<uint8_t>& buf)
{
    return secondsPerCall([&] {
        std::memset(buf.data(), 0x5A, buf.size());
        benchmark::ClobberMemory();
        return buf[0];
    });
}

double memcpySeconds(std::vector<uint8_t>& dst, const std::vector<uint8_t>& src)
{
    return secondsPerCall([&] {
        std::memcpy(dst.data(), src.data(), dst.size());
        benchmark::ClobberMemory();
        return dst[0];
    });
}

void BM_OpaqueFill(benchmark::State& state)
{
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    std::vector<uint8_t> ref(bytes);
    const double refSeconds = memsetSeconds(ref);
    Picture p;
    p.setSize(kWidth, kHeight, false);
    uint32_t colour = 0xFF102030;
    runAgainst(state, refSeconds, bytes, [&] {
        p.fillAreaUC(0, 0, kWidth, kHeight, colour ^= 0x00010101);
        benchmark::DoNotOptimize(p.getData());
    });
}
BENCHMARK(BM_OpaqueFill)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Clear(benchmark::State& state)
{
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    std::vector<uint8_t> ref(bytes);
    const double refSeconds = memsetSeconds(ref);
    Picture p;
    p.setSize(kWidth, kHeight, false);
    uint32_t colour = 0xFF102030;
    runAgainst(state, refSeconds, bytes, [&] {
        p.clear(colour ^= 0x00010101);
        benchmark::DoNotOptimize(p.getData());
    });
}
BENCHMARK(BM_Clear)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LegacyAlphaFill(benchmark::State& state)
{
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    std::vector<uint8_t> ref(bytes);
    const double refSeconds = memsetSeconds(ref);
    Picture p;
    p.setSize(kWidth, kHeight, false);
    noise(p, 1, true);
    p.setUseLegacyAlphaCompositing(true);
    runAgainst(state, refSeconds, bytes, [&] {
        p.fillAreaUC(0, 0, kWidth, kHeight, 0x80C0A080);
        benchmark::DoNotOptimize(p.getData());
    });
}
BENCHMARK(BM_LegacyAlphaFill)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Exact rule over an opaque target (a window picture) and over a translucent one.
void BM_ExactAlphaCopyArea(benchmark::State& state)
{
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    std::vector<uint8_t> refSrc(bytes, 1), refDst(bytes);
    const double refSeconds = memcpySeconds(refDst, refSrc);
    Picture src, dst;
    src.setSize(kWidth, kHeight, false);
    dst.setSize(kWidth, kHeight, false);
    noise(src, 2, false);
    src.setAlphaChannel(true);
    noise(dst, 3, state.range(0) == 0);
    std::vector<uint32_t> original(dst.getData(), dst.getData() + size_t(kWidth) * kHeight);
    runAgainst(
        state, refSeconds, bytes,
        [&] {
            dst.copyAreaUC(0, 0, kWidth, kHeight, src, 0, 0);
            benchmark::DoNotOptimize(dst.getData());
        },
        // Blending onto the result again would drift towards opaque: start from the original.
        [&] { std::memcpy(dst.getData(), original.data(), bytes); });
}
BENCHMARK(BM_ExactAlphaCopyArea)->Arg(0)->Arg(1)->ArgName("translucent_target")->UseManualTime()->Unit(benchmark::kMicrosecond);

// A 64 x 64 frame with 12-pixel borders stretched to 800 x 400: opaque artwork, and artwork
// with alpha under the legacy rule the toolkit uses.
void BM_NineSlice(benchmark::State& state)
{
    const size_t bytes = size_t(800) * 400 * 4;
    std::vector<uint8_t> refSrc(bytes, 1), refDst(bytes);
    const double refSeconds = memcpySeconds(refDst, refSrc);
    Picture src, dst;
    src.setSize(64, 64, false);
    noise(src, 4, state.range(0) == 0);
    src.setAlphaChannel(state.range(0) != 0);
    src.setVertResizable(true);
    src.setHorzResizable(true);
    src.setFixedLeft(12);
    src.setFixedRight(12);
    src.setFixedTop(12);
    src.setFixedBottom(12);
    dst.setSize(800, 400, false);
    dst.setUseLegacyAlphaCompositing(true);
    noise(dst, 5, true);
    runAgainst(state, refSeconds, bytes, [&] {
        dst.putStretched(Rect(0, 0, 800, 400), src);
        benchmark::DoNotOptimize(dst.getData());
    });
}
BENCHMARK(BM_NineSlice)->Arg(0)->Arg(1)->ArgName("alpha")->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
