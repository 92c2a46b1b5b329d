#pragma once
// Stand-in for a Core Foundation bundle reference: a loaded module laid out as a bundle,
//   <Name>.<ext>/Contents/x86_64-linux/<Name>.so  with  <Name>.<ext>/Contents/Resources/
// and the helper programs it runs in  <Name>.<ext>/Contents/Helpers/.
// A module that is not inside such a layout (a test executable) is its own bundle whose
// resources and helpers folders are "Resources" and "Helpers" beside the module file.
#include <atomic>
#include <string>

namespace ZT::MACOS {

class Bundle {
public:
    // The bundle of the loaded module (shared object or executable) that contains `address`.
    // Returns a new reference (count 1) or null when the address is in no loaded module.
    static Bundle* createForAddress(const void* address);
    // A bundle for an explicit module path (tests); null when the file does not exist.
    static Bundle* createForModulePath(const std::string& modulePath);

    void retain();
    void release();  // deletes the bundle at the last release

    const std::string& modulePath() const { return m_modulePath; }
    const std::string& bundlePath() const { return m_bundlePath; }
    const std::string& resourcesPath() const { return m_resourcesPath; }
    const std::string& helpersPath() const { return m_helpersPath; }
    // Full path of Resources/[subFolder/]name[.type] when that file exists, else empty.
    std::string findResource(const std::string& name, const std::string& type,
                             const std::string& subFolder = std::string()) const;
    // Full path of Helpers/name when that is an executable file, else empty.
    std::string findHelper(const std::string& name) const;

private:
    explicit Bundle(std::string modulePath);
    ~Bundle() = default;

    std::atomic<int> m_iRefCount{1};
    std::string m_modulePath;
    std::string m_bundlePath;
    std::string m_resourcesPath;
    std::string m_helpersPath;
};

}  // namespace ZT::MACOS
