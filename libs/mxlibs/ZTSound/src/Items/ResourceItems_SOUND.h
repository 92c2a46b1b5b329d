#pragma once
// Items that let a container carry media and references besides presets. The products create
// none of them: they are read, kept and written back whole. Every class frame is the head, the
// base class's frame, u32 1 and the class's own fields:
//   Resources (111)                      none; its content is the three folder children
//   InternalResourceReferenceItem (113)  u32 resource type, u32 ref id
//   ExternalFileReference (110)          the file reference, its opaque block to the frame end
//   AudioSampleItem (112)                u32 sample rate, the audio block's stream form
#include <cstdint>
#include <memory>

#include "AudioBlock_AB.h"
#include "FileReference_SOUND.h"
#include "Item_SOUND.h"

namespace ZT::SOUND {

class Resources : public Item {
public:
    enum ResourceType : uint32_t {
        eResourceSample = 0,
        eResourcePicture = 1,
        eResourceGenericBinary = 2,
    };
    // Folder keys.
    static constexpr uint32_t kSamplesKey = 100;
    static constexpr uint32_t kPicturesKey = 101;
    static constexpr uint32_t kGenericBinariesKey = 102;

    // Three plain folders made by the current item factory (a folder it does not make is missing).
    Resources();
    Resources(const Resources& other) = default;
    ~Resources() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    // "num-samples", "num-pictures", "num-generic-binaries": 0 for a missing folder.
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;
    // Files pictures, other binary chunks and audio samples into their folder; false (nothing
    // appended, the caller keeps the item) for anything else or a missing folder.
    bool appendChildItem(Item* child) override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;
};

class InternalResourceReferenceItem : public Item {
public:
    InternalResourceReferenceItem() = default;
    InternalResourceReferenceItem(const InternalResourceReferenceItem& other) = default;
    ~InternalResourceReferenceItem() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    void exportProperties(Properties& props) const override;
    // "resource-type" and "ref-id" as unsigned decimals; absent or unparsable keys change nothing.
    void importProperties(const Properties& props) override;
    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    Resources::ResourceType m_uResourceType = Resources::eResourceSample;
    uint32_t m_uRefId = 0xFFFFFFFF;
};

class ExternalFileReference : public Item {
public:
    ExternalFileReference() = default;
    ExternalFileReference(const ExternalFileReference& other) = default;
    ~ExternalFileReference() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;
    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    FileReference m_reference;
};

class AudioSampleItem : public Item {
public:
    AudioSampleItem();
    AudioSampleItem(const AudioSampleItem& other);
    ~AudioSampleItem() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;
    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // A damaged audio block (dimensions beyond the frame) still reads as 0 with an empty block;
    // reading goes on at the frame's end.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    uint32_t m_uSampleRate = 0;
    std::unique_ptr<ZT::AB::AudioBlock> m_pAudioBlock;
};

}  // namespace ZT::SOUND
