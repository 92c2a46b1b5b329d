#pragma once
// A short-lived handle to one preference domain, that is one preference file, opened with
// access flags. Every write reaches the disk at once and is undone when it does not.
// Main thread; every operation holds DETAIL::Autolock::s_mutex.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CFString_LINUX.h"
#include "Preferences_LINUX.h"

namespace ZT::GP {

namespace DETAIL {
class Registry2KeyCF;
}

struct Registry2 {
    class tKey {
    public:
        enum eFlags : uint32_t {
            eRead = 1,
            eWrite = 2,
            eCreate = 4,        // create the file when it is missing
            eUser = 8,          // the user's file (else the computer's)
            eSystem = 16,
            eAdmin = 32,        // writes go straight to the computer's file; ignored for root
            eFallback = 128,    // with eRead: the other file is consulted too; one must exist
            eNoUserProbe = 256, // with eRead and eFallback: the user file only with eUser
            eNoDiskWait = 512,  // a write is replaced atomically but not waited for on the disk
        };

        struct tValueInfo {
            std::string name;
            int32_t kind = 0;   // 1 number, 2 string
            int32_t scope = 0;  // 0 user, 1 system
        };

        class tValueInfoList : public std::vector<tValueInfo> {
        public:
            static constexpr std::size_t npos = static_cast<std::size_t>(-1);
            void addValue(const tValueInfo& info) { push_back(info); }
            // The first entry at or after `start` with the name and scope (3: any scope); npos
            // when none.
            std::size_t findValue(const std::string& name, std::size_t start, int32_t scope) const;
        };

        tKey() = default;
        tKey(const tKey&) = delete;
        tKey& operator=(const tKey&) = delete;
        ~tKey();  // disposes of the data when the caller has not

        void createData();
        void disposeData();
        bool open(const std::string& domain, uint32_t flags);
        bool valid() const;

        bool getValueString(const std::string& name, std::string& out) const;
        bool getValueString(const char* name, std::string& out) const;
        bool getValueSint32(const char* name, int& out) const;
        // Found: out = value non-zero. Not found: out unchanged, false.
        bool getValueBool(const char* name, bool& out) const;
        bool setValueString(const char* name, const std::string& value) const;
        bool setValueBool(const char* name, bool value) const;  // the integer 1 or 0
        bool removeValue(const char* name) const;
        bool collectValues(tValueInfoList& list) const;

    private:
        DETAIL::Registry2KeyCF* impl() const;

        alignas(std::max_align_t) unsigned char m_data[256] = {};
        bool m_bCreated = false;
    };
};

namespace DETAIL {

class Registry2KeyCF {
public:
    Registry2KeyCF() = default;
    ~Registry2KeyCF() { close(); }
    Registry2KeyCF(const Registry2KeyCF&) = delete;
    Registry2KeyCF& operator=(const Registry2KeyCF&) = delete;

    bool open(const std::string& domain, uint32_t flags);
    void close();
    bool valid() const { return m_cfName != nullptr && m_bOpen; }

    bool getValue(const std::string& name, std::string& out) const;
    bool getValue(const std::string& name, int& out) const;
    bool setValue(const std::string& name, const std::string& value) const;
    bool setValue(const std::string& name, int value) const;
    bool removeValue(const std::string& name) const;
    bool collectValues(Registry2::tKey::tValueInfoList& list) const;

    // Integers (low 32 bits of 64-bit ones) and booleans convert; nothing else does.
    static bool getS32ValueFromRef(int& out, const MACOS::PropertyValue& value);

private:
    MACOS::Preferences::eScope scope() const;
    std::optional<MACOS::PropertyValue> lookup(const std::string& name) const;
    bool setValue(const std::string& name, const MACOS::PropertyValue& value) const;

    std::string m_domain;
    MACOS::CFStringRef m_cfName = nullptr;
    uint32_t m_flags = 0;
    uint32_t m_fallbackScope = 0;  // 0 none, 8 the user's file, 16 the computer's file
    bool m_bOpen = false;
};

namespace DEFAULTS {

enum eLevel { eLevelUser = 0, eLevelSystem = 1, eLevelSystemAdmin = 2 };

// Name and text of the probe value an administrator open writes and deletes again.
inline const char* const g_uniqueString = "ZTUniquePropertyUUID";
inline const char* const g_uniqueValue = "AF225FA1-9A52-48E3-A43E-86C294561152";

// Writes the value into the computer-wide file of the domain at once; on failure the value is
// put back as it was and the result is false. No helper program is run.
bool writeKeyValue(const std::string& domain, const std::string& name, const MACOS::PropertyValue& value);
// Removes the value (or, with an empty name, the whole file) in the user's (level 0) or the
// computer's file (levels 1 and 2); true when the removal reached the disk or there was
// nothing to remove.
bool deleteKeyValue(const std::string& domain, const std::string& name, eLevel level);

}  // namespace DEFAULTS

}  // namespace DETAIL

}  // namespace ZT::GP
