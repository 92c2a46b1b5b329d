// The folding of a record's categories, modes and newer fields into the stored form's
// attributes and properties, and back.
#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "SoundInfo2_SOUND.h"
#include "SoundInfoConversion_SOUND.h"
#include "SoundInfo_SOUND.h"
#include "StringUtil_GP.h"
#include "VersionNumber_COMMONS.h"

namespace ZT::SOUND {

using ZT::GP::StringUtil;

namespace {

// Primary device type of the lowest of bits 1, 2, 4, 8, or 0.
int32_t primaryFromFlags(uint32_t flags)
{
    // The flags are bits while the result counts from 1 to 4. Flags 12 (one shot and loop) give 3,
    // and flags 16 give 0 because no known bit is set.
    if (flags & SoundInfo2::eDeviceTypeInstrument)
        return SoundInfo2::ePrimaryInstrument;
    if (flags & SoundInfo2::eDeviceTypeEffect)
        return SoundInfo2::ePrimaryEffect;
    if (flags & SoundInfo2::eDeviceTypeOneShot)
        return SoundInfo2::ePrimaryOneShot;
    if (flags & SoundInfo2::eDeviceTypeLoop)
        return SoundInfo2::ePrimaryLoop;
    return SoundInfo2::ePrimaryNone;
}

// Tenths of a beat per minute from a tempo times ten, rounded half to even and held to the
// u32 range (stored tempos may be anything).
uint32_t roundTenths(float tenTimes)
{
    // Written as a negated comparison so that NaN also ends up here; converting it to an integer
    // would be undefined.
    if (!(tenTimes > 0.0f))
        return 0;
    const float r = std::nearbyint(tenTimes);
    // The limit is 2^32 because a float can hold it exactly, while 2^32 - 1 cannot be represented.
    // Anything from there on must not reach the cast.
    if (r >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return uint32_t(r);
}

// Optional sign and decimal digits making up the whole text, magnitude up to 2^64 - 1.
bool parseDecimal(const std::string& text, bool& negative, uint64_t& magnitude)
{
    size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Rejects the empty text as well as a sign with nothing after it.
    if (i == text.size())
        return false;
    // On a later failure this can hold the digits read so far, so callers must not use it after
    // false.
    magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        const uint64_t d = uint64_t(c - '0');
        // Tests for overflow before multiplying. At 1844674407370955161 a next digit of 5 still
        // passes and gives 2^64 - 1, while a 6 is refused.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10)
            return false;
        magnitude = magnitude * 10 + d;
    }
    return true;
}

// Leaves value unchanged when the text is no number or out of range; the callers rely on that to
// keep their default.
bool parseI32(const std::string& text, int32_t& value)
{
    bool negative = false;
    uint64_t m = 0;
    if (!parseDecimal(text, negative, m))
        return false;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (negative ? m > uint64_t(std::numeric_limits<int32_t>::max()) + 1 : m > uint64_t(std::numeric_limits<int32_t>::max()))
        return false;
    // Negated in 64 bits, since 2147483648 does not fit an int32_t before the sign is applied.
    value = negative ? int32_t(-int64_t(m)) : int32_t(m);
    return true;
}

std::string versionText(const ZT::GP::VersionNumber& v)
{
    return StringUtil::toAscii(zt::commons::toString(v, 3));
}

// Indexed by sound type minus 5, so the order has to follow the numbers that
// getHaldrenSpecificSoundTypeFromAttribute returns: 8 writes "HaldrenGroup", which reads back as
// 8.
const char* const kHaldrenNames[] = {"HaldrenMulti", "HaldrenBank", "HaldrenInstrument", "HaldrenGroup",
                                     "HaldrenPreset"};

}  // namespace

// Only the backslashes of the text are doubled, the prefix is copied as it is. A single backslash
// in the result therefore always starts an escape, and parsePureEscapedString can tell the two
// apart.
std::string SoundInfo::applyEscapeSequence(const std::string& text, const std::string& prefix)
{
    std::string out = prefix;
    out.reserve(prefix.size() + text.size());
    for (char c : text) {
        out += c;
        if (c == '\\')
            out += '\\';
    }
    return out;
}

// Reads plain text up to the end or to the next escape and leaves the cursor on that escape's
// backslash. From "Bass\:Sub" it takes "Bass" and stops at position 4. Callers have to check atEnd
// to learn which of the two happened.
void SoundInfo::parsePureEscapedString(CharSeqRStream& cursor, std::string& out)
{
    out.clear();
    while (!cursor.atEnd()) {
        const char c = cursor.m_str[cursor.m_uPos];
        if (c == '\\') {
            // A lone backslash at the very end stops here too, so the cursor is not at the end and
            // the caller can reject the text.
            if (cursor.m_uPos + 1 >= cursor.m_uLength || cursor.m_str[cursor.m_uPos + 1] != '\\')
                return;  // an escape of another kind: the caller looks at it
            out += '\\';
            cursor.m_uPos += 2;
            continue;
        }
        out += c;
        ++cursor.m_uPos;
    }
}

// Reads the primary device type of this record, not of info, so it must be set before the call.
// Reading chooses its list from the same field; a different value there would no longer recognise
// the plain names.
void SoundInfo::convertAttributesFrom(const SoundInfo2& info)
{
    SoundInfoConversion::init();
    const uint32_t index = SoundInfoConversion::getListIndex(m_iPrimaryDeviceType);
    // List 0 has empty sets: without a taxonomy every name is stored escaped.
    const auto& types = SoundInfoConversion::getTypes(index);
    const auto& subTypes = SoundInfoConversion::getSubTypes(index);
    const auto& modes = SoundInfoConversion::getModes(index);

    for (const auto& [type, subs] : info.m_aCategories) {
        const bool knownType = types.contains(type);
        // Needed for known types as well, because their unlisted sub types and all children are
        // stored with the full escaped path.
        const std::string escType = applyEscapeSequence(type, s_strEscapeSeqCat);
        m_collAttributes.insert(knownType ? type : escType);
        for (const auto& [sub, children] : subs) {
            const std::string escSub = escType + applyEscapeSequence(sub, s_strEscapeSeqCat);
            // Plain only if both names are in the taxonomy. Under "Bass", "Sub Bass" is stored as
            // it is, while a sub type of the user's own gets the escaped type in front.
            m_collAttributes.insert(knownType && subTypes.contains(sub) ? sub : escSub);
            for (const std::string& child : children)
                m_collAttributes.insert(escSub + applyEscapeSequence(child, s_strEscapeSeqCat));
        }
    }
    for (const std::string& mode : info.m_collModes)
        m_collAttributes.insert(modes.contains(mode) ? mode : applyEscapeSequence(mode, s_strEscapeSeqMode));
    // These are already in stored form; escaping them again would double their backslashes.
    for (const std::string& a : info.m_collUnknownAttributes)
        m_collAttributes.insert(a);
    // Guards the array index. Other sound types leave no attribute and travel only in the
    // "soundtype" property.
    if (info.m_iSoundType >= 5 && info.m_iSoundType <= 9)
        m_collAttributes.insert(kHaldrenNames[info.m_iSoundType - 5]);
}

void SoundInfo::convertPropertiesFrom(const SoundInfo2& info)
{
    for (const auto& [name, value] : info.m_aProperties)
        m_aProperties.emplace(applyEscapeSequence(name, s_strEmpty), value);
    // Unknown properties carry their stored key and go back without escaping.
    for (const auto& [key, value] : info.m_aUnknownProperties)
        m_aProperties.emplace(key, value);
    const auto special = [this](const char* name, std::string value) {
        m_aProperties.emplace(s_strEscapeSeqProp + name, std::move(value));
    };
    special("devicetypeflags", fmt::format("{:X}", info.m_uDeviceTypeFlags));
    special("soundtype", fmt::format("{}", info.m_iSoundType));
    // The bits of the float are written in hex, so the exact tempo survives where the tenths would
    // round it. 120.0 becomes "42F00000".
    special("tempo", fmt::format("{:X}", std::bit_cast<uint32_t>(info.m_fTempo)));
    special("color", fmt::format("{}", info.m_iColor));
    special("visib", fmt::format("{}", info.m_uVisibility));
    special("verl", versionText(info.m_aLastWriterVersion));
    special("verm", versionText(info.m_aHighestWriterVersion));
}

// Sorts an attribute by its first two characters: a mode, a category path or a plain name. False
// means the form is not understood, and info has not been changed in that case.
bool SoundInfo::convertAttributeTo(CharSeqRStream& cursor, SoundInfo2& info) const
{
    const std::string& s = cursor.m_str;
    if (cursor.m_uLength > 0 && s[0] == '\\') {
        if (cursor.m_uLength == 1)
            return false;
        if (cursor.skipPair('\\', '.')) {
            std::string mode;
            parsePureEscapedString(cursor, mode);
            if (!cursor.atEnd())
                return false;
            info.m_collModes.insert(std::move(mode));
            return true;
        }
        if (cursor.skipPair('\\', ':'))
            return convertNewCategoryTo(cursor, info);
        // A plain name may begin with a backslash of its own, which is then doubled. Any other
        // character here is an unknown escape.
        if (s[1] != '\\')
            return false;
    }
    // Parsing starts over at the beginning, so that a leading doubled backslash becomes part of
    // the name.
    cursor.m_uPos = 0;
    std::string text;
    parsePureEscapedString(cursor, text);
    if (!cursor.atEnd())
        return false;
    convertOldAttributeTo(text, info);
    return true;
}

// Expects the cursor behind the first category escape and reads one to three names: type, sub
// type, child. The depth is decided by where the text ends, and nothing is added until that is
// known, so a false leaves info unchanged.
bool SoundInfo::convertNewCategoryTo(CharSeqRStream& cursor, SoundInfo2& info) const
{
    std::string type;
    parsePureEscapedString(cursor, type);
    if (cursor.atEnd()) {
        info.addCategoryType(type);
        return true;
    }
    if (!cursor.skipPair('\\', ':'))
        return false;
    std::string sub;
    parsePureEscapedString(cursor, sub);
    if (cursor.atEnd()) {
        info.addCategorySubTypeForType(type, sub);
        return true;
    }
    if (!cursor.skipPair('\\', ':'))
        return false;
    std::string child;
    parsePureEscapedString(cursor, child);
    // A child whose parents are not in the record (a misfiled sub type) is dropped.
    const auto t = info.m_aCategories.find(type);
    // Looks the parents up without creating them. The attributes of type and sub type must
    // therefore be converted before those of their children.
    if (t != info.m_aCategories.end() && t->second.count(sub) != 0)
        info.addCategoryChildForSubType(type, sub, child);
    return true;
}

void SoundInfo::convertOldAttributeTo(const std::string& attribute, SoundInfo2& info) const
{
    SoundInfoConversion::init();
    const uint32_t index = SoundInfoConversion::getListIndex(m_iPrimaryDeviceType);
    // List 0 knows no names, so only the sound type check at the end remains.
    if (index != 0) {
        if (SoundInfoConversion::getTypes(index).contains(attribute)) {
            info.addCategoryType(attribute);
            return;
        }
        if (SoundInfoConversion::getSubTypes(index).contains(attribute)) {
            std::string type;
            // The primary type is passed as flags, whose low bits select the lists. For 3 the
            // search begins with list 1, the same one getListIndex chose, so the owner comes from
            // the list just checked.
            if (SoundInfoConversion::getTypeForSubType(uint32_t(m_iPrimaryDeviceType), attribute, type))
                info.addCategorySubTypeForType(type, attribute);
            return;
        }
        if (SoundInfoConversion::getModes(index).contains(attribute)) {
            info.m_collModes.insert(attribute);
            return;
        }
    }
    uint32_t soundType = 0;
    if (SoundInfoConversion::getHaldrenSpecificSoundTypeFromAttribute(attribute, soundType))
        info.m_iSoundType = int32_t(soundType);
}

void SoundInfo::convertPropertiesTo(SoundInfo2& info) const
{
    // A starting value, which a matching "devicetypeflags" property can replace in the loop below.
    info.setDeviceTypeFlags(uint32_t(m_iPrimaryDeviceType));
    // Set from the stored tenths before the loop, so a record without a usable "tempo" property
    // still gets one: 1205 gives 120.5. The tenths are then derived from that float to keep the
    // pair in step.
    info.m_fTempo = float(m_uTempoTenths) * 0.1f;
    info.m_uTempoTenths = roundTenths(info.m_fTempo * 10.0f);
    // Also clears a sound type that an attribute may have set earlier on the same record.
    info.m_iSoundType = 0;
    info.m_iColor = 0;
    for (const auto& [key, value] : m_aProperties) {
        CharSeqRStream cursor(key);
        // A key that cannot be interpreted is kept exactly as stored, so the next write can put it
        // back.
        if (!convertPropertyTo(cursor, value, info))
            info.addUnknownPropertyEntry(key, value);
    }
}

bool SoundInfo::convertPropertyTo(CharSeqRStream& key, const std::string& value, SoundInfo2& info) const
{
    const std::string& s = key.m_str;
    if (key.m_uLength > 0 && s[0] == '\\') {
        if (key.m_uLength == 1)
            return false;
        if (key.skipPair('\\', '@'))
            return convertSpecialPropertyTo(key, value, info);
        if (s[1] != '\\')
            return false;
    }
    // Starts over, for the same reason as with attributes: the doubled backslash belongs to the
    // name.
    key.m_uPos = 0;
    std::string name;
    parsePureEscapedString(key, name);
    // An empty name (a key that starts with a NUL) could not be stored again: it stays unknown
    // under its stored key.
    if (!key.atEnd() || name.empty())
        return false;
    // If two stored keys yield the same name, the first value stays and the second still counts as
    // handled.
    info.m_aProperties.emplace(std::move(name), value);
    return true;
}

bool SoundInfo::convertSpecialPropertyTo(CharSeqRStream& key, const std::string& value, SoundInfo2& info) const
{
    std::string name;
    parsePureEscapedString(key, name);
    // An escape inside the name means a form not known here. False sends the entry to the unknown
    // properties, as does an unknown name further down.
    if (!key.atEnd())
        return false;
    if (name == "devicetypeflags") {
        uint32_t flags = 0;
        // Flags that contradict the stored primary device type are not taken. Flags of none of
        // the known types are, when only the bank-chain default made the record an instrument:
        // it was written with primary type 0 and would otherwise change on every reading.
        if (StringUtil::getHex(value, flags, 0) != StringUtil::npos) {
            // With a stored primary type of 1, flags 9 give 1 and are taken, while flags 2 give 2
            // and are ignored. Flags 16 give 0 and pass only by the bank-chain exception.
            const int32_t o = primaryFromFlags(flags);
            if (o == m_iPrimaryDeviceType || (o == 0 && flags != 0 && m_bPrimaryFromBankchain))
                info.setDeviceTypeFlags(flags);
        }
    } else if (name == "soundtype") {
        convertSoundTypePropertyTo(value, info);
    } else if (name == "tempo") {
        uint32_t bits = 0;
        // Unreadable hex leaves the tempo that convertPropertiesTo derived from the tenths.
        if (StringUtil::getHex(value, bits, 0) != StringUtil::npos) {
            const float t = std::bit_cast<float>(bits);
            // The float is taken only where it agrees with the stored tenths.
            if (std::fabs(10.0f * t - float(m_uTempoTenths)) < 0.75f) {
                // The tolerance leaves room for rounding: 120.54 is stored as 1205 tenths, and
                // 1205.4 is within 0.75 of that. Had the tenths been changed to 1300 alone, the
                // float would be out of date and the tenths would win. NaN fails the comparison
                // and falls back as well.
                info.m_fTempo = t;
                info.m_uTempoTenths = roundTenths(10.0f * t);
            } else {
                info.m_fTempo = float(m_uTempoTenths) * 0.1f;
                info.m_uTempoTenths = roundTenths(info.m_fTempo * 10.0f);
            }
        }
    } else if (name == "color") {
        convertColorPropertyTo(value, info);
    } else if (name == "visib") {
        convertVisibilityPropertyTo(value, info);
    } else if (name == "verl") {
        info.m_aLastWriterVersion = zt::commons::toVersionNumber(StringUtil::toAscii(value));
    } else if (name == "verm") {
        info.m_aHighestWriterVersion = zt::commons::toVersionNumber(StringUtil::toAscii(value));
    } else {
        return false;
    }
    return true;
}

void SoundInfo::convertSoundTypePropertyTo(const std::string& value, SoundInfo2& info) const
{
    // The result can be ignored because a failed parse leaves the sound type as it was. The color
    // below works the same way.
    parseI32(value, info.m_iSoundType);
}

void SoundInfo::convertColorPropertyTo(const std::string& value, SoundInfo2& info) const
{
    parseI32(value, info.m_iColor);
}

void SoundInfo::convertVisibilityPropertyTo(const std::string& value, SoundInfo2& info) const
{
    bool negative = false;
    uint64_t m = 0;
    // Unreadable text counts as 0, whatever part of it was parsed.
    if (!parseDecimal(value, negative, m))
        m = 0;
    // Unsigned subtraction wraps around, so a negative text maps to the same 64 bits as the signed
    // number: "-1" sets all of them.
    info.m_uVisibility = negative ? uint64_t(0) - m : m;
}

// Has to run before attributes and properties are converted, since both depend on the primary
// type. A type already stored is never overridden.
void SoundInfo::applyBankchainSpecificDefaults()
{
    if (!m_aBankPath.empty() && m_aBankPath.front() == "QR7" && m_iPrimaryDeviceType == 0) {
        m_iPrimaryDeviceType = SoundInfo2::ePrimaryInstrument;
        // Remembers that the type was assumed and not stored, which lets convertSpecialPropertyTo
        // accept flags that name no known type.
        m_bPrimaryFromBankchain = true;
    }
}

}  // namespace ZT::SOUND
