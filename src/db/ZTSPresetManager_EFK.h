#pragma once
// The preset manager of products whose preset format is the sound container ("ztfx" files).
// The instance's state lives in a repository holding one preset; that repository goes into
// the host chunk and into preset files. The two A/B compare slots are slot records in memory;
// the slot that is not selected travels in the host chunk too. Main thread only.
//
// Host-chunk payload (after the instrument's header; the stream's byte order):
//   u32 version (2) | repository | u32 cache version (3) | u32 selected slot |
//   u32 N (other slot's length; 0 empty, 0xFFFFFFFF no storage) | N bytes |
//   current preset record (version 2 and above) | display name (wide string)
// Slot record: component preset chunk (compare-slot type) | current preset record |
//   display name (wide string) | modified mark (boolean)
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChunkType_EFK.h"
#include "MemoryStream_GP.h"
#include "PresetManager_EFK.h"

namespace ZT::SOUND {
class Repository;
class HPreset;
}  // namespace ZT::SOUND

namespace ZT::EFK::DB {

class ZTSPresetManager : public PresetManager {
public:
    static constexpr uint32_t kPayloadVersion = 2;
    static constexpr uint32_t kCacheVersion = 3;
    static constexpr uint32_t kNoSlotStorage = 0xFFFFFFFF;
    static constexpr uint32_t kControllerPagesNotification = 17;

    explicit ZTSPresetManager(ZT::EFK::COMP::Component& component);
    ~ZTSPresetManager() override;

    // A chunk that does not read in full, or whose state the component refuses, changes
    // nothing and returns false.
    bool load(ZT::GP::MemoryStream& s) override;
    bool save(ZT::GP::MemoryStream& s) override;
    bool load(const std::string& path) override;
    bool save(const std::string& path, std::vector<Preset>& out, bool addToDatabase) override;
    bool copyCurrentPresetToPresetCache() override;
    bool onPresetCacheChanged() override;
    void sendControllerPagesToHost() override;
    // A preset file that the host named: loaded like any file, but its controller pages are
    // not sent back to the host.
    bool loadZTSFileFromHost(const std::string& path);

    using PresetManager::load;
    using PresetManager::save;

    // The compare slot's record (0 A, 1 B); empty when nothing was stored in it.
    std::vector<uint8_t> getSlotRecord(uint32_t slot) const;
    ZT::SOUND::Repository* getRepository() const { return m_pRepository.get(); }

private:
    // A slot record in a growable memory stream. The storage's size is its capacity, so the
    // record's length is kept beside it.
    struct Slot {
        ZT::GP::MemoryStream stream;
        uint64_t length = 0;
    };

    static std::unique_ptr<ZT::SOUND::Repository> createRepository();
    bool getPresetHandle(ZT::SOUND::Repository& repository, ZT::SOUND::HPreset& out);
    bool load(ZT::SOUND::Repository& repository, ZT::EFK::ChunkType type);
    bool save(ZT::SOUND::Repository& repository, ZT::EFK::ChunkType type);
    // After a load into the current repository: the controller pages now, later or never.
    void afterLoad(ZT::EFK::ChunkType type, bool fromHost);
    bool savePresetCache(ZT::GP::Stream& s);
    bool loadFileImpl(const std::string& path, bool fromHost);
    void setSoundInfo(const std::string& name);
    bool selectPresetCache(Slot& loadFrom, Slot& saveInto);
    void writeSlotRecord(Slot& slot);
    // The component, current preset, display name and modified mark from the record; false
    // when it does not read in full.
    bool readSlotRecord(const Slot& slot);
    void assignSlot(Slot& slot, const uint8_t* data, uint64_t length);
    Slot& selectedSlot() { return m_iSelectedSlot == 1 ? m_slotB : m_slotA; }
    Slot& otherSlot() { return m_iSelectedSlot == 1 ? m_slotA : m_slotB; }

    std::unique_ptr<ZT::SOUND::Repository> m_pRepository;
    Slot m_slotA;
    Slot m_slotB;
};

}  // namespace ZT::EFK::DB
