#pragma once
// The stored (older, flat) form of the sound metadata, and the folding of the record's
// categories, modes and newer scalar fields into its attribute strings and escaped property
// keys. Layout (stream byte order; strings as u32 UTF-16 unit count and units):
//   u32 layout version 2, u32 major, u32 minor, name, author, vendor, comment, icon,
//   u32 inputs, u32 outputs, u32 tempo tenths, u32 cpu, u32 mem, u32 load time,
//   s32 primary device type, u32 bank path count, per path u32 item count and items,
//   u32 attribute count and attributes, u32 user-set count and (attribute, value) pairs,
//   u32 property count and (key, value) pairs.
// A stored form is a temporary built for one write, read, export or import.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ResultType_SOUND.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class Properties;
class ReadContext;
class SoundInfo2;
class WriteContext;

// Escape prefixes of attributes and property keys that are not bare taxonomy names.
inline const std::string s_strEscapeSeqCat = "\\:";   // category attribute
inline const std::string s_strEscapeSeqMode = "\\.";  // mode attribute
inline const std::string s_strEscapeSeqProp = "\\@";  // special property key
inline const std::string s_strEmpty;                  // plain property key

class SoundInfo {
public:
    static constexpr uint32_t kLayoutVersion = 2;

    // A read cursor over one stored string; never moves past its end.
    struct CharSeqRStream {
        explicit CharSeqRStream(const std::string& s) : m_str(s), m_uLength(s.size()) {}
        bool atEnd() const { return m_uPos >= m_uLength || m_str[m_uPos] == '\0'; }
        // True, and the cursor moved past them, when the next two bytes are these.
        bool skipPair(char a, char b);

        const std::string& m_str;
        size_t m_uLength;
        size_t m_uPos = 0;
    };

    SoundInfo() { reset(); }

    void reset();
    ResultType write(ZT::GP::Stream& stream, WriteContext& ctx) const;
    // Into a reset form: 0, 2 (damaged or truncated data, counts or lengths beyond the bytes
    // left) or 6 (layout version not 2).
    ResultType read(ZT::GP::Stream& stream, ReadContext& ctx);

    void exportProperties(Properties& props) const;
    void importProperties(const Properties& props);

    // Adds the attribute and sets (non-empty value) or removes its user-set value; true when
    // something changed.
    bool setAttributeUserSet(const std::string& attribute, const std::string& value);

    // The record from this form (reset first), and this form from a record.
    void convertTo(SoundInfo2& info) const;
    void buildFrom(const SoundInfo2& info);
    void convertBasicDataTo(SoundInfo2& info) const;
    void convertBasicDataFrom(const SoundInfo2& info);

    // Folding, record to stored form.
    void convertAttributesFrom(const SoundInfo2& info);
    void convertPropertiesFrom(const SoundInfo2& info);
    // Unfolding, stored form to record; false leaves the entry to be kept as unknown.
    bool convertAttributeTo(CharSeqRStream& cursor, SoundInfo2& info) const;
    bool convertNewCategoryTo(CharSeqRStream& cursor, SoundInfo2& info) const;
    void convertOldAttributeTo(const std::string& attribute, SoundInfo2& info) const;
    void convertPropertiesTo(SoundInfo2& info) const;
    bool convertPropertyTo(CharSeqRStream& key, const std::string& value, SoundInfo2& info) const;
    bool convertSpecialPropertyTo(CharSeqRStream& key, const std::string& value, SoundInfo2& info) const;
    void convertSoundTypePropertyTo(const std::string& value, SoundInfo2& info) const;
    void convertColorPropertyTo(const std::string& value, SoundInfo2& info) const;
    void convertVisibilityPropertyTo(const std::string& value, SoundInfo2& info) const;
    // A bank chain starting with "QR7" and no device type is an instrument.
    void applyBankchainSpecificDefaults();

    // The prefix, then the text with every backslash doubled.
    static std::string applyEscapeSequence(const std::string& text, const std::string& prefix);
    // Copies up to the end, a NUL, or a backslash not followed by a second one (the cursor
    // stays on it); a doubled backslash gives one.
    static void parsePureEscapedString(CharSeqRStream& cursor, std::string& out);

    uint32_t m_uMajorVersion;
    uint32_t m_uMinorVersion;
    std::string m_strName;
    std::string m_strAuthor;
    std::string m_strVendor;
    std::string m_strComment;
    std::string m_strIcon;
    int32_t m_iNumInputs;
    int32_t m_iNumOutputs;
    uint32_t m_uTempoTenths;
    uint32_t m_uCpuUsage;
    uint32_t m_uMemUsage;
    uint32_t m_uLoadTime;
    int32_t m_iPrimaryDeviceType;
    std::vector<std::string> m_aBankPath;
    std::set<std::string> m_collAttributes;
    std::map<std::string, std::string> m_aAttributeUserSet;
    std::map<std::string, std::string> m_aProperties;

private:
    ResultType readLayout(ZT::GP::Stream& stream, ReadContext& ctx);

    // Set when the bank-chain default raised the primary device type from 0.
    bool m_bPrimaryFromBankchain = false;
};

}  // namespace ZT::SOUND
