/*
 * Stores a sub-tree stamped with an application's id and version, and shows its children only
 * while that id equals the running application's. The hooks bracket the transfer: children are
 * hidden before a write and shown again after a write or a read if the ids match. Both the initial
 * stamp and the ownership test come from AuthoringApplicationInfo, so that record has to be filled
 * before items are created.
 */
#include "AppSpecific_SOUND.h"

#include "AuthoringApplicationInfo_SOUND.h"
#include "ClassFrame_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "ReadContext_SOUND.h"
#include "Stream_GP.h"
#include "VersionNumber_COMMONS.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

// The stamp is taken once, here; readItem and setAuthoringApp can replace it later.
AppSpecific::AppSpecific()
{
    m_bUseCompression = false;
    const AuthoringApplicationInfo& app = AuthoringApplicationInfo::getInstance();
    m_uAuthoringAppID = app.getAuthoringAppID();
    m_aAuthoringAppVersion = app.getAuthoringAppVersion();
}

AppSpecific::AppSpecific(const AppSpecific& other)
    : SubtreeItem(other), m_uAuthoringAppID(other.m_uAuthoringAppID), m_aAuthoringAppVersion(other.m_aAuthoringAppVersion)
{
}

AppSpecific::~AppSpecific() = default;

uint32_t AppSpecific::getItemID() const
{
    return eItemIDAppSpecific;
}

std::unique_ptr<Item> AppSpecific::clone() const
{
    auto copy = std::make_unique<AppSpecific>(*this);
    // Set after the copy, so the clone starts uncompressed whatever the source's setting was.
    copy->m_bUseCompression = false;
    return copy;
}

bool AppSpecific::isOwnedByRunningApp() const
{
    return AuthoringApplicationInfo::getInstance().getAuthoringAppID() == m_uAuthoringAppID;
}

void AppSpecific::onItemWriteInitiated(Stream& stream, WriteContext& ctx) const
{
    SubtreeItem::onItemWriteInitiated(stream, ctx);
    // Writing moves the children between the item and its hidden sub-item; the tree itself is
    // never const, only this write path is.
    const_cast<AppSpecific*>(this)->hideSubtree();
}

void AppSpecific::onItemWriteCompleted(Stream& stream, WriteContext& ctx) const
{
    SubtreeItem::onItemWriteCompleted(stream, ctx);
    // For another application's id nothing is shown, so the children stay hidden after the write.
    if (isOwnedByRunningApp())
        const_cast<AppSpecific*>(this)->showSubtree();
}

void AppSpecific::onItemReadCompleted(Stream& stream, ReadContext& ctx)
{
    SubtreeItem::onItemReadCompleted(stream, ctx);
    if (isOwnedByRunningApp())
        showSubtree();
}

ResultType AppSpecific::writeItem(Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDAppSpecific);
    bool wroteKept = false;
    const ResultType base = writeSubtreeFrame(stream, ctx, wroteKept);
    if (!base)
        return base;
    // The class's own fields follow the nested sub-tree frame; readItem relies on this order.
    frame.writeDataVersion();
    stream.writeU32(m_uAuthoringAppID);
    stream.writeWString(zt::commons::toString(m_aAuthoringAppVersion, 4));
    return ResultType::eOk;
}

ResultType AppSpecific::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    ResultType result = frame.readHead();
    if (!result)
        return result;
    bool wasCompressed = false;
    result = readSubtreeFrame(stream, ctx, wasCompressed);
    // Decompression runs only if the frame was read, was stored compressed and decompressOnRead
    // agrees. Its outcome replaces result, so a failure here is reported like a failed frame.
    if (result && wasCompressed && decompressOnRead(ctx))
        result = decompressInputStream(ctx);
    if (!result)
        return ResultType::eFailed;
    result = frame.readDataVersion(12);
    if (!result)
        return result;
    const uint32_t id = stream.readU32();
    // The string is read into a local before either field is assigned, so a failure leaves the old
    // id and version together.
    std::string version;
    if (!frame.readWString(version))
        return ResultType::eFailed;
    m_uAuthoringAppID = id;
    m_aAuthoringAppVersion = zt::commons::toVersionNumber(version);
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
