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
// The files of one table are the same bytes from every run and every build: each item of a file
// takes an identity named after the maker, the product, the file and the item's place in it.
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
#include "Hash_GP.h"
#include "Item_SOUND.h"
#include "ItemUuidSeed_SOUND.h"
#include "ItemUuid_SOUND.h"
#include "Repository_SOUND.h"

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

// A name-based identity (version 5: SHA-1 of a fixed namespace and the text), the same for the
// same text in every build.
ZT::SOUND::ItemUuid nameUuid(const std::string& text) {
    // The namespace of the maker's factory presets (itself a version 4 identity).
    static constexpr uint8_t kNamespace[16] = {0x3c, 0x1e, 0x8a, 0x52, 0x6d, 0x04, 0x4f, 0x3b,
                                               0x9e, 0x71, 0x25, 0xc8, 0x0b, 0xd4, 0x63, 0xaf};
    std::vector<uint8_t> bytes(std::begin(kNamespace), std::end(kNamespace));
    bytes.insert(bytes.end(), text.begin(), text.end());
    const std::vector<uint8_t> d = ZT::GP::HASH::getHashBinary(bytes.data(), bytes.size(), ZT::GP::HASH::eSHA1);
    ZT::SOUND::ItemUuid uuid(0u);
    if (d.size() < 16) return uuid;
    uuid.m_uData1 = uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
    uuid.m_uData2 = uint16_t(d[4] << 8 | d[5]);
    uuid.m_uData3 = uint16_t(((d[6] & 0x0F) | 0x50) << 8 | d[7]);
    uuid.m_aData4[0] = uint8_t((d[8] & 0x3F) | 0x80);
    for (int i = 1; i < 8; ++i) uuid.m_aData4[i] = d[size_t(8 + i)];
    return uuid;
}

// Names the identity of the item and of every item below it, depth first: `key` and the item's
// number in that walk.
void nameIdentities(ZT::SOUND::Item& item, const std::string& key, uint32_t& number) {
    item.setUuid(nameUuid(key + "#" + std::to_string(number++)));
    for (uint32_t i = 0; i < item.getNumChildItems(); ++i)
        if (ZT::SOUND::Item* child = item.getChildItemAtPos(i)) nameIdentities(*child, key, number);
}

// What names a factory preset file: the maker, the product and the file's name.
std::string fileKey(const std::string& fileName) {
    const ZT::EFK::APP::ProductConfig& product = ZT::EFK::APP::getProductConfig();
    return std::string(product.vendor) + "/" + product.productName + "/" + fileName;
}

// The identities drawn while the file's preset is made (those inside its component chunk
// too) follow from its key.
void seedIdentities(const std::string& fileName) {
    const std::string key = fileKey(fileName);
    const std::vector<uint8_t> d = ZT::GP::HASH::getHashBinary(key.data(), key.size(), ZT::GP::HASH::eSHA1);
    uint64_t seed = 0;
    for (size_t i = 0; i < 8 && i < d.size(); ++i) seed = seed << 8 | d[i];
    ZT::SOUND::seedItemUuids(seed);
}

// The written file again, with the identity of each of its items named after its key and the
// item's place: a session saved on a factory preset finds the same preset in every build.
bool nameFileIdentities(const std::filesystem::path& file, const std::string& fileName) {
    ZT::SOUND::Repository repository;
    if (!repository.load(file).isSuccess()) return false;
    ZT::SOUND::Item* root = repository.getRootHandle().getItem();
    if (!root) return false;
    uint32_t number = 0;
    nameIdentities(*root, fileKey(fileName), number);
    return repository.save(file).isSuccess();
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
    // It lists no presets: what is written depends on the table alone, not on presets found in
    // the folders of the run.
    ZT::EFK::DB::PresetDatabase::getDatabase().setLocations([](std::filesystem::path&) { return false; },
                                                            [](std::filesystem::path&, bool) { return false; });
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
        // Written once, then copied: every folder gets the same bytes.
        const std::string fileName = entry.name + ".ztfx";
        const std::filesystem::path first = outs.front() / fileName;
        std::vector<ZT::EFK::DB::Preset> added;
        // Seeded just before the save: what the instance read on its way here (the presets found
        // in the folders) draws none of the identities the file gets.
        seedIdentities(fileName);
        if (!pm->save(first.string(), added, false) || !nameFileIdentities(first, fileName))
            return std::fprintf(stderr, "ztpresetgen: cannot write %s\n", first.c_str()), 1;
        for (size_t i = 1; i < outs.size(); ++i) {
            std::error_code ec;
            const std::filesystem::path file = outs[i] / fileName;
            std::filesystem::copy_file(first, file, std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) return std::fprintf(stderr, "ztpresetgen: cannot write %s\n", file.c_str()), 1;
        }
    }
    ZT::EFK::Lib::deInit();
    ZT::SOUND::Lib::deInit();
    ZT::GP::Lib::deInit();
    return 0;
}
