// Writing and reading a sound-container tree of 10,000 items (a root, 99 children with 100
// children each), in MB/s of the stream's bytes, against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "IStorage_GP.h"
#include "ItemFactory_SOUND.h"
#include "Item_SOUND.h"
#include "MemoryStorage_GP.h"
#include "MemoryStream_GP.h"
#include "ReadContext_SOUND.h"
#include "Stream_GP.h"
#include "WriteContext_SOUND.h"

using namespace ZT::SOUND;
using ZT::GP::IStorage;

namespace {

// Times writing and parsing of one tree shape beside a bare copy of its bytes. makeTree builds the
// shape and writeTree serialises it; all three benchmarks take their byte count from that result,
// so their throughput figures compare directly. Only the read benchmark registers this factory,
// and it does so before its loop.
ItemFactory s_factory;  // plain Items are all the tree holds

std::unique_ptr<Item> makeTree()
{
    // The count is 1 root + 99 children + 99 * 100 grandchildren = 10,000 items. Callers hold just
    // the root and reach the rest through it.
    auto root = std::make_unique<Item>();
    for (int i = 0; i < 99; ++i) {
        auto* child = new Item;
        root->appendChildItem(child);
        for (int j = 0; j < 100; ++j)
            child->appendChildItem(new Item);
    }
    return root;
}

std::vector<uint8_t> writeTree(const Item& root)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(IStorage::eReadWrite, size_t(0x40000), size_t(0x40000));
    WriteContext ctx;
    root.write(ms, ctx);
    return std::vector<uint8_t>(ms.getData(), ms.getData() + ms.getDataLength());
}

void BM_SoundTreeWrite(benchmark::State& state)
{
    const auto root = makeTree();
    const size_t bytes = writeTree(*root).size();
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(IStorage::eReadWrite, bytes, size_t(0x40000));
    for (auto _ : state) {
        // Each round writes over the previous one, so the stream stays at the size of one tree
        // however many iterations run.
        ms.m_storage.seek64(0, IStorage::eSeekStart);
        // A new context per round keeps anything gathered during one write out of the next.
        WriteContext ctx;
        benchmark::DoNotOptimize(root->write(ms, ctx).getCode());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    // This is a fixed number, so it must be changed together with the loops in makeTree.
    state.counters["items"] = 10000;
}

void BM_SoundTreeRead(benchmark::State& state)
{
    ItemFactory::setInstance(&s_factory);
    // The temporary tree lives until the end of this statement, long enough to be written, and is
    // gone before the timing starts.
    std::vector<uint8_t> bytes = writeTree(*makeTree());
    for (auto _ : state) {
        // Storage and stream are made anew so that each round reads from the first byte.
        ZT::GP::MemoryStorage storage;
        storage.init(IStorage::eRead, bytes.data(), bytes.size());
        ZT::GP::Stream in(&storage);
        Item root;  // destroyed each round, as a reader's tree would be
        ReadContext ctx;
        benchmark::DoNotOptimize(root.read(in, ctx).getCode());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_SoundTreeMemcpyReference(benchmark::State& state)
{
    const std::vector<uint8_t> src = writeTree(*makeTree());
    // The target is allocated at full size here, which leaves only the copy inside the loop.
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

}  // namespace

BENCHMARK(BM_SoundTreeWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundTreeRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundTreeMemcpyReference)->Unit(benchmark::kMicrosecond);
