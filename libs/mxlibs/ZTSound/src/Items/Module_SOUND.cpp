/*
 * Builds, copies and stores a module with the identity of the application that made it. The
 * default constructor asks the current factory for the children, while writing and reading here
 * handle only the carried base frame and the module's own fields. Both sides must keep the order
 * id, version, module word.
 */
#include "Module_SOUND.h"

#include "AuthoringApplicationInfo_SOUND.h"
#include "ChunkWrapper_SOUND.h"
#include "ClassFrame_SOUND.h"
#include "ItemFactory_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

Module::Module()
{
    const AuthoringApplicationInfo& app = AuthoringApplicationInfo::getInstance();
    m_uAuthoringAppID = app.getAuthoringAppID();
    m_aAuthoringAppVersion = app.getAuthoringAppVersion();

    ItemFactory* factory = ItemFactory::getInstance();
    // Without a factory the module still has its application id and version, but no children.
    if (factory == nullptr)
        return;
    // The unique_ptr gives up the item only after the insert has succeeded, so a refused item is
    // destroyed here.
    if (std::unique_ptr<Item> info = factory->createItem(eItemIDSoundInfoItem, kDomainZTSD))
        if (insertChildItem(0, info.get()))
            (void)info.release();
    if (std::unique_ptr<Item> wrapper = DETAIL::createChunkWrapper(*factory, eItemIDBinaryChunkItem))
        if (insertChildItem(1, wrapper.get()))
            (void)wrapper.release();
}

// Starts from Item's copy, not from Module(), so no default children are requested from the
// factory for a copy.
Module::Module(const Module& other)
    : Item(other),
      m_baseFrame(other.m_baseFrame),
      m_uAuthoringAppID(other.m_uAuthoringAppID),
      m_aAuthoringAppVersion(other.m_aAuthoringAppVersion),
      m_uModuleWord(other.m_uModuleWord)
{
}

Module::~Module() = default;

uint32_t Module::getItemID() const
{
    return eItemIDModule;
}

std::unique_ptr<Item> Module::clone() const
{
    return std::make_unique<Module>(*this);
}

void Module::exportProperties(Properties&) const {}

void Module::importProperties(const Properties&) {}

ResultType Module::writeItem(Stream& stream, WriteContext&) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDModule);
    frame.writeCarriedFrame(m_baseFrame);
    stream.writeU32(m_uAuthoringAppID);
    (void)AuthoringApplicationInfo::writeVersion(stream, m_aAuthoringAppVersion);
    stream.writeU32(m_uModuleWord);
    return ResultType::eOk;
}

ResultType Module::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    // Data version, id, the version record's marker and count, the module word.
    ResultType result = frame.readCarriedFrame(*this, m_baseFrame, 4 + 4 + 8 + 4);
    if (!result)
        return result;
    const uint32_t id = stream.readU32();
    ZT::GP::VersionNumber version;
    if (!AuthoringApplicationInfo::readVersion(stream, version))
        return ResultType::eFailed;
    // The byte count given above covers only the version record's marker and count, so the
    // position after the record has to be checked before the module word is read.
    if (ctx.getRemainingBytes(stream) < 4 || DETAIL::getStreamPos(stream) > frame.getEnd())
        return ResultType::eFailed;
    // Id and version go through locals, so a failure above leaves these three members as they
    // were.
    m_uAuthoringAppID = id;
    m_aAuthoringAppVersion = version;
    m_uModuleWord = stream.readU32();
    return DETAIL::isStreamGood(stream) ? ResultType::eOk : ResultType::eFailed;
}

}  // namespace ZT::SOUND
