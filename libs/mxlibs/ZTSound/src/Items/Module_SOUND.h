#pragma once
// A module, built like a preset: metadata (key 0, a SoundInfoItem) and a chunk wrapper (key 1,
// an EncryptionItem holding a BinaryChunkItem). Class frame: head (item id 122), the carried
// base frame (item id 106), u32 1, u32 authoring application id, version record, u32 module
// word (carried, not interpreted).
#include <cstdint>

#include "CarriedFrame_SOUND.h"
#include "Item_SOUND.h"
#include "VersionNumber_GP.h"

namespace ZT::SOUND {

class Module : public Item {
public:
    Module();
    Module(const Module& other);
    ~Module() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;

    // The version record's answer does not change the result.
    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // 6 for a data version other than 1, 8 for a version record that does not start with 1 or
    // fields that do not fit the frame.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    uint32_t getAuthoringAppID() const { return m_uAuthoringAppID; }
    const ZT::GP::VersionNumber& getAuthoringAppVersion() const { return m_aAuthoringAppVersion; }
    uint32_t getModuleWord() const { return m_uModuleWord; }

private:
    DETAIL::CarriedFrame m_baseFrame;
    uint32_t m_uAuthoringAppID = 0;
    ZT::GP::VersionNumber m_aAuthoringAppVersion;
    uint32_t m_uModuleWord = 0;
};

}  // namespace ZT::SOUND
