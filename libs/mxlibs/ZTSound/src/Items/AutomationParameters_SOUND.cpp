/*
 * Reads and writes a counted list of parameter descriptors behind Item's nested frame. writeItem
 * and readItem must keep the same field order, as must the descriptor's own write and read. On
 * reading, the count is tested against the bytes left and each descriptor against the end of the
 * frame.
 */
#include "AutomationParameters_SOUND.h"

#include "ClassFrame_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

namespace {
// The marker takes 4 bytes, the two empty names 4 each and the floats 12, so 4 + 8 + 12 = 24. It
// must stay a lower bound, since a larger value would refuse valid lists.
constexpr uint64_t kMinDescriptorSize = 24;  // marker, two empty names, three floats
}

bool ParameterDescriptor::read(ZT::GP::Stream& stream)
{
    if (stream.readU32() != 1)
        return false;
    m_strName = stream.readWString();
    m_strLabel = stream.readWString();
    m_fMinValue = stream.readF32();
    m_fMaxValue = stream.readF32();
    m_fDefaultValue = stream.readF32();
    // The reads are not checked one by one; the state after the last float decides. On failure the
    // fields may already be overwritten.
    return DETAIL::isStreamGood(stream);
}

void ParameterDescriptor::write(ZT::GP::Stream& stream) const
{
    stream.writeU32(1);
    stream.writeWString(m_strName);
    stream.writeWString(m_strLabel);
    stream.writeF32(m_fMinValue);
    stream.writeF32(m_fMaxValue);
    stream.writeF32(m_fDefaultValue);
}

AutomationParameters::~AutomationParameters() = default;

uint32_t AutomationParameters::getItemID() const
{
    return eItemIDAutomationParameters;
}

std::unique_ptr<Item> AutomationParameters::clone() const
{
    return std::make_unique<AutomationParameters>(*this);
}

// Does not call Item's version, so neither Item's properties nor the descriptors are exported
// through this class.
void AutomationParameters::exportProperties(Properties&) const {}

void AutomationParameters::importProperties(const Properties&) {}

ResultType AutomationParameters::writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDAutomationParameters);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;
    stream.writeU32(uint32_t(m_aDescriptors.size()));
    for (const ParameterDescriptor& d : m_aDescriptors)
        d.write(stream);
    return ResultType::eOk;
}

ResultType AutomationParameters::readItem(ZT::GP::Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    ResultType result = frame.readHead();
    if (!result)
        return result;
    result = Item::readItem(stream, ctx);
    if (!result)
        return ResultType::eFailed;  // this class reports Item's data version as 8
    result = frame.readDataVersion(8);
    if (!result)
        return result;
    // Cleared only after the head, Item's frame and the data version were accepted; an earlier
    // failure keeps the old list.
    m_aDescriptors.clear();
    const uint32_t count = stream.readU32();
    // With 100 bytes left, 100 / 24 gives 4, so a count of 5 is refused before the loop starts.
    if (count > ctx.getRemainingBytes(stream) / kMinDescriptorSize)
        return ResultType::eFailed;
    for (uint32_t i = 0; i < count; ++i) {
        ParameterDescriptor d;
        // The stream can hold other data behind this frame, so a good state alone does not show
        // that the descriptor ended inside it.
        if (!d.read(stream) || DETAIL::getStreamPos(stream) > frame.getEnd())
            return ResultType::eFailed;
        m_aDescriptors.push_back(std::move(d));
    }
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
