#pragma once
// The repository factory as current factory and a known authoring application for a test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AuthoringApplicationInfo_SOUND.h"
#include "RepositoryFactory_SOUND.h"
#include "SoundTestSupport.h"

namespace ZT::SOUND::TEST {

inline const ZT::GP::VersionNumber kAppVersion{1, 4, 1, 0, true};
inline constexpr uint32_t kAppId = 19;

class RepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pSaved = ItemFactory::getInstance();
        ItemFactory::setInstance(RepositoryFactory::getInstance());
        AuthoringApplicationInfo& app = AuthoringApplicationInfo::getInstance();
        m_uSavedId = app.getAuthoringAppID();
        m_aSavedVersion = app.getAuthoringAppVersion();
        app.set(kAppId, kAppVersion);
    }
    // Undoes SetUp and also any setApp call made by the test, since the application is global
    // state shared with later tests.
    void TearDown() override
    {
        AuthoringApplicationInfo::getInstance().set(m_uSavedId, m_aSavedVersion);
        ItemFactory::setInstance(m_pSaved);
    }

    // Changes just the id and keeps the version; used to play a different application in the
    // middle of a test.
    static void setApp(uint32_t id) { AuthoringApplicationInfo::getInstance().set(id, kAppVersion); }

private:
    ItemFactory* m_pSaved = nullptr;
    uint32_t m_uSavedId = 0;
    ZT::GP::VersionNumber m_aSavedVersion;
};

// A folder of its own under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir()
    {
        std::string random;
        // A new ItemUuid supplies the random part of the name, so that folders of parallel or
        // repeated runs do not meet. Its text has spaces, which become underscores.
        ItemUuid().exportString(random);
        for (char& c : random)
            if (c == ' ')
                c = '_';
        m_path = std::filesystem::temp_directory_path() / ("zt_sound_repo_" + random);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code overload reports failure without throwing a filesystem error, which
        // matters in a destructor; a folder that cannot be removed is left behind.
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// "1.4.1.0" as the version record's wide string.
inline ByteBuilder& versionRecord(ByteBuilder& b, const char* text)
{
    b.u32(1).u32(uint32_t(std::strlen(text)));
    for (const char* p = text; *p; ++p)
        b.u16(uint16_t(*p));
    return b;
}

}  // namespace ZT::SOUND::TEST
