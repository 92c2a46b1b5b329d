/*
 * Puts media and references into an item tree as four item classes. Each write opens a class
 * frame, lets the frame helper store the base item, and then appends the class's own fields; each
 * read mirrors that, so field order must stay equal on both sides. A failed base frame ends the
 * call before any own field is touched. Resources has no fields and works through three keyed
 * folders made in its constructor, which later appends and counts look up again by key.
 * AudioSampleItem alone recovers from bad content, replacing a damaged block with an empty one.
 */
#include "ResourceItems_SOUND.h"

#include <fmt/format.h>

#include "ClassFrame_SOUND.h"
#include "IStorage_GP.h"
#include "ItemFactory_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "StringUtil_GP.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

using ZT::GP::IStorage;
using ZT::GP::Stream;

// ---- Resources ----------------------------------------------------------------------------

Resources::Resources()
{
    ItemFactory* factory = ItemFactory::getInstance();
    if (factory == nullptr)
        return;
    // The folders go in under fixed keys through insertChildItem, not through appendChildItem,
    // which sorts by item type and looks for folders that do not exist yet.
    for (uint32_t key : {kSamplesKey, kPicturesKey, kGenericBinariesKey}) {
        std::unique_ptr<Item> folder = factory->createItem(eItemIDItem, kDomainZTSD);
        // Ownership passes to the tree only when the insert succeeds. Releasing earlier would leak
        // a folder that was refused; as it stands, the unique_ptr destroys it.
        if (folder && insertChildItem(key, folder.get()))
            (void)folder.release();
    }
}

Resources::~Resources() = default;

uint32_t Resources::getItemID() const
{
    return eItemIDResources;
}

std::unique_ptr<Item> Resources::clone() const
{
    return std::make_unique<Resources>(*this);
}

void Resources::exportProperties(Properties& props) const
{
    // Counts the direct children of one folder, so items nested deeper are not included.
    const auto count = [this](uint32_t key) {
        const Item* folder = getChildren().findItem(key);
        return folder != nullptr ? folder->getNumChildItems() : 0u;
    };
    props.append("num-samples", count(kSamplesKey));
    props.append("num-pictures", count(kPicturesKey));
    props.append("num-generic-binaries", count(kGenericBinariesKey));
}

// The exported counts are derived from the folders, so there is nothing to set from them.
void Resources::importProperties(const Properties&) {}

// Routes the child by type to a folder, so it ends up one level below this item and not among its
// direct children. A true result comes from the folder's own append.
bool Resources::appendChildItem(Item* child)
{
    if (child == nullptr)
        return false;
    uint32_t key = 0;
    // Pictures first: every picture is also a binary chunk item.
    if (child->isDerivedFrom(eItemIDPictureItem, kDomainZTSD))
        key = kPicturesKey;
    else if (child->isDerivedFrom(eItemIDBinaryChunkItem, kDomainZTSD))
        key = kGenericBinariesKey;
    else if (child->isDerivedFrom(eItemIDAudioSampleItem, kDomainZTSD))
        key = kSamplesKey;
    else
        return false;
    Item* folder = getChildren().findItem(key);
    return folder != nullptr && folder->appendChildItem(child);
}

ResultType Resources::writeItem(Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDResources);
    return frame.writeItemFrame(*this, ctx);
}

ResultType Resources::readItem(Stream& stream, ReadContext& ctx)
{
    // The 4 covers the u32 that follows the base frame; this class adds no fields after it.
    DETAIL::ClassFrameReader frame(stream, ctx);
    return frame.readItemFrame(*this, 4);
}

// ---- InternalResourceReferenceItem --------------------------------------------------------

InternalResourceReferenceItem::~InternalResourceReferenceItem() = default;

uint32_t InternalResourceReferenceItem::getItemID() const
{
    return eItemIDInternalResourceReferenceItem;
}

std::unique_ptr<Item> InternalResourceReferenceItem::clone() const
{
    return std::make_unique<InternalResourceReferenceItem>(*this);
}

void InternalResourceReferenceItem::exportProperties(Properties& props) const
{
    props.append("resource-type", fmt::format("{}", int32_t(m_uResourceType)));
    props.append("ref-id", m_uRefId);
}

// Each key is handled alone: a field changes only if its key is present and its text parses, so a
// bad resource-type does not stop ref-id from being taken. The type is not checked against the
// enum.
void InternalResourceReferenceItem::importProperties(const Properties& props)
{
    std::string text;
    unsigned int value = 0;
    if (props.getValue("resource-type", text) && ZT::GP::StringUtil::getUnsigned(text, value, 0) != std::string::npos)
        m_uResourceType = Resources::ResourceType(value);
    if (props.getValue("ref-id", text) && ZT::GP::StringUtil::getUnsigned(text, value, 0) != std::string::npos)
        m_uRefId = value;
}

ResultType InternalResourceReferenceItem::writeItem(Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDInternalResourceReferenceItem);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;
    stream.writeU32(m_uResourceType);
    stream.writeU32(m_uRefId);
    return ResultType::eOk;
}

ResultType InternalResourceReferenceItem::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    // 12 is the leading u32 plus the two u32 fields read below, 4 + 4 + 4.
    ResultType result = frame.readItemFrame(*this, 12);
    if (!result)
        return result;
    // The enum has a fixed uint32_t base, so a stored value outside the three names, such as 7, is
    // held as it is and written back unchanged.
    m_uResourceType = Resources::ResourceType(stream.readU32());
    m_uRefId = stream.readU32();
    return ResultType::eOk;
}

// ---- ExternalFileReference ----------------------------------------------------------------

ExternalFileReference::~ExternalFileReference() = default;

uint32_t ExternalFileReference::getItemID() const
{
    return eItemIDExternalFileReference;
}

std::unique_ptr<Item> ExternalFileReference::clone() const
{
    return std::make_unique<ExternalFileReference>(*this);
}

void ExternalFileReference::exportProperties(Properties& props) const
{
    std::string text;
    m_reference.get(text);
    props.append("value", text);
}

// The exported text is for reading only; importing leaves the reference as it was.
void ExternalFileReference::importProperties(const Properties&) {}

ResultType ExternalFileReference::writeItem(Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDExternalFileReference);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;
    return m_reference.write(stream) ? ResultType::eOk : ResultType::eFailed;
}

ResultType ExternalFileReference::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    ResultType result = frame.readItemFrame(*this, 4);
    if (!result)
        return result;
    // The reference is given the frame's end because its opaque block runs up to there.
    return m_reference.read(stream, frame.getEnd()) ? ResultType::eOk : ResultType::eFailed;
}

// ---- AudioSampleItem ----------------------------------------------------------------------

AudioSampleItem::AudioSampleItem() : m_pAudioBlock(std::make_unique<ZT::AB::AudioBlock>()) {}

// The block is held by unique_ptr, so a copy needs its own buffers, filled sample by sample. The
// source's block must not be null.
AudioSampleItem::AudioSampleItem(const AudioSampleItem& other)
    : Item(other), m_uSampleRate(other.m_uSampleRate), m_pAudioBlock(std::make_unique<ZT::AB::AudioBlock>())
{
    const ZT::AB::AudioBlock& src = *other.m_pAudioBlock;
    const uint32_t channels = src.getNumChannels();
    const uint32_t frames = src.getFrames();
    m_pAudioBlock->allocateBuffers(channels, frames);
    for (uint32_t c = 0; c < channels; ++c) {
        float* dst = m_pAudioBlock->getChannel(c);
        const float* from = src.getChannel(c);
        // A channel without a destination buffer is skipped, and one without source data is filled
        // with silence.
        for (uint32_t i = 0; dst != nullptr && i < frames; ++i)
            dst[i] = from != nullptr ? from[i] : 0.0f;
    }
}

AudioSampleItem::~AudioSampleItem() = default;

uint32_t AudioSampleItem::getItemID() const
{
    return eItemIDAudioSampleItem;
}

std::unique_ptr<Item> AudioSampleItem::clone() const
{
    return std::make_unique<AudioSampleItem>(*this);
}

// "num-samples" is the frame count of one channel: a stereo block of 1000 frames exports 1000, not
// 2000.
void AudioSampleItem::exportProperties(Properties& props) const
{
    props.append("sample-rate", m_uSampleRate);
    props.append("num-samples", m_pAudioBlock->getFrames());
    props.append("num-channels", m_pAudioBlock->getNumChannels());
}

void AudioSampleItem::importProperties(const Properties&) {}

ResultType AudioSampleItem::writeItem(Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDAudioSampleItem);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;
    stream.writeU32(m_uSampleRate);
    m_pAudioBlock->save(stream);
    return ResultType::eOk;
}

ResultType AudioSampleItem::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    // 8 is the leading u32 plus the sample rate; the audio block's size is checked separately
    // below.
    ResultType result = frame.readItemFrame(*this, 8);
    if (!result)
        return result;
    m_uSampleRate = stream.readU32();

    // A fresh block: loading into a used one keeps its larger channel count.
    m_pAudioBlock = std::make_unique<ZT::AB::AudioBlock>();
    // Remembered because the dimensions are read ahead here and then read again by load.
    const int64_t blockStart = DETAIL::getStreamPos(stream);
    const uint64_t remaining = ctx.getRemainingBytes(stream);
    bool fits = false;
    // 12 is the three u32 values read ahead, and this test also keeps remaining - 12 from
    // wrapping. With 812 bytes remaining, 2 channels of 100 frames need 2 * 100 * 4 = 800 bytes
    // and fit; 101 frames need 808 and do not. The product is formed in 64 bits, so large counts
    // cannot wrap to a small size.
    if (remaining >= 12) {
        stream.readU32();  // the block's own marker, checked by load
        const uint32_t frames = stream.readU32();
        const uint32_t channels = stream.readU32();
        // The samples must lie inside this frame: dimensions are checked before the block
        // allocates for them.
        fits = channels <= ZT::AB::ConstAudioBlock::kMaxChannels &&
               uint64_t(channels) * frames * sizeof(float) <= remaining - 12;
    }
    // Goes back even when the dimensions do not fit. Without it, load would start after the values
    // it has to read itself.
    stream.getStorage()->seek64(blockStart, IStorage::eSeekStart);
    if (!fits || !m_pAudioBlock->load(stream)) {
        // A damaged block reads as an empty one; the next field starts at the frame's end.
        m_pAudioBlock = std::make_unique<ZT::AB::AudioBlock>();
        // A failed load may stop at any position, so the stream is placed explicitly. The sample
        // rate already read is kept.
        stream.getStorage()->seek64(frame.getEnd(), IStorage::eSeekStart);
    }
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
