#pragma once
// Timing of a reference operation, so that benchmarks can report figures that compare across
// machines (their time as a multiple of the reference's).
#include <benchmark/benchmark.h>

#include <chrono>

// Seconds per call of f, over enough calls (at least 50 ms) to be stable on a noisy machine.
template <class F>
double secondsPerCall(F&& f)
{
    using Clock = std::chrono::steady_clock;
    int calls = 0;
    const auto start = Clock::now();
    auto now = start;
    do {
        for (int i = 0; i < 64; ++i)
            benchmark::DoNotOptimize(f());
        calls += 64;
        now = Clock::now();
    } while (now - start < std::chrono::milliseconds(50));
    return std::chrono::duration<double>(now - start).count() / calls;
}

// Times each iteration of loop() by hand, after an untimed setup(), and gives the time to the
// benchmark (register with UseManualTime); returns the mean seconds per iteration.
template <class Loop, class Setup>
double timeIterations(benchmark::State& state, Loop&& loop, Setup&& setup)
{
    using Clock = std::chrono::steady_clock;
    double total = 0;
    for (auto _ : state) {
        setup();
        const auto start = Clock::now();
        loop();
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    return total / double(state.iterations());
}
