#include "ZTSPresetManager_EFK.h"

#include "Component_EFK.h"
#include "MemoryStream_GP.h"

namespace ZT::EFK::DB {

ZTSPresetManager::ZTSPresetManager(ZT::EFK::COMP::Component& component) : PresetManager(component) {}

ZTSPresetManager::~ZTSPresetManager() = default;

bool ZTSPresetManager::load(ZT::GP::MemoryStream& s) {
    const int64_t length = static_cast<int64_t>(s.m_storage.getSize()) - s.m_storage.getPos64();
    if (length <= 0) return false;
    if (!m_component.loadPresetChunk(s, static_cast<uint64_t>(length), ZT::EFK::eChunkHost)) return false;
    m_sCurrentFile.clear();
    return true;
}

bool ZTSPresetManager::save(ZT::GP::MemoryStream& s) {
    return m_component.savePresetChunk(s, ZT::EFK::eChunkHost);
}

// Preset files, compare slots and controller pages need the container repository and the
// preset database; until then they report failure and change nothing.
bool ZTSPresetManager::load(const std::string&) { return false; }

bool ZTSPresetManager::save(const std::string&, std::vector<Preset>&, bool) { return false; }

bool ZTSPresetManager::copyCurrentPresetToPresetCache() { return false; }

bool ZTSPresetManager::onPresetCacheChanged() { return false; }

void ZTSPresetManager::sendControllerPagesToHost() {}

bool ZTSPresetManager::loadZTSFileFromHost(const std::string& path) { return load(path); }

}  // namespace ZT::EFK::DB
