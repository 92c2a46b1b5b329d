/*
 * Holds the editable description of a sound and moves it to and from streams and property lists.
 * Neither form is handled here directly: the record is converted to a SoundInfo, which does the
 * reading or writing, and converted back where needed. Writing first stamps the library's version
 * into the record. Importing starts from the record's present contents, so that it updates them
 * instead of starting afresh.
 */
#include "SoundInfo2_SOUND.h"

#include <fmt/format.h>

#include "Lib_SOUND.h"
#include "Properties_SOUND.h"
#include "SoundInfo_SOUND.h"

namespace ZT::SOUND {

const std::map<uint32_t, std::string> SoundInfo2::deviceTypeNames = {
    {eDeviceTypeInstrument, "Instrument"},
    {eDeviceTypeEffect, "Effect"},
    {eDeviceTypeOneShot, "One-shot"},
    {eDeviceTypeLoop, "Loop"},
};

namespace {

// A moved-from standard container is valid but its contents are unspecified; clearing it makes
// sure the source ends up empty.
template <class T>
T takeAndClear(T& from)
{
    T out = std::move(from);
    from.clear();
    return out;
}

}  // namespace

// The members get their default values first, then the assignment below does the work, so the list
// of fields is kept in one place.
SoundInfo2::SoundInfo2(SoundInfo2&& other) noexcept
{
    *this = std::move(other);
}

SoundInfo2& SoundInfo2::operator=(SoundInfo2&& o) noexcept
{
    if (this == &o)
        return *this;
    m_strName = takeAndClear(o.m_strName);
    m_strAuthor = takeAndClear(o.m_strAuthor);
    m_strVendor = takeAndClear(o.m_strVendor);
    m_strComment = takeAndClear(o.m_strComment);
    m_aBankPath = takeAndClear(o.m_aBankPath);
    m_collUnknownAttributes = takeAndClear(o.m_collUnknownAttributes);
    m_aCategories = takeAndClear(o.m_aCategories);
    m_collModes = takeAndClear(o.m_collModes);
    m_aProperties = takeAndClear(o.m_aProperties);
    m_aUnknownProperties = takeAndClear(o.m_aUnknownProperties);
    // Plain values are copied and stay in the source, while its texts and collections are emptied.
    // A new field has to be added to this function by hand, or moves will lose it.
    m_uDeviceTypeFlags = o.m_uDeviceTypeFlags;
    m_iSoundType = o.m_iSoundType;
    m_fTempo = o.m_fTempo;
    m_iColor = o.m_iColor;
    m_uVisibility = o.m_uVisibility;
    m_aLastWriterVersion = o.m_aLastWriterVersion;
    m_aHighestWriterVersion = o.m_aHighestWriterVersion;
    m_strIcon = takeAndClear(o.m_strIcon);
    m_uMajorVersion = o.m_uMajorVersion;
    m_uMinorVersion = o.m_uMinorVersion;
    m_iPrimaryDeviceType = o.m_iPrimaryDeviceType;
    m_iNumInputs = o.m_iNumInputs;
    m_iNumOutputs = o.m_iNumOutputs;
    m_uTempoTenths = o.m_uTempoTenths;
    m_uCpuUsage = o.m_uCpuUsage;
    m_uMemUsage = o.m_uMemUsage;
    m_uLoadTime = o.m_uLoadTime;
    return *this;
}

void SoundInfo2::setDeviceTypeFlags(uint32_t flags)
{
    // The flags are stored whole; the primary type is derived from them by a fixed order. Effect
    // together with loop gives ePrimaryEffect, and flags with none of the four bits give
    // ePrimaryNone.
    m_uDeviceTypeFlags = flags;
    if (flags & eDeviceTypeInstrument)
        m_iPrimaryDeviceType = ePrimaryInstrument;
    else if (flags & eDeviceTypeEffect)
        m_iPrimaryDeviceType = ePrimaryEffect;
    else if (flags & eDeviceTypeOneShot)
        m_iPrimaryDeviceType = ePrimaryOneShot;
    else if (flags & eDeviceTypeLoop)
        m_iPrimaryDeviceType = ePrimaryLoop;
    else
        m_iPrimaryDeviceType = ePrimaryNone;
}

void SoundInfo2::setBankPath(const std::vector<std::string>& bankPath)
{
    m_aBankPath.clear();
    for (const std::string& entry : bankPath) {
        // An empty entry ends the path and is not merely skipped: "A", "", "B" leaves just "A".
        // Entries beyond the limit are dropped without a report.
        if (entry.empty() || m_aBankPath.size() == kMaxBankPathEntries)
            break;
        m_aBankPath.push_back(entry);
    }
}

void SoundInfo2::addCategoryType(const std::string& type)
{
    // A type that is already present keeps its subtypes.
    m_aCategories.try_emplace(type);
}

void SoundInfo2::addCategorySubTypeForType(const std::string& type, const std::string& subType)
{
    // A missing type is created on the way, so callers need not add it first.
    m_aCategories[type].try_emplace(subType);
}

void SoundInfo2::addCategoryChildForSubType(const std::string& type, const std::string& subType,
                                            const std::string& child)
{
    m_aCategories[type][subType].insert(child);
}

void SoundInfo2::addUnknownPropertyEntry(const std::string& key, const std::string& value)
{
    // The first value of a key wins; adding the key again changes nothing.
    m_aUnknownProperties.try_emplace(key, value);
}

void SoundInfo2::exportProperties(Properties& props) const
{
    SoundInfo stored;
    stored.buildFrom(*this);
    stored.exportProperties(props);
}

void SoundInfo2::importProperties(const Properties& props)
{
    // Imported into the record's own stored form, so that absent keys keep their fields. What
    // the properties carry replaces the record's own: the bank chain (appending to it would
    // break the three-entry limit) and each stored property key (the stored form keeps the
    // first value of a key, which would be the record's).
    SoundInfo stored;
    stored.buildFrom(*this);
    std::string text;
    // The old chain goes only if the properties bring a first entry; otherwise the record keeps
    // its own.
    if (props.getValue("sound-info-bank-path-1-item-1", text))
        stored.m_aBankPath.clear();
    // Numbering starts at 1 and the loop ends at the first number lacking a key or a value. With
    // 1, 2 and 4 present it stops at 3, and the fourth is not looked at.
    for (size_t n = 1;; ++n) {
        std::string value;
        if (!props.getValue(fmt::format("sound-info-property-{}-key", n).c_str(), text) ||
            !props.getValue(fmt::format("sound-info-property-{}-value", n).c_str(), value))
            break;
        stored.m_aProperties.erase(text);
    }
    // This must follow the erasing above, or the record's old values would win over the imported
    // ones.
    stored.importProperties(props);
    stored.convertTo(*this);
}

ResultType SoundInfo2::write(ZT::GP::Stream& stream, WriteContext& ctx) const
{
    const ZT::GP::VersionNumber& compiled = Lib::s_aCompiledVersion;
    // The version fields change although the method is const, and they stay changed even if the
    // write below fails.
    m_aLastWriterVersion = compiled;
    // The highest version only rises: 1.5.0 becomes 1.7.14, while 2.0.0 from a newer writer is
    // kept.
    if (m_aHighestWriterVersion < compiled)
        m_aHighestWriterVersion = ZT::GP::VersionNumber{compiled.major, compiled.minor, compiled.patch, 0, false};
    // Built after the stamping, so that the stored form carries the new versions.
    SoundInfo stored;
    stored.buildFrom(*this);
    return stored.write(stream, ctx);
}

ResultType SoundInfo2::read(ZT::GP::Stream& stream, ReadContext& ctx)
{
    SoundInfo stored;
    const ResultType result = stored.read(stream, ctx);
    // Codes 0 and 1 count as read. From 2 on the record keeps its former contents, since the data
    // went into a separate object.
    if (result.getCode() < 2)
        stored.convertTo(*this);
    return result;
}

}  // namespace ZT::SOUND
