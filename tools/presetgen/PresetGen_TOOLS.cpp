// ztpresetgen: writes a product's factory presets as native preset files, from the readable
// table kept with the product. Linked with one product's component and configuration; the
// files are written by the framework's own preset manager, so they are exactly what an
// instance loads.
//
//   <tool> --table FILE --out FOLDER [--out FOLDER]... [--install-factory]
//
// Table: one block per preset, in the product's factory order; '#' starts a comment.
//   preset <name>
//   <parameter id> <normalised value 0..1>
// Parameters a preset does not name keep their defaults. --install-factory also writes the
// files into the factory preset folder the preset database reads (system data folder, maker,
// system product name); point ZT_SYSTEM_DATA_DIR at a folder of the build for that.
// Exit status 0 on success, 1 on a failed step, 2 on bad usage or a bad table.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "AudioClass_EFK.h"
#include "ConfigVST2_AB.h"
#include "EffectTraits_EFK.h"
#include "IComponentAudio_EFK.h"
#include "Init_EFK.h"
#include "Init_GP.h"
#include "Lib_SOUND.h"
#include "LocationManager_EFK.h"
#include "ParameterBase_EFK.h"
#include "PlugIn_EFK.h"
#include "PresetDatabase_EFK.h"
#include "PresetManager_EFK.h"
#include "ProductConfig_EFK.h"
#include "RepositoryFactory_SOUND.h"
#include "Filesystem_FS.h"

namespace {

struct Setting {
    std::string id;
    float value = 0.f;
};

struct PresetEntry {
    std::string name;
    std::vector<Setting> settings;
    int line = 0;
};

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool readTable(const std::string& path, std::vector<PresetEntry>& out, std::string& error) {
    std::ifstream f(path);
    if (!f) return error = "cannot read " + path, false;
    std::string raw;
    int line = 0;
    while (std::getline(f, raw)) {
        ++line;
        const std::string text = trim(raw.substr(0, raw.find('#')));
        if (text.empty()) continue;
        const std::string where = path + ":" + std::to_string(line) + ": ";
        if (text.rfind("preset ", 0) == 0) {
            const std::string name = trim(text.substr(7));
            if (name.empty()) return error = where + "preset without a name", false;
            out.push_back({name, {}, line});
            continue;
        }
        if (out.empty()) return error = where + "setting before the first preset", false;
        const size_t sep = text.find_first_of(" \t");
        if (sep == std::string::npos) return error = where + "expected '<parameter id> <value>'", false;
        Setting s;
        s.id = text.substr(0, sep);
        const std::string number = trim(text.substr(sep));
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(number.c_str(), &end);
        if (errno || end == number.c_str() || *end || !(v >= 0.0 && v <= 1.0))
            return error = where + "value must be a number from 0 to 1", false;
        s.value = float(v);
        out.back().settings.push_back(s);
    }
    return true;
}

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

int usage() {
    std::fprintf(stderr, "usage: ztpresetgen --table FILE --out FOLDER [--out FOLDER]... [--install-factory]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string table;
    std::vector<std::filesystem::path> outs;
    bool installFactory = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--table" && i + 1 < argc) table = argv[++i];
        else if (a == "--out" && i + 1 < argc) outs.emplace_back(argv[++i]);
        else if (a == "--install-factory") installFactory = true;
        else return usage();
    }
    if (table.empty() || (outs.empty() && !installFactory)) return usage();

    std::vector<PresetEntry> presets;
    std::string error;
    if (!readTable(table, presets, error)) return std::fprintf(stderr, "ztpresetgen: %s\n", error.c_str()), 2;
    // The table and the product's factory order must name the same presets in the same order.
    const std::vector<std::string>& order = ZT::EFK::EffectTraits::getFactoryPresetsOrder();
    if (presets.size() != order.size()) {
        std::fprintf(stderr, "ztpresetgen: %s has %zu presets, the factory order %zu\n", table.c_str(),
                     presets.size(), order.size());
        return 2;
    }
    for (size_t i = 0; i < order.size(); ++i)
        if (presets[i].name != order[i]) {
            std::fprintf(stderr, "ztpresetgen: %s:%d: preset %zu is \"%s\", the factory order has \"%s\"\n",
                         table.c_str(), presets[i].line, i + 1, presets[i].name.c_str(), order[i].c_str());
            return 2;
        }

    const ZT::EFK::APP::ProductConfig& product = ZT::EFK::APP::getProductConfig();
    if (!ZT::GP::Lib::init(product.uniqueId, product.productName) ||
        !ZT::SOUND::Lib::init(product.authoringAppId, product.authoringAppVersion,
                              ZT::SOUND::RepositoryFactory::getInstance()))
        return std::fprintf(stderr, "ztpresetgen: library start-up failed\n"), 1;
    if (!ZT::EFK::Lib::init(ZT::EFK::APP::libraryConfigOf(product)))
        return std::fprintf(stderr, "ztpresetgen: framework start-up failed\n"), 1;
    // The database supplies the bank chain and categories written into each preset's metadata.
    ZT::EFK::DB::PresetDatabase::getDatabase().init(
        order, ZT::EFK::EffectTraits::getPresetBankChain(), ZT::EFK::EffectTraits::getPresetCategoryType(),
        ZT::EFK::EffectTraits::getPresetCategorySubType(), product.authoringAppId,
        static_cast<ZT::EFK::DB::PresetDatabase::PresetFormat>(product.presetFormat));

    if (installFactory) {
        const std::filesystem::path factory =
            zt::filesystem::system_data_zt_dir() / ZT::EFK::DB::LocationManager::s_aFactoryDirName;
        outs.push_back(factory);
    }
    for (const auto& dir : outs) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return std::fprintf(stderr, "ztpresetgen: cannot make %s\n", dir.c_str()), 1;
    }

    for (const PresetEntry& entry : presets) {
        // A fresh instance per preset, so every preset starts from the product's defaults.
        ZT::AB::ConfigVST2 cfg;
        cfg.m_hostCallback = &hostCallback;
        cfg.m_iUniqueId = product.uniqueId;
        cfg.m_iNumPrograms = product.numPrograms;
        cfg.m_iNumParameters = product.numParameters;
        cfg.m_iNumInputs = product.numInputs;
        cfg.m_iNumOutputs = product.numOutputs;
        auto* fx = new ZT::EFK::APP::PlugIn(cfg);
        auto* instrument = new ZT::EFK::APP::AudioClass(fx);
        fx->setInstrument(instrument);
        struct Closer {
            ZT::EFK::APP::PlugIn* fx;
            ~Closer() {
                AEffect* e = fx->getAeffect();
                e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);  // deletes the plug-in and instrument
            }
        } closer{fx};
        if (!fx->init()) return std::fprintf(stderr, "ztpresetgen: the instance did not start\n"), 1;
        ZT::EFK::COMP::IComponentAudio* audio = instrument->getComponent()->getAudio();
        ZT::EFK::DB::PresetManager* pm = instrument->getManager()->getPresetManager();
        if (!audio || !pm) return std::fprintf(stderr, "ztpresetgen: the instance has no presets\n"), 1;
        std::printf("%s\n", entry.name.c_str());
        for (const Setting& s : entry.settings) {
            ZT::EFK::COMP::ParameterBase* p = audio->findParameterByID(s.id);
            if (!p) {
                std::fprintf(stderr, "ztpresetgen: %s: no parameter with id %s\n", entry.name.c_str(), s.id.c_str());
                return 2;
            }
            p->setNormedValue(s.value);
            std::printf("  %-4s %.4f\n", s.id.c_str(), double(s.value));
        }
        for (const auto& dir : outs) {
            std::vector<ZT::EFK::DB::Preset> added;
            const std::filesystem::path file = dir / (entry.name + ".ztfx");
            if (!pm->save(file.string(), added, false))
                return std::fprintf(stderr, "ztpresetgen: cannot write %s\n", file.c_str()), 1;
        }
    }
    ZT::EFK::Lib::deInit();
    ZT::SOUND::Lib::deInit();
    ZT::GP::Lib::deInit();
    return 0;
}
