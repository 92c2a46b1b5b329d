#pragma once
// Process-wide registry of file types and type groups. Registrations are transactions, opened
// with beginRegister, closed with endRegister and undone with unregister, newest first.
// Registering and undoing happen on the main thread; lookups may come from any thread while
// the registry is initialised. One plain mutex guards the lists; no call holds it across
// another.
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
    enum eStdFileType : int32_t {
        eUnknown = 0,
        eDirectory = 1,
        eVolume = 2,
        eWav = 3,
        eAiff = 4,
        eSd2 = 5,
        eMidi = 6,
        eExecutable = 7,
        eDynamicLibrary = 8,
        eGif = 9,
        eBitmap = 10,
        ePicture = 11,
        eJpeg = 12,
        ePng = 13,
        eTrueTypeFont = 14,
        eXml = 15,
        eNumStdFileTypes = 16,
    };

    enum eStdGroupType : int32_t {
        eGroupAllFiles = 0,
        eGroupAudio = 1,
        eGroupSample = 2,
        eGroupBitmap = 3,
        eGroupMidiSequence = 4,
        eNumStdGroups = 5,
    };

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

    // Any thread while initialised. Null before init; the index must be in range.
    static FileTypeDescr* getStdType(eStdFileType type);
    static FileTypeGroupDescr* getStdGroup(eStdGroupType group);
    // The group itself, or the "All Files" group for null.
    static const FileTypeGroupDescr* getGroupDescrFor(const FileTypeGroupDescr* group);
    // The type's first extension ("*" for null); null before init. Valid while the type is
    // registered.
    static const char* getDefaultExtension(const FileTypeDescr* type);
    // The one type having the extension (without '.', compared without regard to case); the
    // Unknown type when none has it; null when several have it.
    static const FileTypeDescr* getUniqueTypeForExtension(const std::string& extension);
    // The one type carrying the code; Unknown for '????' and for a code no type carries; null
    // when several carry it or before init.
    static const FileTypeDescr* getUniqueTypeForMacMagic(FileTypeMacMagic magic);

    static size_t getTypeCount();
    static size_t getGroupCount();

private:
    static bool isTypeRegistered(const FileTypeDescr* type);
    static void addMacMagic(FileTypeDescr* type, FileTypeMacMagic magic);

    static inline bool s_initialized = false;
    static inline std::vector<std::unique_ptr<FileTypeDescr>> s_registeredTypes;
    static inline std::vector<std::unique_ptr<FileTypeGroupDescr>> s_registeredGroups;
    static inline int32_t s_currentRegistrationPosType = -1;
    static inline int32_t s_currentRegistrationPosGroup = -1;
    static inline int32_t s_registrationCount = 0;
    static RegistrationHandle s_stdRegistration;
    static inline FileTypeDescr* s_stdTypes[eNumStdFileTypes] = {};
    static inline FileTypeGroupDescr* s_stdGroups[eNumStdGroups] = {};
    static inline std::mutex s_mutex;
};

}  // namespace ZT::GP
