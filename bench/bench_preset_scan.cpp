// Scanning a user preset folder of 5,000 container preset files (100 sub-folders of 49 files
// and 100 files at the top), in presets per second, beside a plain walk that only reads every
// file's bytes: the ratio is the cost of loading the containers and building the list.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FileName_GP.h"
#include "FileTypeManager_GP.h"
#include "Init_EFK.h"
#include "ItemFactory_SOUND.h"
#include "PresetDatabase_EFK.h"
#include "Preset_SOUND.h"
#include "RepositoryFactory_SOUND.h"
#include "Repository_SOUND.h"
#include "SoundInfo2_SOUND.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPresets = 5000;
constexpr int kFolders = 100;
constexpr uint32_t kAppId = 19;

// The folder tree, made once for the whole program and removed at exit.
struct Tree {
    Tree() {
        ZT::GP::FileTypeManager::init();
        ZT::EFK::Lib::Config config;
        config.productName = "Mirel EQ";
        config.systemProductName = "Mirel EQ FX";
        config.vendor = "Velmora Audioworks";
        config.appSignature = 0x5A742438;
        ZT::EFK::Lib::init(config);
        ZT::SOUND::ItemFactory::setInstance(ZT::SOUND::RepositoryFactory::getInstance());
        root = fs::temp_directory_path() / ("bench-preset-scan-" + std::to_string(::getpid()));
        user = root / "Mirel EQ";
        for (int i = 0; i < kPresets; ++i) {
            const int folder = i % (kFolders + 1);  // folder kFolders stands for the top
            const fs::path dir = folder == kFolders ? user : user / ("Bank " + std::to_string(folder));
            fs::create_directories(dir);
            const std::string name = "Preset " + std::to_string(i);
            ZT::SOUND::Repository repo;
            ZT::SOUND::HPreset preset = repo.createPreset(repo.getRootHandle());
            ZT::SOUND::SoundInfo2 info;
            info.m_strName = name;  // equal to the file name: the scan rewrites nothing
            info.setBankPath({"Mirel EQ"});
            info.addCategorySubTypeForType("Filter/EQ", "Parametric EQ");
            repo.setPresetSoundInfo(preset, info);
            repo.patchAuthoringAppDetails(preset, kAppId, ZT::GP::VersionNumber{1, 4, 1, 0, true});
            repo.save(ZT::GP::FileName(dir / (name + ".ztfx")));
        }
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root, user;
};

Tree& tree() {
    static Tree s_tree;
    return s_tree;
}

void BM_ScanUserPresets(benchmark::State& state) {
    Tree& t = tree();
    ZT::EFK::DB::PresetDatabase db;
    db.setLocations([](fs::path&) { return false; },
                    [&t](fs::path& out, bool) {
                        out = t.user;
                        return true;
                    });
    db.init({}, {"Mirel EQ"}, "Filter/EQ", "Parametric EQ", kAppId, ZT::EFK::DB::PresetDatabase::ePresetFormatZTS);
    if (db.getUserPresets().size() != size_t(kPresets)) state.SkipWithError("not every preset was found");
    for (auto _ : state) {
        db.scan();
        benchmark::DoNotOptimize(db.getUserPresets().data());
    }
    state.SetItemsProcessed(state.iterations() * kPresets);
}
BENCHMARK(BM_ScanUserPresets)->Unit(benchmark::kMillisecond);

// The reference: the same walk reading each file whole, with no container parsing.
void BM_ReadAllFilesReference(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& entry : fs::recursive_directory_iterator(t.user)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".ztfx") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bytes += data.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kPresets);
}
BENCHMARK(BM_ReadAllFilesReference)->Unit(benchmark::kMillisecond);

}  // namespace
