#include "FileTypeManager_GP.h"

#include <algorithm>

namespace ZT::GP {

FileTypeManager::RegistrationHandle FileTypeManager::s_stdRegistration;

bool FileTypeManager::init() {
    if (s_initialized) return true;
    s_initialized = true;
    const bool ownRegistration = s_currentRegistrationPosType == -1 && s_currentRegistrationPosGroup == -1;
    s_stdRegistration = ownRegistration ? beginRegister() : RegistrationHandle();
    if (ownRegistration) endRegister(s_stdRegistration);
    return true;
}

void FileTypeManager::deInit() {
    if (!s_initialized) return;
    unregister(s_stdRegistration);
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_registeredTypes.clear();
        s_registeredGroups.clear();
    }
    s_currentRegistrationPosType = -1;
    s_currentRegistrationPosGroup = -1;
    s_registrationCount = 0;
    s_stdRegistration = RegistrationHandle();
    s_initialized = false;
}

FileTypeManager::RegistrationHandle FileTypeManager::beginRegister() {
    if (s_currentRegistrationPosType != -1 || s_currentRegistrationPosGroup != -1) return RegistrationHandle();
    std::lock_guard<std::mutex> lock(s_mutex);
    s_currentRegistrationPosType = static_cast<int32_t>(s_registeredTypes.size());
    s_currentRegistrationPosGroup = static_cast<int32_t>(s_registeredGroups.size());
    RegistrationHandle h{s_registrationCount, s_currentRegistrationPosType, s_currentRegistrationPosGroup};
    ++s_registrationCount;
    return h;
}

void FileTypeManager::endRegister(const RegistrationHandle& h) {
    if (h.sequence < 0 || h.typeCount != s_currentRegistrationPosType ||
        h.groupCount != s_currentRegistrationPosGroup || s_registrationCount != h.sequence + 1)
        return;
    s_currentRegistrationPosType = -1;
    s_currentRegistrationPosGroup = -1;
}

void FileTypeManager::unregister(RegistrationHandle& h) {
    if (h.sequence < 0 || s_currentRegistrationPosType != -1 || s_currentRegistrationPosGroup != -1 ||
        s_registrationCount <= 0 || s_registrationCount != h.sequence + 1 || h.typeCount < 0 || h.groupCount < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (size_t(h.groupCount) < s_registeredGroups.size()) s_registeredGroups.resize(size_t(h.groupCount));
        if (size_t(h.typeCount) < s_registeredTypes.size()) s_registeredTypes.resize(size_t(h.typeCount));
    }
    --s_registrationCount;
    h = RegistrationHandle();
}

FileTypeGroupDescr* FileTypeManager::registerGroup(const char* name, const char* pluralName) {
    if (!s_initialized || s_currentRegistrationPosType == -1) return nullptr;
    std::lock_guard<std::mutex> lock(s_mutex);
    s_registeredGroups.push_back(std::make_unique<FileTypeGroupDescr>(name ? name : "", pluralName ? pluralName : ""));
    return s_registeredGroups.back().get();
}

FileTypeDescr* FileTypeManager::registerType(const char* name, const char* pluralName, const char* extension,
                                             FileTypeMacMagic magic) {
    FileTypeGroupDescr* group = registerGroup(name, pluralName);
    if (!group) return nullptr;
    FileTypeDescr* type;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_registeredTypes.push_back(
            std::make_unique<FileTypeDescr>(name ? name : "", pluralName ? pluralName : "", group));
        type = s_registeredTypes.back().get();
    }
    registerExtensionForType(type, extension);
    std::lock_guard<std::mutex> lock(s_mutex);
    type->addMacMagic(magic);
    group->addFileType(type);
    return type;
}

bool FileTypeManager::isTypeRegistered(const FileTypeDescr* type) {
    return std::any_of(s_registeredTypes.begin(), s_registeredTypes.end(),
                       [type](const std::unique_ptr<FileTypeDescr>& t) { return t.get() == type; });
}

void FileTypeManager::registerExtensionForType(FileTypeDescr* type, const char* extension) {
    if (!type || !extension) return;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (isTypeRegistered(type)) type->addExtension(extension);
}

void FileTypeManager::registerTypeInGroup(FileTypeDescr* type, FileTypeGroupDescr* group) {
    if (!type || !group) return;
    std::lock_guard<std::mutex> lock(s_mutex);
    const bool groupRegistered =
        std::any_of(s_registeredGroups.begin(), s_registeredGroups.end(),
                    [group](const std::unique_ptr<FileTypeGroupDescr>& g) { return g.get() == group; });
    if (groupRegistered && isTypeRegistered(type)) group->addFileType(type);
}

size_t FileTypeManager::getTypeCount() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_registeredTypes.size();
}

size_t FileTypeManager::getGroupCount() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_registeredGroups.size();
}

}  // namespace ZT::GP
