#include "ModuleBank_SOUND.h"

#include "ItemTypes_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "StreamSizePatcher_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

ModuleBank::ModuleBank() = default;
ModuleBank::ModuleBank(const ModuleBank& other) = default;
ModuleBank::~ModuleBank() = default;

uint32_t ModuleBank::getItemID() const
{
    return eItemIDModuleBank;
}

std::unique_ptr<Item> ModuleBank::clone() const
{
    return std::make_unique<ModuleBank>(*this);
}

void ModuleBank::exportProperties(Properties&) const {}

void ModuleBank::importProperties(const Properties&) {}

bool ModuleBank::appendChildItem(Item* child)
{
    if (child == nullptr || !child->isDerivedFrom(eItemIDModule, kDomainZTSD))
        return false;
    return Item::appendChildItem(child);
}

ResultType ModuleBank::writeItem(Stream& stream, WriteContext& ctx) const
{
    StreamSizePatcher frame(stream);
    stream.writeU32(kDomainZTSD);
    stream.writeU32(eItemIDModuleBank);
    stream.writeU32(1);
    const ResultType base = Item::writeItem(stream, ctx);
    if (!base)
        return base;
    stream.writeU32(1);
    stream.writeWString(m_strName);
    return ResultType::eOk;
}

ResultType ModuleBank::readItem(Stream& stream, ReadContext& ctx)
{
    uint64_t frameSize = 0;
    int64_t frameEnd = 0;
    ResultType result = readFrameHead(stream, ctx, frameSize, frameEnd);
    if (!result)
        return result;
    ReadContext::ExtentScope frame(ctx, stream, frameEnd);
    result = Item::readItem(stream, ctx);
    if (!result)
        return result;
    if (ctx.getRemainingBytes(stream) < 8)
        return ResultType::eFailed;
    if (stream.readU32() != 1)
        return ResultType::eBadFormatVersion;
    std::string name = stream.readWString();
    if (!DETAIL::isStreamGood(stream) || DETAIL::getStreamPos(stream) > frameEnd)
        return ResultType::eFailed;
    m_strName = std::move(name);
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
