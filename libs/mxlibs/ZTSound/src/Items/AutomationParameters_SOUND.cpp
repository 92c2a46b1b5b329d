#include "AutomationParameters_SOUND.h"

#include "ItemTypes_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "StreamSizePatcher_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

namespace {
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

void AutomationParameters::exportProperties(Properties&) const {}

void AutomationParameters::importProperties(const Properties&) {}

ResultType AutomationParameters::writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const
{
    StreamSizePatcher frame(stream);
    stream.writeU32(kDomainZTSD);
    stream.writeU32(eItemIDAutomationParameters);
    stream.writeU32(1);
    const ResultType base = Item::writeItem(stream, ctx);
    if (!base)
        return base;
    stream.writeU32(1);
    stream.writeU32(uint32_t(m_aDescriptors.size()));
    for (const ParameterDescriptor& d : m_aDescriptors)
        d.write(stream);
    return ResultType::eOk;
}

ResultType AutomationParameters::readItem(ZT::GP::Stream& stream, ReadContext& ctx)
{
    uint64_t frameSize = 0;
    int64_t frameEnd = 0;
    ResultType result = readFrameHead(stream, ctx, frameSize, frameEnd);
    if (!result)
        return result;
    ReadContext::ExtentScope frame(ctx, stream, frameEnd);
    result = Item::readItem(stream, ctx);
    if (!result)
        return ResultType::eFailed;  // this class reports Item's data version as 8
    if (ctx.getRemainingBytes(stream) < 8)
        return ResultType::eFailed;
    if (stream.readU32() != 1)
        return ResultType::eBadFormatVersion;
    m_aDescriptors.clear();
    const uint32_t count = stream.readU32();
    if (count > ctx.getRemainingBytes(stream) / kMinDescriptorSize)
        return ResultType::eFailed;
    for (uint32_t i = 0; i < count; ++i) {
        ParameterDescriptor d;
        if (!d.read(stream) || DETAIL::getStreamPos(stream) > frameEnd)
            return ResultType::eFailed;
        m_aDescriptors.push_back(std::move(d));
    }
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
