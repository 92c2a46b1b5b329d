/*
 * Reads and writes an item as its known base class T while keeping the bytes of the outer classes
 * as they came. The frame heads given at construction drive both directions: readItem and
 * writeItem call getOuterFrames, which finds T's frame and derives from the nested sizes how many
 * bytes each outer class owns. If the outer classes own bytes, readItem must have filled the tail
 * before writeItem can succeed. The template bodies live here, so other sources link against the
 * instantiations listed at the end.
 */
#include "GenericItem_SOUND.h"

#include "AppSpecific_SOUND.h"
#include "AutomationParameters_SOUND.h"
#include "BankContainer_SOUND.h"
#include "Bank_SOUND.h"
#include "BinaryChunkItem_SOUND.h"
#include "ControllerAssignments_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "IStorage_GP.h"
#include "ItemHeader_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "ModuleBank_SOUND.h"
#include "Module_SOUND.h"
#include "PictureItem_SOUND.h"
#include "PresetChunkItem_SOUND.h"
#include "PresetContainer_SOUND.h"
#include "Preset_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "RepositoryRoot_SOUND.h"
#include "ResourceItems_SOUND.h"
#include "SoundInfoItem_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"
#include "SubtreeItem_SOUND.h"

namespace ZT::SOUND {

using ZT::GP::IStorage;
using ZT::GP::Stream;

template <class T>
GenericItem<T>::GenericItem(const ItemFrameStack& frames) : m_aFrames(frames)
{
}

// Frames and tail are copied together, because writeItem rejects a tail whose length differs from
// the counts derived from the frames.
template <class T>
GenericItem<T>::GenericItem(const GenericItem& other) : T(other), m_aFrames(other.m_aFrames), m_aTail(other.m_aTail)
{
}

template <class T>
GenericItem<T>::~GenericItem() = default;

template <class T>
uint32_t GenericItem<T>::getDomainID() const
{
    return m_aFrames.empty() ? 0 : m_aFrames.front().m_uDomainID;
}

template <class T>
uint32_t GenericItem<T>::getItemID() const
{
    return m_aFrames.empty() ? 0 : m_aFrames.front().m_uItemID;
}

template <class T>
const std::string& GenericItem<T>::getItemName() const
{
    // One per instance; a function-local static is built once even under concurrent calls.
    static const std::string s_strName = "Generic" + getItemTypeName(getBaseItemID());
    return s_strName;
}

template <class T>
bool GenericItem<T>::isDerivedFrom(uint32_t itemID, uint32_t domainID) const
{
    if (!m_aFrames.empty() && m_aFrames.front().m_uItemID == itemID && m_aFrames.front().m_uDomainID == domainID)
        return true;
    // T's answer from its own id: T's isDerivedFrom would ask the overridden getItemID.
    return isItemTypeDerivedFrom(getBaseItemID(), itemID, domainID);
}

template <class T>
std::unique_ptr<Item> GenericItem<T>::clone() const
{
    // Goes through the copy constructor, so a clone of an item that was read can be written
    // without being read again.
    return std::make_unique<GenericItem>(*this);
}

template <class T>
void GenericItem<T>::exportProperties(Properties& props) const
{
    props.append("generic-item-size", uint32_t(m_aTail.size()));
    T::exportProperties(props);
}

template <class T>
int GenericItem<T>::findBaseFrame() const
{
    const uint32_t baseID = getBaseItemID();
    // Runs from the outermost frame inwards. An item id counts only together with its domain, so a
    // foreign class that happens to use T's number is passed over.
    for (size_t i = 0; i < m_aFrames.size(); ++i)
        if (m_aFrames[i].m_uDomainID == kDomainZTSD && m_aFrames[i].m_uItemID == baseID)
            return int(i);
    return -1;
}

template <class T>
bool GenericItem<T>::getOuterFrames(size_t& k, std::vector<uint64_t>& counts, uint64_t& tailLength) const
{
    const int base = findBaseFrame();
    if (base < 0)
        return false;
    k = size_t(base);
    counts.assign(k, 0);
    // With frame sizes 100 (U0), 70 (U1) and 40 (T) and heads of 20 bytes, U0 owns 100 - 20 - 70 =
    // 10 bytes and U1 owns 70 - 20 - 40 = 10.
    for (size_t i = 0; i < k; ++i) {
        const uint64_t outer = m_aFrames[i].m_uFrameSize;
        const uint64_t inner = m_aFrames[i + 1].m_uFrameSize;  // Ui+1, or T's frame for i = k-1
        // Every outer frame holds its own head and the frame it encloses.
        if (outer < kFrameHeadSize || outer - kFrameHeadSize < inner)
            return false;
        // Cannot wrap below zero: the test above has shown that outer holds at least the head plus
        // inner.
        counts[i] = outer - kFrameHeadSize - inner;
    }
    // The sum comes down to the outermost size less k heads and T's frame, so it stays below that
    // size and cannot overflow. In the example it is 100 - 40 - 40 = 20.
    tailLength = 0;
    for (uint64_t c : counts)
        tailLength += c;
    return true;
}

template <class T>
ResultType GenericItem<T>::readItem(Stream& stream, ReadContext& ctx)
{
    size_t k = 0;
    std::vector<uint64_t> counts;
    uint64_t tailLength = 0;
    if (!getOuterFrames(k, counts, tailLength))
        return ResultType::eFailed;
    const uint64_t baseSize = m_aFrames[k].m_uFrameSize;
    // The outermost frame encloses all the others, so this one test covers the heads, T's frame
    // and the tail before any of them is consumed.
    if (m_aFrames.front().m_uFrameSize > ctx.getRemainingBytes(stream))
        return ResultType::eFailed;

    // Skips 20 bytes per outer class, which leaves the stream on T's own head, where T::readItem
    // has to start.
    for (size_t i = 0; i < k; ++i) {
        stream.readU64();  // the chain already holds these heads: they were peeked here
        stream.readU32();
        stream.readU32();
        stream.readU32();
    }
    const int64_t baseStart = DETAIL::getStreamPos(stream);
    const int64_t baseEnd = baseStart + int64_t(baseSize);
    {
        // T reads its own frame and nothing of the tail behind it.
        ReadContext::ExtentScope baseExtent(ctx, stream, baseEnd);
        // The qualified call bypasses virtual dispatch; an unqualified one would come straight
        // back to this override.
        const ResultType result = T::readItem(stream, ctx);
        if (!result)
            return result;
    }
    const int64_t pos = DETAIL::getStreamPos(stream);
    if (!DETAIL::isStreamGood(stream) || pos > baseEnd)
        return ResultType::eFailed;
    // The outer classes' bytes begin exactly at baseEnd. Starting the tail any earlier would mix
    // T's leftovers into it and shift every slice that writeItem cuts from it.
    if (pos < baseEnd)
        stream.getStorage()->seek64(baseEnd, IStorage::eSeekStart);  // bytes T left unread in its frame

    // Filled as a local first, so a short read leaves the tail of an earlier read in place.
    std::vector<uint8_t> tail;
    if (tailLength != 0) {
        // The block lies inside the item: a length beyond the bytes left is damage, found
        // before anything is allocated for it.
        if (tailLength > ctx.getRemainingBytes(stream))
            return ResultType::eFailed;
        tail.resize(size_t(tailLength));
        if (stream.getStorage()->read(tail.data(), tail.size()) != tail.size())
            return ResultType::eFailed;
    }
    m_aTail = std::move(tail);
    return ResultType::eOk;
}

template <class T>
ResultType GenericItem<T>::writeItem(Stream& stream, WriteContext& ctx) const
{
    size_t k = 0;
    std::vector<uint64_t> counts;
    uint64_t tailLength = 0;
    if (!getOuterFrames(k, counts, tailLength))
        return ResultType::eFailed;
    // The loop at the end slices the tail by the counts without further checks, so the lengths
    // must agree exactly. An item whose outer classes own no bytes passes with an empty tail.
    if (tailLength != m_aTail.size())
        return ResultType::eFailed;  // never read: there are no own bytes to give back

    std::vector<int64_t> headPos(k);
    // Heads go out outermost first, and each position is kept because the final size is known only
    // after everything inside the frame has been written.
    for (size_t i = 0; i < k; ++i) {
        headPos[i] = DETAIL::getStreamPos(stream);
        stream.writeU64(m_aFrames[i].m_uFrameSize);  // patched below
        stream.writeU32(m_aFrames[i].m_uDomainID);
        stream.writeU32(m_aFrames[i].m_uItemID);
        stream.writeU32(m_aFrames[i].m_uFrameVersion);
    }
    // T may write a frame of another size than the one it was read from, so the stored outer sizes
    // cannot simply be reused.
    const ResultType result = T::writeItem(stream, ctx);
    if (!result)
        return result;
    if (k == 0)
        return ResultType::eOk;

    IStorage* storage = stream.getStorage();
    size_t offset = 0;
    // Frames close from the inside out, which is also the order of the tail's slices. The test
    // comes before the decrement, so the unsigned index stops after 0. If T's frame in the example
    // grew from 40 to 48 bytes, U1 would get 20 + 48 + 10 = 78 and U0 20 + 78 + 10 = 108.
    for (size_t i = k; i-- > 0;) {
        if (counts[i] != 0)
            stream.writeRaw(m_aTail.data() + offset, size_t(counts[i]));
        offset += size_t(counts[i]);
        const int64_t end = DETAIL::getStreamPos(stream);
        // The size counts from the head's first byte. The position must return to the end
        // afterwards, since the next outer class appends its bytes there.
        storage->seek64(headPos[i], IStorage::eSeekStart);
        stream.writeU64(uint64_t(end - headPos[i]));
        storage->seek64(end, IStorage::eSeekStart);
    }
    return ResultType::eOk;
}

// Using GenericItem with a T that is not in this list compiles elsewhere but does not link.
template class GenericItem<Item>;
template class GenericItem<Bank>;
template class GenericItem<Preset>;
template class GenericItem<BankContainer>;
template class GenericItem<PresetContainer>;
template class GenericItem<BinaryChunkItem>;
template class GenericItem<SoundInfoItem>;
template class GenericItem<PresetChunkItem>;
template class GenericItem<ExternalFileReference>;
template class GenericItem<Resources>;
template class GenericItem<AudioSampleItem>;
template class GenericItem<InternalResourceReferenceItem>;
template class GenericItem<PictureItem>;
template class GenericItem<SubtreeItem>;
template class GenericItem<EncryptionItem>;
template class GenericItem<AppSpecific>;
template class GenericItem<RepositoryRoot>;
template class GenericItem<AutomationParameters>;
template class GenericItem<ControllerAssignments>;
template class GenericItem<Module>;
template class GenericItem<ModuleBank>;

}  // namespace ZT::SOUND
