#pragma once
// The preset manager of products whose preset format is the sound container. So far it holds
// the state in the host chunk as the component's preset chunk; preset files, compare slots and
// controller pages come with the preset database.
#include "PresetManager_EFK.h"

namespace ZT::EFK::DB {

class ZTSPresetManager : public PresetManager {
public:
    explicit ZTSPresetManager(ZT::EFK::COMP::Component& component);
    ~ZTSPresetManager() override;

    bool load(ZT::GP::MemoryStream& s) override;
    bool save(ZT::GP::MemoryStream& s) override;
    bool load(const std::string& path) override;
    bool save(const std::string& path, std::vector<Preset>& out, bool addToDatabase) override;
    bool copyCurrentPresetToPresetCache() override;
    bool onPresetCacheChanged() override;
    void sendControllerPagesToHost() override;
    // A preset file that the host named.
    bool loadZTSFileFromHost(const std::string& path);

    using PresetManager::load;
    using PresetManager::save;
};

}  // namespace ZT::EFK::DB
