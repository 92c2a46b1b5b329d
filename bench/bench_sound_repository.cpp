// Loading and saving a repository holding one bank of 1,000 presets (each with sound
// information, a 2 KiB component chunk and a controller page) from and to memory, in presets
// per second; the chunk wrappers packed with FastLZ as the preset managers store them, and
// stored inline for comparison.
#include <benchmark/benchmark.h>

#include <vector>

#include "AuthoringApplicationInfo_SOUND.h"
#include "BankContainer_SOUND.h"
#include "Bank_SOUND.h"
#include "ControllerAssignments_SOUND.h"
#include "IStorage_GP.h"
#include "MemoryStorage_GP.h"
#include "MemoryStream_GP.h"
#include "Preset_SOUND.h"
#include "RepositoryFactory_SOUND.h"
#include "Repository_SOUND.h"
#include "SoundInfo2_SOUND.h"
#include "Stream_GP.h"

using namespace ZT::SOUND;
using ZT::GP::IStorage;

namespace {

// Times saving and loading of one bank that makeBank fills and save turns into bytes. Both
// benchmarks call setUp before they make a repository, because it sets the process-wide item
// factory and authoring details. The save benchmark writes one repository over and over into the
// same memory stream, while the load benchmark reads one finished image over and over into the
// same repository. The length of a first, untimed save gives both their byte count for throughput.
constexpr int kPresets = 1000;

void makeBank(Repository& repo, bool packed)
{
    auto* banks = new BankContainer();
    repo.getRootHandle().getItem()->appendChildItem(banks);
    Bank* bank = banks->createBank();
    bank->setName("Factory");
    std::vector<uint8_t> state(2048);
    // Steps of 7 modulo 13 give 0, 7, 1, 8, 2 and so on: values stay within 0 to 12 and the
    // pattern starts again every 13 bytes, so the packed variant has repeats to find.
    for (size_t i = 0; i < state.size(); ++i)
        state[i] = uint8_t((i * 7) % 13);  // parameter-like values with repeats
    for (int i = 0; i < kPresets; ++i) {
        HPreset preset(bank->createPreset());
        repo.setWriteDelegate(
            preset,
            [&state](ZT::GP::Stream& s) {
                s.writeRaw(state.data(), state.size());
                return true;
            },
            false);
        SoundInfo2 info;
        info.m_strName = "Preset " + std::to_string(i);
        info.setBankPath({"Factory"});
        info.addCategorySubTypeForType("Dynamics", "Compressor");
        repo.setPresetSoundInfo(preset, info);
        auto group = std::make_unique<ControllerGroupAssignments>();
        group->m_strName = "Page 1";
        repo.getControllerGroups(preset)->m_aGroups.push_back(std::move(group));
        // The flag is kept per preset, so it has to be set inside the loop for the whole bank to
        // be packed or inline.
        repo.setUsePresetChunkCompression(preset, packed);
    }
}

std::vector<uint8_t> save(const Repository& repo)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(IStorage::eReadWrite, size_t(0x40000), size_t(0x40000));
    repo.save(ms);
    // The bytes are copied out because the stream's memory ends with this function.
    return std::vector<uint8_t>(ms.getData(), ms.getData() + ms.getDataLength());
}

void setUp()
{
    ItemFactory::setInstance(RepositoryFactory::getInstance());
    AuthoringApplicationInfo::getInstance().set(19, ZT::GP::VersionNumber{1, 4, 1, 0, true});
}

void BM_RepositorySave(benchmark::State& state)
{
    setUp();
    Repository repo;
    makeBank(repo, state.range(0) != 0);
    // This trial save happens outside the timing, so the timed stream can be set up with the size
    // of the whole image.
    const size_t bytes = save(repo).size();
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(IStorage::eReadWrite, bytes, size_t(0x40000));
    for (auto _ : state) {
        // Going back to the start makes each save overwrite the last one; without it every round
        // would append another image.
        ms.m_storage.seek64(0, IStorage::eSeekStart);
        benchmark::DoNotOptimize(repo.save(ms).getCode());
    }
    // The rate multiplies the 1,000 presets by the iterations before dividing by the time: 10
    // iterations in 0.1 s report 100,000 presets per second.
    state.counters["presets/s"] = benchmark::Counter(double(kPresets), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_RepositoryLoad(benchmark::State& state)
{
    setUp();
    std::vector<uint8_t> bytes;
    {
        // The inner scope destroys the source repository before timing starts, so only its bytes
        // remain.
        Repository source;
        makeBank(source, state.range(0) != 0);
        bytes = save(source);
    }
    Repository repo;
    for (auto _ : state) {
        ZT::GP::MemoryStorage storage;
        storage.init(IStorage::eRead, bytes.data(), bytes.size());
        ZT::GP::Stream in(&storage);
        benchmark::DoNotOptimize(repo.load(in).getCode());  // replaces the tree of the last round
    }
    state.counters["presets/s"] = benchmark::Counter(double(kPresets), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

BENCHMARK(BM_RepositorySave)->ArgName("packed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepositoryLoad)->ArgName("packed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
