#pragma once
// A temporary preset folder tree for the preset database tests: a factory folder named after
// the system product, a user folder named after the product, and preset files written into it.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AuthoringApplicationInfo_SOUND.h"
#include "FileName_GP.h"
#include "FileTypeManager_GP.h"
#include "Init_EFK.h"
#include "ItemFactory_SOUND.h"
#include "Preset_SOUND.h"
#include "PresetDatabase_EFK.h"
#include "RepositoryFactory_SOUND.h"
#include "Repository_SOUND.h"
#include "SoundInfo2_SOUND.h"

namespace ZT::EFK::DB::TEST {

constexpr uint32_t kAppId = 19;
constexpr uint32_t kSignature = 0x5A742438;

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A container file holding `count` presets named `storedName`, authored by `appId`.
inline void writeZTSFile(const std::filesystem::path& path, const std::string& storedName, uint32_t appId = kAppId,
                         int count = 1, bool factoryContent = false) {
    std::filesystem::create_directories(path.parent_path());
    ZT::SOUND::Repository repo;
    for (int i = 0; i < count; ++i) {
        ZT::SOUND::HPreset preset = repo.createPreset(repo.getRootHandle());
        ZT::SOUND::SoundInfo2 info;
        info.m_strName = storedName;
        repo.setPresetSoundInfo(preset, info);
        repo.patchAuthoringAppDetails(preset, appId, ZT::GP::VersionNumber{1, 4, 1, 0, true});
        preset.getPreset()->setFactoryContent(factoryContent);
    }
    // The factory flag is stored only by the maker's own tools.
    const bool saved = ZT::SOUND::AuthoringApplicationInfo::s_bFactoryContentFlagCanBeWritten;
    ZT::SOUND::AuthoringApplicationInfo::s_bFactoryContentFlagCanBeWritten = factoryContent;
    repo.save(ZT::GP::FileName(path));
    ZT::SOUND::AuthoringApplicationInfo::s_bFactoryContentFlagCanBeWritten = saved;
}

inline std::string storedName(const std::filesystem::path& path) {
    ZT::SOUND::Repository repo;
    if (!repo.load(path).isSuccess()) return "<unreadable>";
    ZT::SOUND::HPreset preset(ZT::SOUND::HItem(repo.getRootHandle().getItem()->getChildItemAtPos(0)));
    const ZT::SOUND::SoundInfo2* info = repo.getPresetSoundInfo(preset);
    return info ? info->m_strName : "<no info>";
}

// Framework start-up for one preset format, the repository factory, and a folder tree:
// <root>/factory/Mirel EQ FX and <root>/user/Mirel EQ. A database of its own reads them.
class PresetTree {
public:
    explicit PresetTree(uint32_t format = Lib::kPresetFormatZTFX) {
        Lib::Config config;
        config.productName = "Mirel EQ";
        config.systemProductName = "Mirel EQ FX";
        config.vendor = "Velmora Audioworks";
        config.appSignature = kSignature;
        config.presetFormat = format;
        // The preset file type is registered with the file-type manager of the library start-up.
        m_bOwnFileTypes = !ZT::GP::FileTypeManager::isInitialized();
        ZT::GP::FileTypeManager::init();
        m_bLib = Lib::init(config) && Lib::getPresetFileType() != nullptr;
        m_pSavedFactory = ZT::SOUND::ItemFactory::getInstance();
        ZT::SOUND::ItemFactory::setInstance(ZT::SOUND::RepositoryFactory::getInstance());
        root = std::filesystem::temp_directory_path() /
               ("efk-presetdb-" + std::to_string(::getpid()) + "-" + std::to_string(s_iCounter++));
        std::filesystem::remove_all(root);
        factory = root / "factory" / "Mirel EQ FX";
        user = root / "user" / "Mirel EQ";
        std::filesystem::create_directories(root / "user");
        db.setLocations(
            [this](std::filesystem::path& out) {
                out = factory;
                return std::filesystem::exists(out);
            },
            [this](std::filesystem::path& out, bool create) {
                out = user;
                std::error_code ec;
                if (create && !std::filesystem::exists(out)) std::filesystem::create_directory(out, ec);
                return std::filesystem::exists(out);
            });
    }
    ~PresetTree() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        ZT::SOUND::ItemFactory::setInstance(m_pSavedFactory);
        Lib::deInit();
        if (m_bOwnFileTypes) ZT::GP::FileTypeManager::deInit();
    }

    bool libOk() const { return m_bLib; }

    std::filesystem::path root, factory, user;
    PresetDatabase db;

private:
    static inline int s_iCounter = 0;
    bool m_bLib = false;
    bool m_bOwnFileTypes = false;
    ZT::SOUND::ItemFactory* m_pSavedFactory = nullptr;
};

}  // namespace ZT::EFK::DB::TEST
