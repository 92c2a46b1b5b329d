/*
 * Builds a preset's fixed set of children, stores its origin and factory flag, and gives access to
 * the chunk inside its wrapper. The constructor makes the children through the current factory
 * under fixed keys. Delegates and exports both go through findChunkItem, which looks in the
 * wrapper's visible place first and then in the hidden one. Writing and reading here cover only
 * the preset's own frame, in the order flag, id, version.
 */
#include "Preset_SOUND.h"

#include "AuthoringApplicationInfo_SOUND.h"
#include "ChunkWrapper_SOUND.h"
#include "ClassFrame_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "ItemFactory_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "PresetChunkItem_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"
#include "StringUtil_GP.h"
#include "VersionNumber_COMMONS.h"

namespace ZT::SOUND {

using ZT::GP::Stream;

namespace {

constexpr uint32_t kKeySoundInfo = 0;
// findChunkItem looks the wrapper up by this key and not by position, since the constructor
// inserts the wrapper last.
constexpr uint32_t kKeyChunkWrapper = 1;
constexpr uint32_t kKeyControllers = 2;

}  // namespace

Preset::Preset()
{
    const AuthoringApplicationInfo& app = AuthoringApplicationInfo::getInstance();
    m_uAuthoringAppID = app.getAuthoringAppID();
    m_aAuthoringAppVersion = app.getAuthoringAppVersion();

    ItemFactory* factory = ItemFactory::getInstance();
    // Such a preset has its application id and version but no children, so setWriteDelegate and
    // exportPresetChunk answer false.
    if (factory == nullptr)
        return;
    // A child the key refuses is destroyed by its unique_ptr.
    if (std::unique_ptr<Item> info = factory->createItem(eItemIDSoundInfoItem, kDomainZTSD))
        if (insertChildItem(kKeySoundInfo, info.get()))
            (void)info.release();
    if (std::unique_ptr<Item> controllers = factory->createItem(eItemIDControllerAssignments, kDomainZTSD))
        if (insertChildItem(kKeyControllers, controllers.get()))
            (void)controllers.release();
    if (std::unique_ptr<Item> wrapper = DETAIL::createChunkWrapper(*factory, eItemIDPresetChunkItem))
        if (insertChildItem(kKeyChunkWrapper, wrapper.get()))
            (void)wrapper.release();
}

// Starts from Item's copy, not from Preset(), so the factory is not asked for default children and
// the application data comes from the source.
Preset::Preset(const Preset& other)
    : Item(other),
      m_baseFrame(other.m_baseFrame),
      m_bFactory(other.m_bFactory),
      m_uAuthoringAppID(other.m_uAuthoringAppID),
      m_aAuthoringAppVersion(other.m_aAuthoringAppVersion)
{
}

Preset::~Preset() = default;

uint32_t Preset::getItemID() const
{
    return eItemIDPreset;
}

std::unique_ptr<Item> Preset::clone() const
{
    return std::make_unique<Preset>(*this);
}

void Preset::exportProperties(Properties& props) const
{
    props.append("zt_factory_flag", m_bFactory);
    props.append("authoring-app", m_uAuthoringAppID);
    props.append("authoring-app-version", zt::commons::toString(m_aAuthoringAppVersion, 4));
}

void Preset::importProperties(const Properties& props)
{
    std::string text;
    unsigned int id = 0;
    // The id changes only when the key is present and its text parses. The factory flag is
    // exported but not taken back here.
    if (props.getValue("authoring-app", text) && ZT::GP::StringUtil::getUnsigned(text, id, 0) != ZT::GP::StringUtil::npos)
        m_uAuthoringAppID = id;
    // Cleared so that the id's text cannot be parsed as a version when the version key is absent.
    text.clear();
    props.getValue("authoring-app-version", text);
    m_aAuthoringAppVersion = zt::commons::toVersionNumber(text);
}

bool Preset::appendChildItem(Item*)
{
    // The constructor is not affected by this refusal, because it places its children with
    // insertChildItem under their keys.
    return false;
}

PresetChunkItem* Preset::findChunkItem() const
{
    // The cast gives null both for a missing child and for one of another class, so one check
    // covers both.
    const auto* wrapper = dynamic_cast<const EncryptionItem*>(getChildren().findItem(kKeyChunkWrapper));
    if (wrapper == nullptr)
        return nullptr;
    // As soon as the wrapper has a visible child, the hidden sub-item is not consulted, even if
    // that first child is no PresetChunkItem and the answer is null.
    if (wrapper->getNumChildItems() != 0)
        return dynamic_cast<PresetChunkItem*>(wrapper->getChildItemAtPos(0));
    Item* hidden = wrapper->getHiddenItem().getChildItemAtPos(0);
    if (hidden == nullptr || !hidden->isDerivedFrom(eItemIDPresetChunkItem, kDomainZTSD))
        return nullptr;
    return dynamic_cast<PresetChunkItem*>(hidden);
}

bool Preset::setWriteDelegate(const ChunkWriteDelegate& delegate, bool deferred)
{
    PresetChunkItem* chunk = findChunkItem();
    return chunk != nullptr && chunk->setWriteDelegate(delegate, deferred);
}

bool Preset::exportPresetChunk(const ChunkExportCallback& callback) const
{
    const PresetChunkItem* chunk = findChunkItem();
    return chunk != nullptr && chunk->exportPresetChunk(callback);
}

ResultType Preset::writeItem(Stream& stream, WriteContext&) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDPreset);
    frame.writeCarriedFrame(m_baseFrame);
    // The condition covers both operands: with the flag set and the gate closed a 0 is written,
    // while m_bFactory itself stays true.
    stream.writeU8(m_bFactory && AuthoringApplicationInfo::s_bFactoryContentFlagCanBeWritten ? 1 : 0);
    stream.writeU32(m_uAuthoringAppID);
    // The version record goes last, so when it fails the earlier fields are already in the stream.
    return AuthoringApplicationInfo::writeVersion(stream, m_aAuthoringAppVersion) ? ResultType::eOk
                                                                                   : ResultType::eFailed;
}

ResultType Preset::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    // Data version, flag, id and the version record's marker and count.
    ResultType result = frame.readCarriedFrame(*this, m_baseFrame, 4 + 1 + 4 + 8);
    if (!result)
        return result;
    const bool factory = stream.readU8() != 0;
    const uint32_t id = stream.readU32();
    ZT::GP::VersionNumber version;
    // The position is checked after the version record, whose count decides its length. Ending
    // before the frame's end is accepted; only running past it fails.
    if (!AuthoringApplicationInfo::readVersion(stream, version) || !DETAIL::isStreamGood(stream) ||
        DETAIL::getStreamPos(stream) > frame.getEnd())
        return ResultType::eFailed;
    // Set together after all checks, so a failed read does not leave a new flag beside an old id
    // or version.
    m_bFactory = factory;
    m_uAuthoringAppID = id;
    m_aAuthoringAppVersion = version;
    return ResultType::eOk;
}

}  // namespace ZT::SOUND
