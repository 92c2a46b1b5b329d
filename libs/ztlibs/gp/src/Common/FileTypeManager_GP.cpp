/*
 * Keeps the process's file types, with their extensions and four-character codes, and the groups
 * they belong to, and finds the type that fits an extension or a code. init opens a transaction,
 * feeds the table of standard types through registerType, adds the standard groups and closes the
 * transaction again. While a transaction is open, the two start positions hold the list sizes from
 * its opening; otherwise both are -1, and undoing it cuts the lists back to those sizes. Types and
 * groups point at each other without owning, so the two lists alone decide how long they live.
 */
#include "FileTypeManager_GP.h"

#include <algorithm>

#include "FileName_GP.h"
#include "StringCompare_GP.h"

namespace ZT::GP {

FileTypeManager::RegistrationHandle FileTypeManager::s_stdRegistration;

namespace {

// One row for init. Slots a row leaves out are null or 0, and that ends the loops over them; slot
// 0 goes to registerType, which makes it the default extension.
struct StdType {
    const char* name;
    const char* pluralName;
    const char* extensions[5];
    FileTypeMacMagic magics[3];
};

// Wildcard code that four rows share. A plain search for it would find several types, so
// getUniqueTypeForMacMagic answers it before searching.
constexpr FileTypeMacMagic kAnyMagic = makeMacMagic('?', '?', '?', '?');

// Row i becomes s_stdTypes[i], so the rows must keep the order of eStdFileType: row 3 is eWav, row
// 12 is eJpeg.
const StdType kStdTypes[FileTypeManager::eNumStdFileTypes] = {
    {"Unknown", "All Files", {"*"}, {kAnyMagic}},
    {"Directory", "Directories", {"*"}, {kAnyMagic}},
    {"Volume", "Volumes", {"*"}, {kAnyMagic}},
    {"WAV File", "WAV Files", {"wav"},
     {makeMacMagic('W', 'A', 'V', 'E'), makeMacMagic('W', 'A', 'V', ' '), makeMacMagic('.', 'W', 'A', 'V')}},
    {"AIFF File", "AIFF Files", {"aif", "aiff"}, {makeMacMagic('A', 'I', 'F', 'F')}},
    {"SD2 File", "SD2 Files", {"sd2"}, {makeMacMagic('S', 'd', '2', 'f')}},
    {"MIDI File", "MIDI Files", {"mid"}, {makeMacMagic('M', 'i', 'd', 'i')}},
    {"Executable File", "Executable Files", {"app"}, {makeMacMagic('A', 'P', 'P', 'L')}},
    {"Dynamic Link Library", "Dynamic Link Libraries", {"dylib"},
     {makeMacMagic('B', 'N', 'D', 'L'), makeMacMagic('a', 'P', 'c', 's')}},
    {"GIF File", "GIF Files", {"gif"}, {makeMacMagic('G', 'I', 'F', ' ')}},
    {"Bitmap File", "Bitmap Files", {"bmp"}, {makeMacMagic('B', 'M', 'P', 'f')}},
    {"Picture File", "Picture Files", {"pic"}, {makeMacMagic('P', 'I', 'C', 'T')}},
    {"JPEG File", "JPEG Files", {"jpeg", "jpg", "jpe", "jfif", "jif"}, {makeMacMagic('J', 'P', 'E', 'G')}},
    {"PNG File", "PNG Files", {"png"}, {makeMacMagic('P', 'N', 'G', 'f')}},
    {"True Type Font", "True Type Fonts", {"ttf"}, {makeMacMagic('t', 'f', 'i', 'l')}},
    {"XML File", "XML Files", {"xml"}, {kAnyMagic}},
};

}  // namespace

bool FileTypeManager::init() {
    if (s_initialized) return true;
    // Set before anything is registered, because registerGroup refuses while the flag is off.
    s_initialized = true;
    // beginRegister also works before init, so a registration may be open already. The standard
    // entries then join it, the stored handle stays invalid, and closing is left to whoever opened
    // it.
    const bool ownRegistration = s_currentRegistrationPosType == -1 && s_currentRegistrationPosGroup == -1;
    s_stdRegistration = ownRegistration ? beginRegister() : RegistrationHandle();
    for (int i = 0; i < eNumStdFileTypes; ++i) {
        const StdType& t = kStdTypes[i];
        FileTypeDescr* type = registerType(t.name, t.pluralName, t.extensions[0], t.magics[0]);
        s_stdTypes[i] = type;
        // Slot 0 went in with registerType. The bounds matter as much as the null tests: the JPEG
        // row fills all five extension slots and the WAV row all three code slots.
        for (int k = 1; k < 5 && t.extensions[k]; ++k) registerExtensionForType(type, t.extensions[k]);
        for (int k = 1; k < 3 && t.magics[k]; ++k) addMacMagic(type, t.magics[k]);
    }
    s_stdGroups[eGroupAllFiles] = s_stdTypes[eUnknown] ? s_stdTypes[eUnknown]->getGroup() : nullptr;
    // The sixteen types brought a group each; the four groups made from here on bring the standard
    // total to twenty.
    s_stdGroups[eGroupAudio] = registerGroup("Audio File", "Audio Files");
    registerTypeInGroup(s_stdTypes[eWav], s_stdGroups[eGroupAudio]);
    registerTypeInGroup(s_stdTypes[eAiff], s_stdGroups[eGroupAudio]);
    registerTypeInGroup(s_stdTypes[eSd2], s_stdGroups[eGroupAudio]);
    s_stdGroups[eGroupSample] = registerGroup("Sample File", "Sample Files");
    s_stdGroups[eGroupBitmap] = registerGroup("Bitmap File", "Bitmap Files");
    s_stdGroups[eGroupMidiSequence] = registerGroup("Midi Sequence", "Midi Sequences");
    registerTypeInGroup(s_stdTypes[eMidi], s_stdGroups[eGroupMidiSequence]);
    if (ownRegistration) endRegister(s_stdRegistration);
    return true;
}

void FileTypeManager::addMacMagic(FileTypeDescr* type, FileTypeMacMagic magic) {
    if (!type) return;
    std::lock_guard<std::mutex> lock(s_mutex);
    type->addMacMagic(magic);
}

void FileTypeManager::deInit() {
    if (!s_initialized) return;
    // Takes effect only if the standard registration is the newest one; the lists are emptied
    // below in either case. It locks the mutex itself, so it has to stay outside the locked block.
    unregister(s_stdRegistration);
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_registeredTypes.clear();
        s_registeredGroups.clear();
    }
    std::fill(std::begin(s_stdTypes), std::end(s_stdTypes), nullptr);
    std::fill(std::begin(s_stdGroups), std::end(s_stdGroups), nullptr);
    // With the positions at -1 and the count at 0, a later init starts afresh at sequence 0, even
    // if a registration was still open here.
    s_currentRegistrationPosType = -1;
    s_currentRegistrationPosGroup = -1;
    s_registrationCount = 0;
    s_stdRegistration = RegistrationHandle();
    s_initialized = false;
}

FileTypeManager::RegistrationHandle FileTypeManager::beginRegister() {
    if (s_currentRegistrationPosType != -1 || s_currentRegistrationPosGroup != -1) return RegistrationHandle();
    std::lock_guard<std::mutex> lock(s_mutex);
    // The sizes are taken before the first addition. When init made the only earlier registration,
    // the next handle is {1, 16, 20}: sequence 1, sixteen types, twenty groups.
    s_currentRegistrationPosType = static_cast<int32_t>(s_registeredTypes.size());
    s_currentRegistrationPosGroup = static_cast<int32_t>(s_registeredGroups.size());
    RegistrationHandle h{s_registrationCount, s_currentRegistrationPosType, s_currentRegistrationPosGroup};
    ++s_registrationCount;
    return h;
}

void FileTypeManager::endRegister(const RegistrationHandle& h) {
    // Closes only the open registration: the positions must match and the handle must carry the
    // last sequence given out. Once the positions are -1, a repeated call no longer matches and
    // changes nothing.
    if (h.sequence < 0 || h.typeCount != s_currentRegistrationPosType ||
        h.groupCount != s_currentRegistrationPosGroup || s_registrationCount != h.sequence + 1)
        return;
    s_currentRegistrationPosType = -1;
    s_currentRegistrationPosGroup = -1;
}

void FileTypeManager::unregister(RegistrationHandle& h) {
    // The lists are cut from the end, hence newest first and not while a registration is open.
    // With {1, 16, 20} and a count of 2, all but the first 16 types and 20 groups are destroyed;
    // the count falls to 1, which makes sequence 0 the newest again.
    if (h.sequence < 0 || s_currentRegistrationPosType != -1 || s_currentRegistrationPosGroup != -1 ||
        s_registrationCount <= 0 || s_registrationCount != h.sequence + 1 || h.typeCount < 0 || h.groupCount < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        // The size tests keep these calls to shrinking; growing would append null pointers, which
        // the lookups dereference.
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
    // Comes first so that its null result stops the call before a type is added, whether the
    // manager is not initialised or no registration is open.
    FileTypeGroupDescr* group = registerGroup(name, pluralName);
    if (!group) return nullptr;
    FileTypeDescr* type;
    {
        // The lock ends with this block because registerExtensionForType takes the same
        // non-recursive mutex and would otherwise deadlock.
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

// Takes no lock, as its callers hold the mutex already. Only addresses are compared; the argument
// is not read through.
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

FileTypeDescr* FileTypeManager::getStdType(eStdFileType type) {
    return type >= 0 && type < eNumStdFileTypes ? s_stdTypes[type] : nullptr;
}

FileTypeGroupDescr* FileTypeManager::getStdGroup(eStdGroupType group) {
    return group >= 0 && group < eNumStdGroups ? s_stdGroups[group] : nullptr;
}

const FileTypeGroupDescr* FileTypeManager::getGroupDescrFor(const FileTypeGroupDescr* group) {
    return group ? group : s_stdGroups[eGroupAllFiles];
}

const char* FileTypeManager::getDefaultExtension(const FileTypeDescr* type) {
    if (!type) type = s_stdTypes[eUnknown];
    if (!type) return nullptr;
    std::lock_guard<std::mutex> lock(s_mutex);
    return type->getExtensions().empty() ? nullptr : type->getExtensions().front().c_str();
}

const FileTypeDescr* FileTypeManager::getUniqueTypeForExtension(const std::string& extension) {
    // FileName decides whether upper and lower case count as different.
    const bool caseSensitive = FileName::isCaseSensitive();
    std::lock_guard<std::mutex> lock(s_mutex);
    const FileTypeDescr* found = nullptr;
    for (const auto& type : s_registeredTypes) {
        const auto& exts = type->getExtensions();
        const bool has = std::any_of(exts.begin(), exts.end(), [&](const std::string& e) {
            return wstrcmpc(e.c_str(), extension.c_str(), caseSensitive) == 0;
        });
        if (!has) continue;
        // A second owner makes the answer ambiguous. "*" ends here, since Unknown, Directory and
        // Volume all have it; an extension without an owner leaves the loop and gives Unknown.
        if (found) return nullptr;
        found = type.get();
    }
    return found ? found : s_stdTypes[eUnknown];
}

const FileTypeDescr* FileTypeManager::getUniqueTypeForMacMagic(FileTypeMacMagic magic) {
    const FileTypeDescr* unknown = s_stdTypes[eUnknown];
    if (!unknown) return nullptr;
    std::lock_guard<std::mutex> lock(s_mutex);
    // The wildcard has to be answered before the loop: Directory, Volume and XML carry it too, so
    // the search would return null. 'WAV ' has one owner among the standard types and gives the
    // WAV type.
    if (unknown->getMacMagics().empty() || unknown->getMacMagics().front() == magic) return unknown;
    const FileTypeDescr* found = nullptr;
    for (const auto& type : s_registeredTypes) {
        const auto& magics = type->getMacMagics();
        if (std::find(magics.begin(), magics.end(), magic) == magics.end()) continue;
        if (found) return nullptr;
        found = type.get();
    }
    return found ? found : unknown;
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
