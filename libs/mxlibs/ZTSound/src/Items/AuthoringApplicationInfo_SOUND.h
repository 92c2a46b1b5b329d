#pragma once
// The application that authors presets in this process: its id and version, stamped into new
// presets, modules and application items. Filled by Lib::init and emptied by Lib::deInit on the
// main thread at start-up and shut-down; only read in between, so it has no lock.
#include <cstdint>

#include "VersionNumber_GP.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class AuthoringApplicationInfo {
public:
    // The process-wide record, id 0 and version 0.0.0.0 until Lib::init.
    static AuthoringApplicationInfo& getInstance();

    uint32_t getAuthoringAppID() const { return m_uAuthoringAppID; }
    ZT::GP::VersionNumber getAuthoringAppVersion() const { return m_aAuthoringAppVersion; }
    void set(uint32_t id, const ZT::GP::VersionNumber& version)
    {
        m_uAuthoringAppID = id;
        m_aAuthoringAppVersion = version;
    }

    // The version record: u32 1, then the four dotted parts as a wide string. True when the
    // stream has a storage that is still open or at its end afterwards.
    static bool writeVersion(ZT::GP::Stream& stream, const ZT::GP::VersionNumber& version);
    // False, with only the leading u32 read and the version unchanged, when that word is not 1.
    static bool readVersion(ZT::GP::Stream& stream, ZT::GP::VersionNumber& version);

    // Gate for storing presets' factory flag; nothing in this system opens it, so presets
    // written here never claim to be factory content.
    static inline bool s_bFactoryContentFlagCanBeWritten = false;

private:
    AuthoringApplicationInfo() = default;

    uint32_t m_uAuthoringAppID = 0;
    ZT::GP::VersionNumber m_aAuthoringAppVersion;
};

}  // namespace ZT::SOUND
