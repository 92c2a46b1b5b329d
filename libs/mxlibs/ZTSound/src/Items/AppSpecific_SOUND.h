#pragma once
// A sub-tree that belongs to one authoring application: only that application sees its
// children; every other application carries them through unseen in the hidden sub-item.
// Class frame: head (item id 117), the sub-tree item's frame, u32 1, u32 authoring
// application id, the version's four dotted parts as a wide string.
#include <cstdint>

#include "SubtreeItem_SOUND.h"
#include "VersionNumber_GP.h"

namespace ZT::SOUND {

class AppSpecific : public SubtreeItem {
public:
    // Compression off; the authoring application from AuthoringApplicationInfo.
    AppSpecific();
    AppSpecific(const AppSpecific& other);
    ~AppSpecific() override;

    uint32_t getItemID() const override;
    // A copy with compression off.
    std::unique_ptr<Item> clone() const override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // Any failure of the sub-tree frame is 8; 6 for a data version other than 1.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    // Every child travels inside the frame, so the children block is empty.
    void onItemWriteInitiated(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // The owner sees the children again after each write and each read.
    void onItemWriteCompleted(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    void onItemReadCompleted(ZT::GP::Stream& stream, ReadContext& ctx) override;

    uint32_t getAuthoringAppID() const { return m_uAuthoringAppID; }
    const ZT::GP::VersionNumber& getAuthoringAppVersion() const { return m_aAuthoringAppVersion; }
    void setAuthoringApp(uint32_t id, const ZT::GP::VersionNumber& version)
    {
        m_uAuthoringAppID = id;
        m_aAuthoringAppVersion = version;
    }

private:
    bool isOwnedByRunningApp() const;

    uint32_t m_uAuthoringAppID = 0;
    ZT::GP::VersionNumber m_aAuthoringAppVersion;
};

}  // namespace ZT::SOUND
