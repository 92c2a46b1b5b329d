#pragma once
// The metadata of one sound (preset): names, bank chain, categories, modes, free properties,
// device type and a few carried numbers. Stored only through the older flat form SoundInfo,
// into which categories, modes and the newer scalar fields are folded (SoundInfo_SOUND.h).
// A record is used by one thread at a time.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ResultType_SOUND.h"
#include "VersionNumber_GP.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class Properties;
class ReadContext;
class WriteContext;

class SoundInfo2 {
public:
    enum DeviceTypeFlag : uint32_t {
        eDeviceTypeInstrument = 1,
        eDeviceTypeEffect = 2,
        eDeviceTypeOneShot = 4,
        eDeviceTypeLoop = 8,
    };
    enum ePrimaryDeviceType : int32_t {
        ePrimaryNone = 0,
        ePrimaryInstrument = 1,
        ePrimaryEffect = 2,
        ePrimaryOneShot = 3,
        ePrimaryLoop = 4,
    };

    using ChildSet = std::set<std::string>;
    using SubTypeMap = std::map<std::string, ChildSet>;    // sub type to its children
    using CategoryMap = std::map<std::string, SubTypeMap>;  // type to its sub types

    static constexpr size_t kMaxBankPathEntries = 3;

    // Flag bit to display name.
    static const std::map<uint32_t, std::string> deviceTypeNames;

    SoundInfo2() = default;
    SoundInfo2(const SoundInfo2&) = default;
    SoundInfo2& operator=(const SoundInfo2&) = default;
    // Take the strings and containers (the source's are left empty) and copy the scalars.
    SoundInfo2(SoundInfo2&& other) noexcept;
    SoundInfo2& operator=(SoundInfo2&& other) noexcept;
    ~SoundInfo2() = default;

    bool operator==(const SoundInfo2&) const = default;

    // Sets the flags and the primary device type from the lowest of bits 1, 2, 4, 8 (0 if none).
    void setDeviceTypeFlags(uint32_t flags);
    // Keeps the entries before the first empty one, at most three.
    void setBankPath(const std::vector<std::string>& bankPath);
    void addCategoryType(const std::string& type);
    void addCategorySubTypeForType(const std::string& type, const std::string& subType);
    void addCategoryChildForSubType(const std::string& type, const std::string& subType, const std::string& child);
    // The first value of a key stays.
    void addUnknownPropertyEntry(const std::string& key, const std::string& value);

    // The "sound-info-..." keys of the stored form.
    void exportProperties(Properties& props) const;
    void importProperties(const Properties& props);

    // The stored form's layout. write stamps the writer versions first and answers 0. read
    // answers 0, 2 (damaged, truncated or oversized data) or 6 (unknown layout version) and
    // leaves the record unchanged unless it answers 0. The contexts bound the bytes read and
    // are otherwise not consulted; a ReadContext outside a tree read bounds by the stream's end.
    ResultType write(ZT::GP::Stream& stream, WriteContext& ctx) const;
    ResultType read(ZT::GP::Stream& stream, ReadContext& ctx);

    std::string m_strName;
    std::string m_strAuthor;
    std::string m_strVendor;
    std::string m_strComment;
    std::vector<std::string> m_aBankPath;  // outermost bank first
    std::set<std::string> m_collUnknownAttributes;  // stored attributes not understood, written back
    CategoryMap m_aCategories;
    std::set<std::string> m_collModes;
    std::map<std::string, std::string> m_aProperties;
    std::map<std::string, std::string> m_aUnknownProperties;  // by stored key, written back
    uint32_t m_uDeviceTypeFlags = 0;
    int32_t m_iSoundType = 0;  // 5..9: sampler multi, bank, instrument, group, preset
    float m_fTempo = 0.0f;     // beats per minute
    int32_t m_iColor = 0;
    uint64_t m_uVisibility = 0;
    mutable ZT::GP::VersionNumber m_aLastWriterVersion;     // stamped by write
    mutable ZT::GP::VersionNumber m_aHighestWriterVersion;  // raised by write
    std::string m_strIcon;
    uint32_t m_uMajorVersion = 1;
    uint32_t m_uMinorVersion = 0;
    int32_t m_iPrimaryDeviceType = ePrimaryNone;
    int32_t m_iNumInputs = -1;   // -1: not set
    int32_t m_iNumOutputs = -1;  // -1: not set
    // Tempo in tenths as stored. Written as it is: whoever sets m_fTempo sets this too.
    uint32_t m_uTempoTenths = 0;
    uint32_t m_uCpuUsage = 0;
    uint32_t m_uMemUsage = 0;
    uint32_t m_uLoadTime = 0;
};

}  // namespace ZT::SOUND
