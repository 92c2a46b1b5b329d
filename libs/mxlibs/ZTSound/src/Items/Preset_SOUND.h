#pragma once
// The stored form of one sound: metadata (child key 0, a SoundInfoItem), the chunk wrapper
// (key 1, an EncryptionItem holding a PresetChunkItem) and the controller pages (key 2).
// Class frame: head (u64 size, "ZTSD", 101, 1), the carried base frame (item id 106),
// u32 1, u8 factory flag, u32 authoring application id, version record.
#include <cstdint>
#include <memory>

#include "BinaryChunk_SOUND.h"
#include "CarriedFrame_SOUND.h"
#include "Item_SOUND.h"
#include "VersionNumber_GP.h"

namespace ZT::SOUND {

class PresetChunkItem;

class Preset : public Item {
public:
    // Builds its children through the current factory (keys 0, 2, 1 in that container order)
    // and takes the authoring application from AuthoringApplicationInfo.
    Preset();
    Preset(const Preset& other);
    ~Preset() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;

    // "zt_factory_flag", "authoring-app", "authoring-app-version".
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;
    // Always false: a preset's children come from its constructor or from reading.
    bool appendChildItem(Item* child) override;

    // The stored factory flag is the flag AND AuthoringApplicationInfo's gate. 8 when the
    // version record could not be written.
    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // 6 for a data version other than 1, 8 for a version record that does not start with 1 or
    // fields that do not fit the frame.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    // Hands both to the chunk item; false when the preset has none.
    bool setWriteDelegate(const ChunkWriteDelegate& delegate, bool deferred);
    // Hands the stored chunk to the callback; false when there is no chunk item.
    bool exportPresetChunk(const ChunkExportCallback& callback) const;
    // The chunk item: the wrapper's first visible child, or the first child of its hidden
    // sub-item when that is a PresetChunkItem. Null without a wrapper under key 1.
    PresetChunkItem* findChunkItem() const;

    bool isFactoryContent() const { return m_bFactory; }
    void setFactoryContent(bool factory) { m_bFactory = factory; }
    uint32_t getAuthoringAppID() const { return m_uAuthoringAppID; }
    const ZT::GP::VersionNumber& getAuthoringAppVersion() const { return m_aAuthoringAppVersion; }
    void setAuthoringApp(uint32_t id, const ZT::GP::VersionNumber& version)
    {
        m_uAuthoringAppID = id;
        m_aAuthoringAppVersion = version;
    }

private:
    DETAIL::CarriedFrame m_baseFrame;
    bool m_bFactory = false;
    uint32_t m_uAuthoringAppID = 0;
    ZT::GP::VersionNumber m_aAuthoringAppVersion;
};

}  // namespace ZT::SOUND
