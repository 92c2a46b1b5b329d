// Usage reporting: queueing with super properties, preparing a batch, the offline cache and the
// audio thread's setter, each beside a plain reference measured in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "EventQueueManager_URET.h"
#include "JsonFile_URET.h"
#include "Json_URET.h"
#include "UsageDataTracking_EFK.h"
#include "WorkerThread_URET.h"

using namespace zt::uret;

namespace {

// 45 super properties of the kinds the library registers.
ValueMap superProperties() {
    // The index modulo five picks the kind, so 45 entries give nine of each: 6 % 5 is 1 and stores
    // the text "text value 6", while 7 % 5 is 2 and stores 3.25 * 7 = 22.75.
    ValueMap m;
    for (int i = 0; i < 45; ++i) {
        const std::string name = "Property " + std::to_string(i);
        switch (i % 5) {
        case 0: m[name] = (long long)i * 1000; break;
        case 1: m[name] = std::string("text value ") + std::to_string(i); break;
        case 2: m[name] = 3.25 * i; break;
        case 3: m[name] = (unsigned long long)i; break;
        default: m[name] = ValueArray{std::string("a"), std::string("b")}; break;
        }
    }
    return m;
}

// The plain event that the queue benchmarks enqueue; its name and its one property reappear in
// BM_Reference_BuildSameJson, so a change here must be made there too.
Event makeEvent() {
    Event e(makeRootValue("Application start"), true);
    e["Abnormal termination"] = 0ll;
    return e;
}

// One queue for all benchmark threads. The initialiser of a function-local static runs once even
// when several threads arrive together, so the properties are in place before any thread gets the
// reference. The object is never deleted, so no destructor runs at exit.
EventQueueManager& sharedQueue() {
    static EventQueueManager* q = [] {
        auto* m = new EventQueueManager;
        for (const auto& [k, v] : superProperties()) m->addSuperProperty(k, v);
        return m;
    }();
    return *q;
}

void BM_Enqueue45SuperProperties(benchmark::State& state) {
    EventQueueManager& q = sharedQueue();
    const Event e = makeEvent();
    // Counted per thread: after every 1024 enqueues of its own a thread drains the queue,
    // including what the others added, with the clock stopped. The limit 1 << 20 (1,048,576) is
    // far above what gathers between drains, so memory stays bounded however long the run lasts.
    size_t n = 0;
    for (auto _ : state) {
        q.enqueue(e, nullptr, true, {});
        if (++n % 1024 == 0) {
            state.PauseTiming();
            q.pop(1u << 20);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall-clock time is used because a thread blocked on the lock uses no CPU time, and four threads
// are there to show that waiting.
BENCHMARK(BM_Enqueue45SuperProperties)->Threads(1)->Threads(4)->UseRealTime();

// Reference: the same JSON built directly, without the queue, its lock or the merge.
void BM_Reference_BuildSameJson(benchmark::State& state) {
    ValueMap props = superProperties();
    props["Abnormal termination"] = 0ll;
    props["Was cached"] = 0ull;
    ValueMap root{{"event", std::string("Application start")}, {"properties", props}};
    // Built before the loop, so the iterations time only the conversion to JSON, not filling the
    // maps.
    const Value value = root;
    for (auto _ : state) benchmark::DoNotOptimize(toJson(value));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Reference_BuildSameJson);

// A temporary queue merges the super properties into each event, so the callers get finished JSON
// and can enqueue it into queues that have no super properties.
std::vector<web::json::value> fiftyEvents() {
    EventQueueManager q;
    for (const auto& [k, v] : superProperties()) q.addSuperProperty(k, v);
    for (int i = 0; i < 50; ++i) q.enqueue(makeEvent(), nullptr, true, {});
    std::vector<web::json::value> out;
    for (auto& item : q.pop(50)) out.push_back(item.event);
    return out;
}

// Popping is part of the measured work, and it empties a queue that was filled with exactly 50
// events.
std::string prepareBatch(EventQueueManager& q) {
    auto items = q.pop(50);
    return WorkerThread::prepareTrackingRequest(items, "9c3e51a07d4f8b26e0a9c7d35b1f4e82");
}

void BM_Pop50SerialiseBase64(benchmark::State& state) {
    const auto events = fiftyEvents();
    EventQueueManager q;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& e : events) q.enqueue(e);
        state.ResumeTiming();
        benchmark::DoNotOptimize(prepareBatch(q));
    }
}
BENCHMARK(BM_Pop50SerialiseBase64)->Unit(benchmark::kMicrosecond);

// Reference: copying a body of the same size.
void BM_Reference_MemcpyBody(benchmark::State& state) {
    EventQueueManager q;
    for (const auto& e : fiftyEvents()) q.enqueue(e);
    const std::string body = prepareBatch(q);
    // Allocated once up front, so the loop times the copy alone.
    std::string copy(body.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), body.data(), body.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * body.size()));
}
BENCHMARK(BM_Reference_MemcpyBody)->Unit(benchmark::kMicrosecond);

// The process id keeps simultaneous runs apart, but two instances in one process share the same
// directory and the first destroyed deletes it for both, so their lifetimes must not overlap. The
// benchmarks declare it before their queue, so the directory outlives the queue.
struct CacheFile {
    CacheFile() {
        dir = std::filesystem::temp_directory_path() / ("zt-bench-uret-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        file = dir / "UserData.json";
    }
    ~CacheFile() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir, file;
};

std::vector<web::json::value> events1500() {
    const auto fifty = fiftyEvents();
    std::vector<web::json::value> out;
    // 30 copies of the 50 events make 1500, the number also passed to configureCache.
    for (int i = 0; i < 30; ++i) out.insert(out.end(), fifty.begin(), fifty.end());
    return out;
}

void BM_Store1500(benchmark::State& state) {
    CacheFile f;
    const auto events = events1500();
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    for (auto _ : state) {
        state.PauseTiming();
        // Each timed store starts without the file of the previous iteration; on the first pass
        // there is nothing to remove, which is not an error.
        std::filesystem::remove(f.file);
        for (const auto& e : events) q.enqueue(e);
        state.ResumeTiming();
        q.storeCache();
    }
}
BENCHMARK(BM_Store1500)->Unit(benchmark::kMillisecond);

void BM_Restore1500(benchmark::State& state) {
    CacheFile f;
    const auto events = events1500();
    EventQueueManager q;
    q.configureCache(f.file, 1500, "Session ID");
    for (auto _ : state) {
        state.PauseTiming();
        // The file is written afresh, untimed, before every restore, so each iteration reads the
        // same 1500 events.
        writeJsonToFile(f.file, json::array(events));
        state.ResumeTiming();
        q.restoreCache();
        state.PauseTiming();
        q.delivered(q.pop(1u << 20));  // lets go of the file the events were taken from
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Restore1500)->Unit(benchmark::kMillisecond);

// References: a plain write and a plain read of the same bytes.
void BM_Reference_PlainWrite(benchmark::State& state) {
    CacheFile f;
    const std::string text = json::array(events1500()).serialize();
    for (auto _ : state) {
        // The stream is opened and destroyed inside the loop, so the time includes creating the
        // file, flushing and closing it.
        std::ofstream out(f.file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_Reference_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_Reference_PlainRead(benchmark::State& state) {
    CacheFile f;
    const std::string text = json::array(events1500()).serialize();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first read.
    std::ofstream(f.file, std::ios::binary) << text;
    std::string in(text.size(), '\0');
    for (auto _ : state) {
        std::ifstream file(f.file, std::ios::binary);
        file.read(in.data(), std::streamsize(in.size()));
        benchmark::DoNotOptimize(in.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_Reference_PlainRead)->Unit(benchmark::kMillisecond);

void BM_SetBufferSize(benchmark::State& state) {
    uint64_t n = 0;
    // The value changes on every call, so no iteration repeats the previous store.
    for (auto _ : state) ZT::EFK::usage_data_tracking::setBufferSize(++n);
}
BENCHMARK(BM_SetBufferSize);

void BM_Reference_AtomicStore(benchmark::State& state) {
    // A relaxed store asks for atomicity without ordering, which makes it a floor to compare the
    // setter with.
    static std::atomic<uint64_t> value{0};
    uint64_t n = 0;
    for (auto _ : state) value.store(++n, std::memory_order_relaxed);
}
BENCHMARK(BM_Reference_AtomicStore);

}  // namespace
