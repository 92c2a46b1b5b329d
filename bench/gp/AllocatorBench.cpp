// The lock-free fixed-size allocator against new/delete of the same size, single-threaded and
// with several threads taking and returning items at once. The counter x_reference of the
// single-threaded run is its time as a multiple of new/delete's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <mutex>

#include "AtomicRegularAllocator_GP.h"
#include "ReferenceTiming.h"
#include "RegularAllocator_GP.h"

namespace {

constexpr size_t kItem = 64;  // the audio base's event packets
constexpr int kBatch = 64;

ZT::GP::Atomic::RegularAllocator& sharedPool()
{
    static ZT::GP::Atomic::RegularAllocator pool(kItem, 1000, 1000);
    return pool;
}

void newDeleteBatch()
{
    void* items[kBatch];
    for (void*& p : items)
        p = new uint8_t[kItem];
    benchmark::DoNotOptimize(items);
    for (void* p : items)
        delete[] static_cast<uint8_t*>(p);
}

// Seconds per new/delete batch on this thread.
double referenceSeconds()
{
    return secondsPerCall([] {
        newDeleteBatch();
        return 0;
    });
}

void BM_AtomicAllocatorBatch(benchmark::State& state)
{
    auto& pool = sharedPool();
    const double ref = state.threads() == 1 ? referenceSeconds() : 0.0;
    void* items[kBatch];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (void*& p : items)
            p = pool.allocate();
        benchmark::DoNotOptimize(items);
        for (void* p : items)
            pool.deallocate(p);
    }
    if (ref > 0.0) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["x_reference"] = elapsed / static_cast<double>(state.iterations()) / ref;
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AtomicAllocatorBatch)->ThreadRange(1, 4)->UseRealTime();

void BM_NewDeleteBatch(benchmark::State& state)
{
    for (auto _ : state)
        newDeleteBatch();
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_NewDeleteBatch)->ThreadRange(1, 4)->UseRealTime();

// The region library's locked packet allocator, for comparison.
void BM_RegularAllocatorBatch(benchmark::State& state)
{
    ZT::GP::DA::RegularAllocator heap;
    heap.init(32, 40, 8192, 0x666666, 56, 8, 0);
    void* items[kBatch];
    for (auto _ : state) {
        for (void*& p : items) {
            std::lock_guard<std::recursive_mutex> lock(heap.mutex());
            p = heap.allocate(32);
        }
        benchmark::DoNotOptimize(items);
        for (void* p : items) {
            std::lock_guard<std::recursive_mutex> lock(heap.mutex());
            heap.deallocate(p);
        }
    }
    heap.deInit();
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RegularAllocatorBatch);

}  // namespace
