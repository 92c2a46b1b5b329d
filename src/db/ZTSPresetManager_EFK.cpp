#include "ZTSPresetManager_EFK.h"

#include <cstring>
#include <filesystem>
#include <mutex>

#include "AuthoringApplicationInfo_SOUND.h"
#include "AutomationHelper_EFK.h"
#include "Component_EFK.h"
#include "ControllerGroupCollection_SOUND.h"
#include "IComponentAudio_EFK.h"
#include "InterfaceBase_AB.h"
#include "ItemIterator_EFK.h"
#include "Message_GP.h"
#include "NormalizedString_EFK.h"
#include "PresetDatabase_EFK.h"
#include "ReadContext_SOUND.h"
#include "RepositoryFactory_SOUND.h"
#include "Repository_SOUND.h"
#include "SoundInfo2_SOUND.h"

namespace ZT::EFK::DB {

namespace {

constexpr size_t kSlotInitialSize = 1024;
constexpr size_t kSlotGrowBlock = 1024;
constexpr size_t kPagesInitialSize = 512;
constexpr const char* kFileMissingMessage = "Preset file missing! Performing preset rescan now.";

bool streamFailed(const ZT::GP::Stream& s) {
    const ZT::GP::IStorage* st = s.getStorage();
    return !st || !st->isOpen() || st->getState() == ZT::GP::IStorage::eError;
}

// Bytes between the position and the end of the data of a stream being read.
uint64_t bytesLeft(const ZT::GP::MemoryStream& s) {
    const int64_t pos = s.m_storage.getPos64();
    const uint64_t size = s.m_storage.getSize();
    return pos < 0 || uint64_t(pos) > size ? 0 : size - uint64_t(pos);
}

std::string stemName(const std::string& path) {
    return ZT::EFK::to_normalized_utf8_string(std::filesystem::path(path).stem().string());
}

}  // namespace

ZTSPresetManager::ZTSPresetManager(ZT::EFK::COMP::Component& component)
    : PresetManager(component), m_pRepository(createRepository()) {
    m_slotA.stream.m_storage.init(ZT::GP::IStorage::eReadWrite, kSlotInitialSize, kSlotGrowBlock);
    m_slotB.stream.m_storage.init(ZT::GP::IStorage::eReadWrite, kSlotInitialSize, kSlotGrowBlock);
}

ZTSPresetManager::~ZTSPresetManager() {
    m_slotA.stream.m_storage.deInit();
    m_slotB.stream.m_storage.deInit();
}

std::unique_ptr<ZT::SOUND::Repository> ZTSPresetManager::createRepository() {
    // A repository takes its root from the current item factory. The module's start-up made it
    // the repository factory before any instance ran, so instances on other threads only read it.
    ZT::SOUND::ItemFactory* factory = ZT::SOUND::RepositoryFactory::getInstance();
    if (ZT::SOUND::ItemFactory::getInstance() != factory) ZT::SOUND::ItemFactory::setInstance(factory);
    return std::make_unique<ZT::SOUND::Repository>();
}

std::vector<uint8_t> ZTSPresetManager::getSlotRecord(uint32_t slot) const {
    const Slot& s = slot == 1 ? m_slotB : m_slotA;
    const uint8_t* data = s.stream.getData();
    return data && s.length ? std::vector<uint8_t>(data, data + s.length) : std::vector<uint8_t>();
}

// ---- repository ----

bool ZTSPresetManager::getPresetHandle(ZT::SOUND::Repository& repository, ZT::SOUND::HPreset& out) {
    out = ZT::SOUND::findItem<ZT::SOUND::HPreset>(repository.getRootHandle());
    if (!out.isValid()) out = repository.createPreset(repository.getRootHandle());
    return out.isValid();
}

bool ZTSPresetManager::load(ZT::SOUND::Repository& repository, ZT::EFK::ChunkType type) {
    ZT::SOUND::HPreset preset;
    if (!getPresetHandle(repository, preset)) return false;
    repository.setUsePresetChunkCompression(preset, true);
    return m_component.load(repository, preset, type);
}

bool ZTSPresetManager::save(ZT::SOUND::Repository& repository, ZT::EFK::ChunkType type) {
    ZT::SOUND::HPreset preset;
    if (!getPresetHandle(repository, preset)) return false;
    repository.setUsePresetChunkCompression(preset, true);
    const ZT::SOUND::AuthoringApplicationInfo& app = ZT::SOUND::AuthoringApplicationInfo::getInstance();
    repository.patchAuthoringAppDetails(preset, app.getAuthoringAppID(), app.getAuthoringAppVersion());
    return m_component.save(repository, preset, type);
}

void ZTSPresetManager::afterLoad(ZT::EFK::ChunkType type, bool fromHost) {
    if (fromHost) {
        m_bControllerPagesPending = false;
    } else if (type == ZT::EFK::eChunkPresetFile) {
        m_bControllerPagesPending = true;  // sent from the next timer call
    } else {
        m_bControllerPagesPending = false;
        sendControllerPagesToHost();
    }
}

// ---- host chunk ----

bool ZTSPresetManager::save(ZT::GP::MemoryStream& s) {
    if (!m_pRepository) m_pRepository = createRepository();
    s.writeU32(kPayloadVersion);
    if (!save(*m_pRepository, ZT::EFK::eChunkHost)) return false;
    if (!m_pRepository->save(s).isSuccess()) return false;
    savePresetCache(s);
    m_currentPreset.write(s);
    s.writeWString(m_sPresetName);
    return !streamFailed(s);
}

bool ZTSPresetManager::savePresetCache(ZT::GP::Stream& s) {
    s.writeU32(kCacheVersion);
    s.writeU32(m_iSelectedSlot);
    const Slot& other = otherSlot();
    if (!other.stream.m_storage.isOpen()) {
        s.writeU32(kNoSlotStorage);
        return true;
    }
    s.writeU32(uint32_t(other.length));
    if (other.length > 0) s.writeRaw(other.stream.getData(), size_t(other.length));
    return true;
}

// Everything is read and checked before anything is applied: a chunk that fails leaves the
// instance as it was.
bool ZTSPresetManager::load(ZT::GP::MemoryStream& s) {
    if (streamFailed(s)) return false;
    const uint32_t version = s.readU32();
    if (streamFailed(s) || version == 0) return false;

    std::unique_ptr<ZT::SOUND::Repository> repository = createRepository();
    ZT::SOUND::ReadContext ctx;
    if (!repository->load(s, ctx).isSuccess()) return false;

    const uint32_t cacheVersion = s.readU32();
    const uint32_t selected = s.readU32();
    if (streamFailed(s) || cacheVersion == 0 || selected > 1) return false;
    std::vector<uint8_t> otherRecord;
    if (cacheVersion < 3) {
        // Older compare caches are skipped: the other slot starts empty.
        const uint32_t count = s.readU32();
        if (streamFailed(s) || count > bytesLeft(s)) return false;
        s.m_storage.seek64(int64_t(count), ZT::GP::IStorage::eSeekCurrent);
    } else {
        const uint32_t count = s.readU32();
        if (streamFailed(s)) return false;
        if (count != kNoSlotStorage && count > 0) {
            if (count > bytesLeft(s)) return false;
            otherRecord.resize(count);
            if (s.m_storage.read(otherRecord.data(), count) != count) return false;
        }
    }
    // Nothing of the preset state the instance held before survives the load: a chunk without
    // a current preset record names none.
    Preset preset;
    if (version >= 2) preset.read(s);
    const std::string name = s.readWString();
    if (streamFailed(s)) return false;

    if (!load(*repository, ZT::EFK::eChunkHost)) return false;

    m_pRepository = std::move(repository);
    m_iSelectedSlot = selected;
    // The slot in use is written when it is left; the other holds what the chunk carries, or
    // nothing.
    selectedSlot().length = 0;
    otherSlot().length = 0;
    if (!otherRecord.empty()) assignSlot(otherSlot(), otherRecord.data(), otherRecord.size());
    m_currentPreset = preset;
    m_sPresetName = name;
    m_bNameChanged = true;
    m_sCurrentFile.clear();
    m_component.setModified(false);
    afterLoad(ZT::EFK::eChunkHost, false);
    return true;
}

// ---- preset files ----

bool ZTSPresetManager::load(const std::string& path) { return loadFileImpl(path, false); }

bool ZTSPresetManager::loadZTSFileFromHost(const std::string& path) { return loadFileImpl(path, true); }

bool ZTSPresetManager::loadFileImpl(const std::string& path, bool fromHost) {
    std::unique_ptr<ZT::SOUND::Repository> repository = createRepository();
    if (!repository->load(std::filesystem::path(path)).isSuccess()) {
        // The menus list a file that is gone or damaged: tell the user and refresh them.
        ZT::GP::Message::show(kFileMissingMessage, ZT::GP::Message::eOk, ZT::GP::Message::eButtonNone,
                              ZT::GP::Message::eIconInformation, nullptr);
        PresetDatabase::getDatabase().scan();
        return false;
    }
    // A file the component refuses is not taken over: it does not become the current file,
    // which a later save would overwrite with the instance's own state.
    if (!load(*repository, ZT::EFK::eChunkPresetFile)) return false;
    m_pRepository = std::move(repository);
    m_sCurrentFile = path;
    afterLoad(ZT::EFK::eChunkPresetFile, fromHost);
    setCurrentPresetWithFileName(path);
    m_sPresetName = stemName(path);
    m_bNameChanged = true;
    return true;
}

bool ZTSPresetManager::save(const std::string& path, std::vector<Preset>& out, bool addToDatabase) {
    if (!m_pRepository) m_pRepository = createRepository();
    // Written as a preset file, so that the parameters record the saved values as last loaded;
    // the bytes are those of a host-chunk state.
    if (!save(*m_pRepository, ZT::EFK::eChunkPresetFile)) return false;
    setSoundInfo(stemName(path));
    const bool saved = m_pRepository->save(std::filesystem::path(path)).isSuccess();
    if (!saved || !addToDatabase) return saved;
    PresetDatabase& db = PresetDatabase::getDatabase();
    if (db.readPresetFile(path, out, false)) db.replaceFilePresets(path, out);
    return true;
}

void ZTSPresetManager::setSoundInfo(const std::string& name) {
    if (!m_pRepository) m_pRepository = createRepository();
    ZT::SOUND::HPreset preset;
    if (!getPresetHandle(*m_pRepository, preset)) return;
    ZT::SOUND::SoundInfo2 fresh;
    ZT::SOUND::SoundInfo2* info = m_pRepository->getPresetSoundInfo(preset);
    if (!info) info = &fresh;
    const PresetDatabase& db = PresetDatabase::getDatabase();
    info->m_strName = name;
    info->setBankPath(db.getBankChain());
    info->addCategoryType(db.getCategoryType());
    info->addCategorySubTypeForType(db.getCategoryType(), db.getCategorySubType());
    info->setDeviceTypeFlags(ZT::SOUND::SoundInfo2::eDeviceTypeEffect);
    const ZT::SOUND::SoundInfo2 copy = *info;  // the setter may replace the object it points to
    m_pRepository->setPresetSoundInfo(preset, copy);
    m_pRepository->setPresetname(preset, name);
}

// ---- compare slots ----

void ZTSPresetManager::assignSlot(Slot& slot, const uint8_t* data, uint64_t length) {
    slot.stream.m_storage.seek64(0, ZT::GP::IStorage::eSeekStart);
    slot.stream.writeRaw(data, size_t(length));
    slot.length = length;
}

void ZTSPresetManager::writeSlotRecord(Slot& slot) {
    ZT::GP::MemoryStream& s = slot.stream;
    s.m_storage.seek64(0, ZT::GP::IStorage::eSeekStart);
    m_component.savePresetChunk(s, ZT::EFK::eChunkPresetCache);
    m_currentPreset.write(s);
    s.writeWString(m_sPresetName);
    s.writeBoolean(m_component.isModified());
    slot.length = streamFailed(s) ? 0 : uint64_t(s.m_storage.getPos64());
}

bool ZTSPresetManager::readSlotRecord(const Slot& slot) {
    if (slot.length == 0) return false;
    // Read through a view bounded by the record, not by the slot's capacity.
    ZT::GP::MemoryStream view;
    view.setByteOrder(slot.stream.getByteOrder());
    view.m_storage.init(ZT::GP::IStorage::eRead, slot.stream.getData(), size_t(slot.length));
    if (!m_component.loadPresetChunk(view, slot.length, ZT::EFK::eChunkPresetCache)) return false;
    Preset preset;
    preset.read(view);
    const std::string name = view.readWString();
    const bool modified = view.readBoolean();
    if (streamFailed(view)) return false;
    m_currentPreset = preset;
    m_sPresetName = name;
    m_bNameChanged = true;
    m_component.setModified(modified);
    return true;
}

bool ZTSPresetManager::selectPresetCache(Slot& loadFrom, Slot& saveInto) {
    writeSlotRecord(saveInto);
    // A slot selected for the first time starts as a copy of the one just left.
    if (loadFrom.length == 0) return false;
    if (readSlotRecord(loadFrom)) return true;
    // A record that did not read in full (one brought by a host chunk): back to the state
    // just stored in the slot left.
    readSlotRecord(saveInto);
    return false;
}

bool ZTSPresetManager::onPresetCacheChanged() {
    if (m_iSelectedSlot == 1) return selectPresetCache(m_slotB, m_slotA);
    return selectPresetCache(m_slotA, m_slotB);
}

bool ZTSPresetManager::copyCurrentPresetToPresetCache() {
    Slot& selected = selectedSlot();
    Slot& other = otherSlot();
    writeSlotRecord(selected);
    if (selected.length > 0) assignSlot(other, selected.stream.getData(), selected.length);
    if (other.length > 0) readSlotRecord(other);
    return true;
}

// ---- controller pages ----

void ZTSPresetManager::sendControllerPagesToHost() {
    if (!m_pRepository) return;
    const ZT::SOUND::HPreset preset = ZT::SOUND::findItem<ZT::SOUND::HPreset>(m_pRepository->getRootHandle());
    if (!preset.isValid()) return;
    const ZT::SOUND::ControllerGroupCollection* groups = m_pRepository->getControllerGroups(preset);
    if (!groups) return;
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eReadWrite, kPagesInitialSize, 1.0f);
    if (!groups->write(s) || streamFailed(s)) return;
    const ZT::EFK::COMP::IComponentAudio* audio = m_component.getAudio();
    if (!audio) return;
    ZT::AB::InterfaceBase* iface = audio->getAutomationHelper().getInterface();
    if (!iface) return;
    iface->notifyMicroHVXHost(kControllerPagesNotification, s.getData(), uint64_t(s.getDataLength()));
}

}  // namespace ZT::EFK::DB
