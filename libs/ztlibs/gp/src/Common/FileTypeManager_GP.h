#pragma once
// Process-wide registry of file types and type groups. Registrations are transactions, opened
// with beginRegister, closed with endRegister and undone with unregister, newest first.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileTypeMacMagic_GP.h"

namespace ZT::GP {

class FileTypeGroupDescr;

class FileTypeDescr {
public:
    FileTypeDescr(std::string name, std::string pluralName, FileTypeGroupDescr* group)
        : m_name(std::move(name)), m_pluralName(std::move(pluralName)), m_pGroup(group) {}
    void addExtension(const std::string& extension) { m_extensions.push_back(extension); }
    void addMacMagic(FileTypeMacMagic magic) { m_macMagics.push_back(magic); }

    const std::string& getName() const { return m_name; }
    const std::string& getPluralName() const { return m_pluralName; }
    FileTypeGroupDescr* getGroup() const { return m_pGroup; }
    const std::vector<std::string>& getExtensions() const { return m_extensions; }
    const std::vector<FileTypeMacMagic>& getMacMagics() const { return m_macMagics; }

private:
    std::string m_name;
    std::string m_pluralName;
    FileTypeGroupDescr* m_pGroup;
    std::vector<std::string> m_extensions;  // without '.'; the first is the default
    std::vector<FileTypeMacMagic> m_macMagics;
};

class FileTypeGroupDescr {
public:
    FileTypeGroupDescr(std::string name, std::string pluralName)
        : m_name(std::move(name)), m_pluralName(std::move(pluralName)) {}
    void addFileType(const FileTypeDescr* type) { m_types.push_back(type); }

    const std::string& getName() const { return m_name; }
    const std::string& getPluralName() const { return m_pluralName; }
    const std::vector<const FileTypeDescr*>& getTypes() const { return m_types; }

private:
    std::string m_name;
    std::string m_pluralName;
    std::vector<const FileTypeDescr*> m_types;  // not owned
};

class FileTypeManager {
public:
    struct RegistrationHandle {
        int32_t sequence = -1;
        int32_t typeCount = -1;
        int32_t groupCount = -1;
        bool isValid() const { return sequence >= 0; }
    };

    // Main thread, library start-up; a second init does nothing. Always true.
    static bool init();
    // Main thread, library shut-down: removes every type and group.
    static void deInit();
    static bool isInitialized() { return s_initialized; }

    // Main thread. Invalid handle when a registration is open already.
    static RegistrationHandle beginRegister();
    static void endRegister(const RegistrationHandle& handle);
    // Undoes the newest registration; other handles change nothing. The handle becomes invalid.
    static void unregister(RegistrationHandle& handle);

    // Null unless initialised and a registration is open. The type gets its own group.
    static FileTypeDescr* registerType(const char* name, const char* pluralName, const char* extension,
                                       FileTypeMacMagic magic);
    static FileTypeGroupDescr* registerGroup(const char* name, const char* pluralName);
    static void registerExtensionForType(FileTypeDescr* type, const char* extension);
    static void registerTypeInGroup(FileTypeDescr* type, FileTypeGroupDescr* group);

    // Any thread while initialised.
    static size_t getTypeCount();
    static size_t getGroupCount();

private:
    static bool isTypeRegistered(const FileTypeDescr* type);

    static inline bool s_initialized = false;
    static inline std::vector<std::unique_ptr<FileTypeDescr>> s_registeredTypes;
    static inline std::vector<std::unique_ptr<FileTypeGroupDescr>> s_registeredGroups;
    static inline int32_t s_currentRegistrationPosType = -1;
    static inline int32_t s_currentRegistrationPosGroup = -1;
    static inline int32_t s_registrationCount = 0;
    static RegistrationHandle s_stdRegistration;
    static inline std::mutex s_mutex;
};

}  // namespace ZT::GP
