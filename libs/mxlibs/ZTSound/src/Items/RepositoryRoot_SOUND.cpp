/*
 * Stores what identifies a repository (version word, magic, type) together with a reference to
 * another repository and an item uuid. The version is packed into one word, which exportProperties
 * takes apart again. Properties and the binary frame are separate paths over the same members, and
 * importProperties takes back only magic, version and type. In the frame the reference has no
 * length of its own, so the uuid's fixed size at the end marks where it stops.
 */
#include "RepositoryRoot_SOUND.h"

#include "ClassFrame_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Lib_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"
#include "StringUtil_GP.h"

namespace ZT::SOUND {

using ZT::GP::Stream;
using ZT::GP::StringUtil;

namespace {

constexpr uint64_t kUuidSize = 16;

// On a missing key or unreadable number the target is left untouched, so callers can keep the old
// value or choose their own default.
bool parseUnsigned(const Properties& props, const char* key, uint32_t& value)
{
    std::string text;
    unsigned int parsed = 0;
    if (!props.getValue(key, text) || StringUtil::getUnsigned(text, parsed, 0) == StringUtil::npos)
        return false;
    value = parsed;
    return true;
}

bool isAllZero(const ItemUuid& uuid)
{
    return uuid == ItemUuid(0);
}

}  // namespace

uint32_t RepositoryRoot::getCompiledVersionWord()
{
    const ZT::GP::VersionNumber& v = Lib::s_aCompiledVersion;
    // Major starts at bit 20, minor has 8 bits and patch 12: version 5.2.3 gives 0x502003. The
    // masks keep a large minor or patch from spilling into its neighbour, so patch 4096 is stored
    // as 0.
    return (v.major << 20) | ((v.minor & 0xFF) << 12) | (v.patch & 0xFFF);
}

RepositoryRoot::RepositoryRoot() : m_uVersionWord(getCompiledVersionWord()) {}

RepositoryRoot::RepositoryRoot(const RepositoryRoot& other)
    : Item(other),
      m_baseFrame(other.m_baseFrame),
      m_uVersionWord(other.m_uVersionWord),
      m_uRepositoryMagic(other.m_uRepositoryMagic),
      m_uRepositoryVersion(other.m_uRepositoryVersion),
      m_uRepositoryType(other.m_uRepositoryType),
      m_referencedItemUuid(other.m_referencedItemUuid),
      m_referencedRepository(other.m_referencedRepository)
{
}

RepositoryRoot::~RepositoryRoot() = default;

uint32_t RepositoryRoot::getItemID() const
{
    return eItemIDRepositoryRoot;
}

std::unique_ptr<Item> RepositoryRoot::clone() const
{
    return std::make_unique<RepositoryRoot>(*this);
}

void RepositoryRoot::exportProperties(Properties& props) const
{
    // Undoes the packing: 0x502003 gives 5, 2 and 3.
    props.append("ztsound-major-version", (m_uVersionWord >> 20) & 0xFF);
    props.append("ztsound-minor-version", (m_uVersionWord >> 12) & 0xFF);
    props.append("ztsound-patch-version", m_uVersionWord & 0xFFF);
    props.append("repository-magic", m_uRepositoryMagic);
    props.append("repository-version", m_uRepositoryVersion);
    props.append("repository-type", m_uRepositoryType);
    std::string reference;
    m_referencedRepository.get(reference);
    props.append("referenced-repository", reference);
    // A uuid equal to ItemUuid(0) adds no property, so users of the list must expect the key to be
    // absent.
    if (!isAllZero(m_referencedItemUuid)) {
        std::string uuid;
        m_referencedItemUuid.exportString(uuid);
        props.append("referenced-item-uuid", uuid);
    }
}

void RepositoryRoot::importProperties(const Properties& props)
{
    parseUnsigned(props, "repository-magic", m_uRepositoryMagic);
    parseUnsigned(props, "repository-version", m_uRepositoryVersion);
    // Unlike magic and version, which keep their values, the type falls back to 0 when its
    // property is missing or unreadable.
    if (!parseUnsigned(props, "repository-type", m_uRepositoryType))
        m_uRepositoryType = 0;
}

ResultType RepositoryRoot::writeItem(Stream& stream, WriteContext&) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDRepositoryRoot);
    frame.writeCarriedFrame(m_baseFrame);
    // Writes the version of the running library, not m_uVersionWord, so a root that was read and
    // saved again carries the version of its last writer.
    stream.writeU32(getCompiledVersionWord());
    stream.writeU32(m_uRepositoryMagic);
    stream.writeU32(m_uRepositoryType);
    if (!m_referencedRepository.write(stream))
        return ResultType::eFailed;
    m_referencedItemUuid.write(stream);
    return ResultType::eOk;
}

ResultType RepositoryRoot::readItem(Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    // Data version, three words, the reference's marker, kind and two counts, the uuid.
    ResultType result = frame.readCarriedFrame(*this, m_baseFrame, 16 + 16 + kUuidSize);
    if (!result)
        return result;
    // These go straight into the members, so a failure further down leaves the root partly
    // updated.
    m_uVersionWord = stream.readU32();
    m_uRepositoryMagic = stream.readU32();
    m_uRepositoryType = stream.readU32();
    // The reference takes all bytes up to the end it is given, so the 16 bytes of the uuid are
    // held back: a frame ending at 200 gives it 184. Otherwise its opaque block would swallow the
    // uuid.
    if (!m_referencedRepository.read(stream, frame.getEnd() - int64_t(kUuidSize)))
        return ResultType::eFailed;
    m_referencedItemUuid.read(stream);
    return DETAIL::isStreamGood(stream) ? ResultType::eOk : ResultType::eFailed;
}

}  // namespace ZT::SOUND
