/*
 * Carries sound metadata between a byte stream, text properties and the SoundInfo2 record by way
 * of one flat form. The form is filled by read, importProperties or buildFrom and passed on by
 * convertTo, write or exportProperties. Filling from a stream runs through BoundedReader, whose
 * failure flag is checked at a few points instead of after each field. write and readLayout must
 * keep the same field order, and the numbered property keys of export and import must match as
 * well. Attributes and their user-set values sit in two containers joined by the attribute's text.
 */
#include "SoundInfo_SOUND.h"

#include <exception>
#include <string>

#include <fmt/format.h>

#include "DebugTrace_GP.h"
#include "Endian_GP.h"
#include "IStorage_GP.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "SoundInfo2_SOUND.h"
#include "StringUtil_GP.h"
#include "Stream_GP.h"
#include "Utf_GP.h"

namespace ZT::SOUND {

using ZT::GP::Stream;
using ZT::GP::StringUtil;

namespace {

const char* const kTraceGroup = "ZTS";

// Reads the stored layout with every count and length held to the bytes left before the end
// of the enclosing frame (or of the stream): a damaged count fails instead of looping or
// allocating. After the first failure every read gives 0 or empty.
class BoundedReader {
public:
    BoundedReader(Stream& stream, ReadContext& ctx) : m_stream(stream), m_ctx(ctx) {}

    bool failed() const { return m_bFailed; }

    // The check comes before the read, so a field cut off by the frame's end is not completed from
    // the bytes behind it.
    uint32_t u32()
    {
        if (!need(4))
            return 0;
        return m_stream.readU32();
    }
    int32_t s32() { return int32_t(u32()); }

    // A count of entries that take at least minBytes each.
    uint32_t count(uint64_t minBytes)
    {
        const uint32_t n = u32();
        // The 64-bit product cannot wrap: 0xFFFFFFFF entries of 8 bytes stay a huge number and
        // fail. With 10 bytes left and 4 per entry, a count of 2 needs 8 and passes, while 3 needs
        // 12 and gives 0. After a failed u32() n is 0, and need(0) still reports that failure.
        if (!need(uint64_t(n) * minBytes))
            return 0;
        return n;
    }

    // u32 count of UTF-16 units, then the units; unpaired surrogates are dropped.
    std::string wstring()
    {
        const uint32_t n = u32();
        // A zero count is a valid empty string and leaves the failure flag alone. The length check
        // stands before the allocation, so a damaged count cannot ask for more than the bytes
        // left.
        if (n == 0 || !need(uint64_t(n) * 2))
            return std::string();
        std::u16string units(n, u'\0');
        const size_t got = m_stream.getStorage()->read(units.data(), size_t(n) * 2);
        // Storage may deliver less than the length check allowed for; a half-filled string is
        // dropped and the reader marked as failed.
        if (got != size_t(n) * 2) {
            m_bFailed = true;
            return std::string();
        }
        // The units were copied raw from storage, so a big-endian stream needs its bytes swapped
        // here: 'A' (0x0041) arrives on a little-endian host as 0x4100 and is turned back.
        if (m_stream.getByteOrder() != ZT::GP::Endian::eLittleEndian) {
            for (char16_t& u : units)
                u = char16_t((uint16_t(u) >> 8) | (uint16_t(u) << 8));
        }
        return ZT::GP::utf_to_utf<char, char16_t, true>::apply(units);
    }

private:
    // The flag is set here and never cleared, so one failure holds for the rest of the layout. A
    // request for exactly the bytes left passes.
    bool need(uint64_t bytes)
    {
        if (!m_bFailed && bytes > m_ctx.getRemainingBytes(m_stream))
            m_bFailed = true;
        return !m_bFailed;
    }

    Stream& m_stream;
    ReadContext& m_ctx;
    bool m_bFailed = false;
};

std::string numbered(const char* prefix, size_t n, const char* suffix = "")
{
    return fmt::format("{}{}{}", prefix, n, suffix);
}

// The field is written only after the key was found and its text parsed, so otherwise it keeps the
// value it held.
bool getUnsignedValue(const Properties& props, const char* key, uint32_t& field)
{
    std::string text;
    unsigned int value = 0;
    if (!props.getValue(key, text) || StringUtil::getUnsigned(text, value, 0) == StringUtil::npos)
        return false;
    field = value;
    return true;
}

}  // namespace

// On a mismatch the cursor stays put, so a caller can try one prefix after another. In a
// three-byte string the first match moves it from 0 to 2; a second call then fails because 2 + 2
// exceeds 3.
bool SoundInfo::CharSeqRStream::skipPair(char a, char b)
{
    if (m_uPos + 2 > m_uLength || m_str[m_uPos] != a || m_str[m_uPos + 1] != b)
        return false;
    m_uPos += 2;
    return true;
}

// The constructor relies on this for the first values of the scalar fields, which have no
// initializers in the class, so a new scalar field needs a line here. Containers are cleared
// because read and importProperties add to them instead of replacing them.
void SoundInfo::reset()
{
    m_uMajorVersion = 1;
    m_uMinorVersion = 0;
    m_strName.clear();
    m_strAuthor.clear();
    m_strVendor.clear();
    m_strComment.clear();
    m_strIcon.clear();
    // -1 means that the count is not known; exportProperties shows it as empty text.
    m_iNumInputs = -1;
    m_iNumOutputs = -1;
    m_uTempoTenths = 0;
    m_uCpuUsage = 0;
    m_uMemUsage = 0;
    m_uLoadTime = 0;
    m_iPrimaryDeviceType = 0;
    m_aBankPath.clear();
    m_collAttributes.clear();
    m_aAttributeUserSet.clear();
    m_aProperties.clear();
    m_bPrimaryFromBankchain = false;
}

ResultType SoundInfo::write(Stream& s, WriteContext&) const
{
    s.writeU32(kLayoutVersion);
    s.writeU32(m_uMajorVersion);
    s.writeU32(m_uMinorVersion);
    s.writeWString(m_strName);
    s.writeWString(m_strAuthor);
    s.writeWString(m_strVendor);
    s.writeWString(m_strComment);
    s.writeWString(m_strIcon);
    // -1 goes out as 0xFFFFFFFF and s32() turns it back into -1 on reading.
    s.writeU32(uint32_t(m_iNumInputs));
    s.writeU32(uint32_t(m_iNumOutputs));
    s.writeU32(m_uTempoTenths);
    s.writeU32(m_uCpuUsage);
    s.writeU32(m_uMemUsage);
    s.writeU32(m_uLoadTime);
    s.writeS32(m_iPrimaryDeviceType);
    // The layout allows several paths but the form holds one, so the path count is fixed. An empty
    // bank path is still written, as one path with 0 items.
    s.writeU32(1);  // one bank path
    s.writeU32(uint32_t(m_aBankPath.size()));
    for (const std::string& b : m_aBankPath)
        s.writeWString(b);
    // Set and maps iterate in key order, so equal contents give the same bytes whatever order they
    // were added in.
    s.writeU32(uint32_t(m_collAttributes.size()));
    for (const std::string& a : m_collAttributes)
        s.writeWString(a);
    s.writeU32(uint32_t(m_aAttributeUserSet.size()));
    for (const auto& [attribute, value] : m_aAttributeUserSet) {
        s.writeWString(attribute);
        s.writeWString(value);
    }
    s.writeU32(uint32_t(m_aProperties.size()));
    for (const auto& [key, value] : m_aProperties) {
        s.writeWString(key);
        s.writeWString(value);
    }
    return ResultType::eOk;
}

// Exceptions such as a failed allocation become a result code here and do not reach the caller.
// After a result other than eOk the form may be partly filled and should be thrown away.
ResultType SoundInfo::read(Stream& stream, ReadContext& ctx)
{
    try {
        return readLayout(stream, ctx);
    } catch (const std::exception& e) {
        if (ZT::GP::DebugTrace::isGroupEnabled(kTraceGroup))
            ZT::GP::DebugTrace::printLine(kTraceGroup,
                                          fmt::format("exception in SoundInfo::read ({})", e.what()).c_str());
        return ResultType::eException;
    }
}

ResultType SoundInfo::readLayout(Stream& stream, ReadContext& ctx)
{
    BoundedReader in(stream, ctx);
    const uint32_t version = in.u32();
    // Checked before the version, because a stream that is too short gives 0, which would
    // otherwise be reported as an unknown layout version.
    if (in.failed())
        return ResultType::eException;
    if (version != kLayoutVersion)
        return ResultType::eBadFormatVersion;

    // No check is needed between these fields: once a read fails the following ones give 0 or
    // empty, and the test after the bank paths catches it.
    m_uMajorVersion = in.u32();
    m_uMinorVersion = in.u32();
    m_strName = in.wstring();
    m_strAuthor = in.wstring();
    m_strVendor = in.wstring();
    m_strComment = in.wstring();
    m_strIcon = in.wstring();
    m_iNumInputs = in.s32();
    m_iNumOutputs = in.s32();
    m_uTempoTenths = in.u32();
    m_uCpuUsage = in.u32();
    m_uMemUsage = in.u32();
    m_uLoadTime = in.u32();
    m_iPrimaryDeviceType = in.s32();

    // Every path's items are read; only the first path's first three entries are kept.
    const uint32_t pathCount = in.count(4);
    for (uint32_t p = 0; p < pathCount && !in.failed(); ++p) {
        // Items that are not kept must still be read, or the attribute count would be taken from
        // the middle of a string. Each item takes at least its 4-byte length, which gives the 4
        // here.
        const uint32_t items = in.count(4);
        for (uint32_t i = 0; i < items && !in.failed(); ++i) {
            std::string entry = in.wstring();
            if (p == 0 && m_aBankPath.size() < SoundInfo2::kMaxBankPathEntries && !in.failed())
                m_aBankPath.push_back(std::move(entry));
        }
    }
    if (in.failed())
        return ResultType::eException;
    // Has to wait until both the device type and the bank path are in, since the default depends
    // on the two together.
    applyBankchainSpecificDefaults();

    const uint32_t attributes = in.count(4);
    for (uint32_t i = 0; i < attributes && !in.failed(); ++i) {
        std::string a = in.wstring();
        // Empty names are skipped and repeated ones collapse in the set, so the form may hold
        // fewer attributes than the stored count.
        if (!a.empty() && !in.failed())
            m_collAttributes.insert(std::move(a));
    }
    // A pair takes at least 8 bytes, the two length fields of empty strings. With 20 bytes left a
    // count of 2 passes and 3, needing 24, fails.
    const uint32_t userSet = in.count(8);
    for (uint32_t i = 0; i < userSet && !in.failed(); ++i) {
        const std::string attribute = in.wstring();
        const std::string value = in.wstring();
        // Going through the setter also adds an attribute that the list before did not name, and
        // lets a later value replace an earlier one.
        if (!in.failed())
            setAttributeUserSet(attribute, value);
    }
    const uint32_t properties = in.count(8);
    for (uint32_t i = 0; i < properties && !in.failed(); ++i) {
        std::string key = in.wstring();
        std::string value = in.wstring();
        if (in.failed() || key.empty())
            continue;
        // An empty value removes the key, and emplace keeps the first of two equal keys. Reading
        // a=1, a=2 leaves 1; a=1, a= (empty), a=2 leaves 2.
        if (value.empty())
            m_aProperties.erase(key);
        else
            m_aProperties.emplace(std::move(key), std::move(value));
    }
    // Covers the three lists above, whose loops simply stop at the first failure.
    return in.failed() ? ResultType::eException : ResultType::eOk;
}

// Keeps the rule that an attribute with a user-set value is also in m_collAttributes;
// exportProperties walks that set and would miss the value otherwise. On an empty form ("x", "1")
// gives true, the same call again gives false, and ("x", "") gives true and leaves x as an
// attribute without a value.
bool SoundInfo::setAttributeUserSet(const std::string& attribute, const std::string& value)
{
    if (attribute.empty())
        return false;
    const bool added = m_collAttributes.insert(attribute).second;
    // The erase stands first so that it runs even when the attribute was just added.
    if (value.empty())
        return m_aAttributeUserSet.erase(attribute) != 0 || added;
    auto [it, inserted] = m_aAttributeUserSet.try_emplace(attribute, value);
    if (inserted)
        return true;
    if (it->second == value)
        return added;
    it->second = value;
    return true;
}

void SoundInfo::exportProperties(Properties& props) const
{
    props.append("sound-info-sound-info-version", kLayoutVersion);
    props.append("sound-info-major-version", m_uMajorVersion);
    props.append("sound-info-minor-version", m_uMinorVersion);
    props.append("sound-info-sound-name", m_strName);
    props.append("sound-info-author", m_strAuthor);
    props.append("sound-info-vendor", m_strVendor);
    props.append("sound-info-comment", m_strComment);
    props.append("sound-info-icon", m_strIcon);
    props.append("sound-info-tempo", m_uTempoTenths);
    props.append("sound-info-cpu-usage", m_uCpuUsage);
    props.append("sound-info-mem-usage", m_uMemUsage);
    props.append("sound-info-load-time", m_uLoadTime);
    if (m_iNumInputs == -1)
        props.append("sound-info-num-inputs", "");
    else
        props.append("sound-info-num-inputs", uint32_t(m_iNumInputs));
    if (m_iNumOutputs == -1)
        props.append("sound-info-num-outputs", "");
    else
        props.append("sound-info-num-outputs", uint32_t(m_iNumOutputs));
    // Numbers start at 1 and have no gaps, because importProperties stops at the first number it
    // does not find.
    size_t n = 1;
    for (const std::string& b : m_aBankPath)
        props.append(numbered("sound-info-bank-path-1-item-", n++).c_str(), b);
    n = 1;
    for (const std::string& a : m_collAttributes) {
        props.append(numbered("sound-info-attribute-", n).c_str(), a);
        // The value takes its attribute's number, not a count of its own. With attributes a and b
        // and a value for b alone, the keys end in attribute-1, attribute-2 and
        // attribute-user-set-2.
        const auto it = m_aAttributeUserSet.find(a);
        if (it != m_aAttributeUserSet.end())
            props.append(numbered("sound-info-attribute-user-set-", n).c_str(), it->second);
        ++n;
    }
    n = 1;
    for (const auto& [key, value] : m_aProperties) {
        props.append(numbered("sound-info-property-", n, "-key").c_str(), key);
        props.append(numbered("sound-info-property-", n, "-value").c_str(), value);
        ++n;
    }
}

// Keys that are absent leave their fields as they are, while list entries are added to what the
// form already holds. The exported layout version is not read back.
void SoundInfo::importProperties(const Properties& props)
{
    std::string text;
    getUnsignedValue(props, "sound-info-major-version", m_uMajorVersion);
    getUnsignedValue(props, "sound-info-minor-version", m_uMinorVersion);
    getUnsignedValue(props, "sound-info-tempo", m_uTempoTenths);
    getUnsignedValue(props, "sound-info-cpu-usage", m_uCpuUsage);
    getUnsignedValue(props, "sound-info-mem-usage", m_uMemUsage);
    getUnsignedValue(props, "sound-info-load-time", m_uLoadTime);
    props.getValue("sound-info-sound-name", m_strName);
    props.getValue("sound-info-author", m_strAuthor);
    props.getValue("sound-info-vendor", m_strVendor);
    props.getValue("sound-info-comment", m_strComment);
    props.getValue("sound-info-icon", m_strIcon);
    uint32_t count = 0;
    if (getUnsignedValue(props, "sound-info-num-inputs", count))
        m_iNumInputs = int32_t(count);
    if (getUnsignedValue(props, "sound-info-num-outputs", count))
        m_iNumOutputs = int32_t(count);

    for (size_t n = 1; props.getValue(numbered("sound-info-bank-path-1-item-", n).c_str(), text); ++n) {
        // Entries past the limit are passed over, not treated as an error.
        if (n <= SoundInfo2::kMaxBankPathEntries)
            m_aBankPath.push_back(text);
    }
    for (size_t n = 1; props.getValue(numbered("sound-info-attribute-", n).c_str(), text); ++n) {
        // An empty name is skipped without ending the loop, and setAttributeUserSet refuses it
        // too, so a value under that number is dropped.
        if (!text.empty())
            m_collAttributes.insert(text);
        std::string userSet;
        if (props.getValue(numbered("sound-info-attribute-user-set-", n).c_str(), userSet))
            setAttributeUserSet(text, userSet);
    }
    std::string value;
    // Key and value must both be present; the first number lacking either one ends the list.
    for (size_t n = 1; props.getValue(numbered("sound-info-property-", n, "-key").c_str(), text) &&
                       props.getValue(numbered("sound-info-property-", n, "-value").c_str(), value);
         ++n) {
        if (text.empty())
            continue;
        // Same rule as in readLayout: an empty value removes the key, and the first of two equal
        // keys stays.
        if (value.empty())
            m_aProperties.erase(text);
        else
            m_aProperties.emplace(text, value);
    }
}

// Copies the fields that have the same shape in both forms. The major and minor versions are
// included here, though the way back leaves them out.
void SoundInfo::convertBasicDataFrom(const SoundInfo2& info)
{
    m_strName = info.m_strName;
    m_strAuthor = info.m_strAuthor;
    m_strVendor = info.m_strVendor;
    m_strComment = info.m_strComment;
    m_aBankPath = info.m_aBankPath;
    m_strIcon = info.m_strIcon;
    m_uMajorVersion = info.m_uMajorVersion;
    m_uMinorVersion = info.m_uMinorVersion;
    m_iPrimaryDeviceType = info.m_iPrimaryDeviceType;
    m_iNumInputs = info.m_iNumInputs;
    m_iNumOutputs = info.m_iNumOutputs;
    m_uTempoTenths = info.m_uTempoTenths;
    m_uCpuUsage = info.m_uCpuUsage;
    m_uMemUsage = info.m_uMemUsage;
    m_uLoadTime = info.m_uLoadTime;
}

void SoundInfo::convertBasicDataTo(SoundInfo2& info) const
{
    // The format versions stay the record's own (1.0).
    info.m_strName = m_strName;
    info.m_strAuthor = m_strAuthor;
    info.m_strVendor = m_strVendor;
    info.m_strComment = m_strComment;
    info.m_aBankPath = m_aBankPath;
    info.m_strIcon = m_strIcon;
    info.m_iPrimaryDeviceType = m_iPrimaryDeviceType;
    info.m_iNumInputs = m_iNumInputs;
    info.m_iNumOutputs = m_iNumOutputs;
    info.m_uTempoTenths = m_uTempoTenths;
    info.m_uCpuUsage = m_uCpuUsage;
    info.m_uMemUsage = m_uMemUsage;
    info.m_uLoadTime = m_uLoadTime;
}

// The reset comes first so that nothing from an earlier use, the bank-chain flag included, mixes
// with the new record.
void SoundInfo::buildFrom(const SoundInfo2& info)
{
    reset();
    convertBasicDataFrom(info);
    convertAttributesFrom(info);
    convertPropertiesFrom(info);
}

void SoundInfo::convertTo(SoundInfo2& info) const
{
    // Starts from a fresh record, so fields that the stored form does not supply get their
    // defaults instead of keeping old values.
    info = SoundInfo2();
    convertBasicDataTo(info);
    convertPropertiesTo(info);
    // The whole attribute is kept as unknown when it cannot be unfolded, however far the cursor
    // got. The cursor refers to the string inside the set, so the set must not change during the
    // loop.
    for (const std::string& attribute : m_collAttributes) {
        CharSeqRStream cursor(attribute);
        if (!convertAttributeTo(cursor, info))
            info.m_collUnknownAttributes.insert(attribute);
    }
}

}  // namespace ZT::SOUND
