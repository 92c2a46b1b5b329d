/*
 * Fills and keeps the factory and user preset lists from files on disk. init picks a per-file
 * reader by format and scans; scan finds both folders through the location functions, feeds their
 * files to the reader and raises the generation when the lists differ from before. Adding,
 * replacing, removing and stepping work on the same two lists under one recursive mutex, so they
 * can call each other. Other methods check names and paths of user preset files, and the two
 * readers at the end turn one file into list entries.
 */
#include "PresetDatabase_EFK.h"

#include <algorithm>
#include <system_error>

#include "DLVReader_DLV.h"
#include "FileTypeManager_GP.h"
#include "Init_EFK.h"
#include "ItemFactory_SOUND.h"
#include "ItemIterator_EFK.h"
#include "LocationManager_EFK.h"
#include "NormalizedString_EFK.h"
#include "RepositoryFactory_SOUND.h"
#include "Repository_SOUND.h"
#include "SoundInfo2_SOUND.h"
#include "Toolbox_EFK.h"

namespace fs = std::filesystem;

namespace ZT::EFK::DB {

namespace {

std::string stemName(const fs::path& path) {
    // u8string yields char8_t, so the bytes are copied into a plain string first. Only the last
    // extension is dropped: the stem of "Take 1.5.abc" is "Take 1.5".
    const std::u8string s = path.stem().u8string();
    return ZT::EFK::to_normalized_utf8_string(std::string(s.begin(), s.end()));
}

// A user preset folder's real path, or empty when there is none.
fs::path realFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path real = fs::canonical(folder, ec);
    return ec ? fs::path() : real;
}

// True when `inner` (both real paths) lies strictly below `outer`.
bool isBelow(const fs::path& inner, const fs::path& outer) {
    // Whole path components are compared, not text, so /a/bc is not below /a/b. Equal paths fail
    // at the end because inner has no component left over.
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return i != inner.end();
}

// Decodes one UTF-8 sequence at s[pos]; false for a malformed, overlong or surrogate one.
bool nextCodePoint(const std::string& s, size_t& pos, uint32_t& cp) {
    // Needs pos < s.size(). The lead byte gives the length and the top bits of the code point; a
    // stray continuation byte (0x80 to 0xBF) or a byte from 0xF8 up matches no branch and is
    // refused.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    size_t len = 0;
    if (b0 < 0x80) {
        cp = b0;
        len = 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        cp = b0 & 0x1F;
        len = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
        cp = b0 & 0x0F;
        len = 3;
    } else if ((b0 & 0xF8) == 0xF0) {
        cp = b0 & 0x07;
        len = 4;
    } else {
        return false;
    }
    if (pos + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        if ((b & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: for C3 A9, cp starts as 3 and becomes (3 << 6) |
        // 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point that needs each length, indexed by len. C0 AF decodes to 0x2F, below
    // the 0x80 for two bytes, and is refused as overlong. pos moves only after this test, so a
    // failure leaves it at the bad sequence.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    pos += len;
    return true;
}

}  // namespace

PresetDatabase& PresetDatabase::getDatabase() {
    static PresetDatabase s_database;
    return s_database;
}

PresetDatabase::PresetDatabase()
    : m_factoryLocation(&LocationManager::getFactoryPresetLocation),
      m_userLocation(&LocationManager::getUserPresetLocation) {}

PresetDatabase::~PresetDatabase() = default;

void PresetDatabase::setLocations(FactoryLocation factoryLocation, UserLocation userLocation) {
    // Nothing is rescanned here: new locations reach the lists with the next scan, so set them
    // before init if its scan is to use them.
    m_factoryLocation = std::move(factoryLocation);
    m_userLocation = std::move(userLocation);
}

bool PresetDatabase::init(const std::vector<std::string>& factoryOrder, const std::vector<std::string>& bankChain,
                          const std::string& categoryType, const std::string& categorySubType, uint32_t authoringAppId,
                          PresetFormat format) {
    m_factoryOrder = factoryOrder;
    m_bankChain = bankChain;
    m_categoryType = categoryType;
    m_categorySubType = categorySubType;
    m_presetFormat = format;
    // A later init keeps the reader of the first one, along with the application id captured in
    // it; the other settings are replaced and the lists rebuilt.
    if (!m_reader) {
        if (format == ePresetFormatDLV) {
            m_reader = &detail::readDLVPresetFromFile;
        } else if (format == ePresetFormatZTS) {
            m_reader = [authoringAppId](const fs::path& path, std::vector<Preset>& list, bool factory) {
                return detail::readZTSPresetsFromFile(path, list, factory, authoringAppId);
            };
        } else {
            return false;
        }
    }
    scan();
    return true;
}

bool PresetDatabase::readPresetFile(const fs::path& path, std::vector<Preset>& out, bool factory) const {
    return m_reader ? m_reader(path, out, factory) : false;
}

namespace {

// The same entries under the same numbers and names.
bool sameEntries(const std::vector<Preset>& a, const std::vector<Preset>& b) {
    // Number and name are compared besides ==, so a renumbering or a rename counts as a change
    // too. Lists of different length are unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Preset& x, const Preset& y) {
        return x == y && x.index == y.index && x.name == y.name;
    });
}

}  // namespace

bool PresetDatabase::scan() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The old lists are kept for the comparison at the end. A moved-from vector has no promised
    // content, hence the clear calls.
    const std::vector<Preset> factory = std::move(m_factoryPresets);
    const std::vector<Preset> user = std::move(m_userPresets);
    m_factoryPresets.clear();
    m_userPresets.clear();
    // The factory list is not sorted: it keeps the product's order, and each entry keeps the
    // number the reader gave it.
    readSortedFactoryPresets(m_factoryOrder, m_factoryPresets, true);
    fs::path userFolder;
    if (m_userLocation && m_userLocation(userFolder, true)) {
        readPresetsFromPath(userFolder, m_userPresets, false);
        // The directory walk comes in no fixed order, so the entries are sorted first and numbered
        // after; the other way round, index would not be the position.
        std::sort(m_userPresets.begin(), m_userPresets.end());
        detail::updatePresetIndexes(m_userPresets);
    }
    // A scan that finds the same entries leaves the generation alone, so instances do not see a
    // change where there was none.
    if (!sameEntries(factory, m_factoryPresets) || !sameEntries(user, m_userPresets)) changed();
    return true;
}

bool PresetDatabase::readSortedFactoryPresets(const std::vector<std::string>& factoryOrder,
                                              std::vector<Preset>& list, bool factory) {
    fs::path folder;
    // Without an order or a folder the list simply stays as it was. The default location function
    // calls back into the database from getDatabase(), and does so while scan holds the mutex.
    if (factoryOrder.empty() || !m_factoryLocation || !m_factoryLocation(folder)) return true;
    const char* ext = ZT::GP::FileTypeManager::getDefaultExtension(Lib::getPresetFileType());
    const std::string extension = ext ? ext : "";
    for (const std::string& name : factoryOrder) {
        fs::path rel = fs::u8path(name);
        // Decided from the name alone, before the file is read, so an entry whose file is missing
        // sets it too.
        if (!rel.has_parent_path()) s_bFoundFactoryPresetsInRoot = true;
        // The order comes from the product, but a name must never leave the factory folder.
        if (rel.is_absolute() || std::any_of(rel.begin(), rel.end(), [](const fs::path& p) { return p == ".."; }))
            continue;
        // Whatever follows the last dot is replaced, so a name with a dot of its own needs its
        // extension written out: "Pad 1.5" alone would turn into "Pad 1" plus the preset
        // extension.
        rel.replace_extension(extension);
        // The result is ignored: a file that is missing or does not load is left out and the rest
        // of the order is still read.
        if (m_reader) m_reader(folder / rel, list, factory);
    }
    return true;
}

bool PresetDatabase::readPresetsFromPath(const fs::path& folder, std::vector<Preset>& list, bool factory) {
    const ZT::GP::FileTypeDescr* type = Lib::getPresetFileType();
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // A folder that cannot be opened adds no entries and is not reported as an error.
    if (ec) return true;
    // Sub-folders without permission are skipped; any other error ends the walk, keeping what
    // was found so far.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        // A separate error code, so that a failure on one entry skips just that entry, while an
        // error in ec ends the walk.
        std::error_code sec;
        const fs::file_status st = it->symlink_status(sec);
        if (sec || fs::is_directory(st)) continue;
        if (fs::is_symlink(st)) {
            // A link to a folder is not followed (the iterator does not descend into it); a link
            // to a file is read like the file.
            std::error_code tec;
            if (fs::is_directory(it->path(), tec)) continue;
        }
        if (!Toolbox::hasValidExtension(type, it->path())) continue;
        if (m_reader) m_reader(it->path(), list, factory);
    }
    return true;
}

void PresetDatabase::addPresets(const std::vector<Preset>& presets) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    bool grown = false;
    for (const Preset& p : presets) {
        if (p.factory) {
            m_factoryPresets.push_back(p);
            continue;
        }
        auto found = std::find(m_userPresets.begin(), m_userPresets.end(), p);
        if (found == m_userPresets.end()) {
            m_userPresets.push_back(p);
            grown = true;
        } else {
            *found = p;
        }
    }
    // New entries were put at the end, so the list is sorted before it is numbered.
    if (grown) {
        std::sort(m_userPresets.begin(), m_userPresets.end());
        detail::updatePresetIndexes(m_userPresets);
    }
    // The generation goes up once per call, however many presets were passed.
    if (!presets.empty()) changed();
}

void PresetDatabase::replaceFilePresets(const fs::path& file, const std::vector<Preset>& presets) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // In place, an entry would keep the number the reader gave it (its place in the file).
    const auto stale =
        std::remove_if(m_userPresets.begin(), m_userPresets.end(), [&file](const Preset& p) { return p.path == file; });
    if (stale != m_userPresets.end()) {
        m_userPresets.erase(stale, m_userPresets.end());
        detail::updatePresetIndexes(m_userPresets);
        changed();
    }
    // Still under the lock taken above, so a reader that holds the mutex cannot see the list
    // between removal and adding. With no presets, only the removal takes effect.
    addPresets(presets);
}

void PresetDatabase::removePreset(const Preset& preset) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<Preset>& list = preset.factory ? m_factoryPresets : m_userPresets;
    const Preset key = preset;  // the argument may be an element of the list
    // std::remove shifts later elements forward over the matches, which would change the value
    // being compared if it were read from the list itself.
    const auto removed = std::remove(list.begin(), list.end(), key);
    if (removed == list.end()) return;
    list.erase(removed, list.end());
    detail::updatePresetIndexes(list);
    changed();
}

bool PresetDatabase::getNextPreset(const Preset& current, Preset& out) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto& f = m_factoryPresets;
    const auto& u = m_userPresets;
    // The start of the ring. current is not read again once out has been written, so both may be
    // the same object.
    auto first = [&]() -> bool {
        if (!f.empty()) {
            out = f.front();
            return true;
        }
        if (!u.empty()) {
            out = u.front();
            return true;
        }
        return false;
    };
    if (current.none) return first();
    auto fi = std::find(f.begin(), f.end(), current);
    if (fi != f.end()) {
        if (fi + 1 != f.end()) {
            out = *(fi + 1);
            return true;
        }
        // Past the last factory entry the ring goes on with the user list: with factory A, B and
        // user C, the next of B is C; without C it is A again.
        out = u.empty() ? f.front() : u.front();
        return true;
    }
    auto ui = std::find(u.begin(), u.end(), current);
    // The last user entry and a preset found in neither list both fall through to first(): in A,
    // B, C the next of C is A.
    if (ui != u.end() && ui + 1 != u.end()) {
        out = *(ui + 1);
        return true;
    }
    return first();
}

bool PresetDatabase::getPrevPreset(const Preset& current, Preset& out) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto& f = m_factoryPresets;
    const auto& u = m_userPresets;
    auto last = [&]() -> bool {
        if (!u.empty()) {
            out = u.back();
            return true;
        }
        if (!f.empty()) {
            out = f.back();
            return true;
        }
        return false;
    };
    if (current.none) return last();
    // Searched from the back with reverse iterators, so ui + 1 is the entry before the found one
    // in list order.
    auto ui = std::find(u.rbegin(), u.rend(), current);
    if (ui != u.rend()) {
        if (ui + 1 != u.rend()) {
            out = *(ui + 1);
            return true;
        }
        // Before the first user entry comes the last factory entry: with factory A, B and user C,
        // the previous of C is B. Without factory entries the user list wraps to its own end.
        out = f.empty() ? u.back() : f.back();
        return true;
    }
    auto fi = std::find(f.rbegin(), f.rend(), current);
    // The first factory entry and an unknown preset fall through to last().
    if (fi != f.rend() && fi + 1 != f.rend()) {
        out = *(fi + 1);
        return true;
    }
    return last();
}

bool PresetDatabase::isNotInList(const std::string& name, const std::vector<Preset>& list) {
    // The file readers store names in form C, so a name in another form counts as absent even when
    // it looks the same.
    return std::none_of(list.begin(), list.end(), [&](const Preset& p) { return p.name == name; });
}

bool PresetDatabase::isValidPresetFileName(const std::string& name, std::string* message) {
    // Gives false in every case, so a check can return it directly; message may be null.
    auto refuse = [message](const char* text) {
        if (message) *message = text;
        return false;
    };
    if (name.empty()) return refuse("The preset name is empty.");
    if (name == "." || name == "..") return refuse("The preset name cannot be \".\" or \"..\".");
    // Two dots are refused anywhere in the name, so "Take..2" fails as well.
    if (name.find("..") != std::string::npos) return refuse("The preset name cannot contain \"..\".");
    for (size_t pos = 0; pos < name.size();) {
        uint32_t cp = 0;
        if (!nextCodePoint(name, pos, cp)) return refuse("The preset name is not valid UTF-8 text.");
        // The test is on code points, not bytes: C2 85 decodes to the control character 0x85 and
        // is refused, though neither byte is below 0x20.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return refuse("The preset name cannot contain control characters.");
        if (cp == '/' || cp == '\\' || cp == ':') return refuse("The preset name cannot contain '/', '\\' or ':'.");
    }
    // Counted in bytes, not characters: 120 two-byte letters make 240 and pass, 121 make 242 and
    // fail.
    if (name.size() > kMaxPresetNameBytes) return refuse("The preset name is too long.");
    return true;
}

bool PresetDatabase::makeUserPresetPath(const std::string& name, fs::path& out, std::string* message) const {
    // Checked before the folder is asked for, so a refused name does not cause the folder to be
    // created.
    if (!isValidPresetFileName(name, message)) return false;
    fs::path folder;
    if (!m_userLocation || !m_userLocation(folder, true)) {
        if (message) *message = "The user preset folder cannot be created.";
        return false;
    }
    const char* ext = ZT::GP::FileTypeManager::getDefaultExtension(Lib::getPresetFileType());
    // Appended, not replaced: a name such as "Take 1.5" keeps its dot.
    out = folder / fs::u8path(name + "." + (ext ? ext : ""));
    return true;
}

bool PresetDatabase::isDeletableUserPresetFile(const fs::path& path) const {
    if (path.empty() || !Toolbox::hasValidExtension(Lib::getPresetFileType(), path)) return false;
    fs::path folder;
    // Called without create: asking whether a file may be deleted must not make the folder.
    if (!m_userLocation || !m_userLocation(folder, false)) return false;
    // Folder and file are both resolved, so a preset folder that is itself reached through a link
    // still compares correctly.
    const fs::path realUser = realFolder(folder);
    std::error_code ec;
    const fs::path realFile = fs::canonical(path, ec);
    // canonical fails for a path that does not exist, so a missing file gives false.
    if (ec || realUser.empty()) return false;
    if (!fs::is_regular_file(realFile, ec)) return false;
    // The resolved file must keep the preset extension too: a link named like a preset that
    // points at another kind of file is refused.
    return isBelow(realFile, realUser) && Toolbox::hasValidExtension(Lib::getPresetFileType(), realFile);
}

namespace detail {

void updatePresetIndexes(std::vector<Preset>& list) {
    uint32_t i = 0;
    for (Preset& p : list) {
        p.none = false;
        p.index = i++;
        // A name already in form C comes out the same, so the list can be renumbered any number of
        // times.
        p.name = ZT::EFK::to_normalized_utf8_string(p.name);
    }
}

bool readZTSPresetsFromFile(const fs::path& path, std::vector<Preset>& list, bool factory, uint32_t authoringAppId) {
    // Set only when there is none yet, so a factory installed earlier is kept.
    if (ZT::SOUND::ItemFactory::getInstance() == nullptr)
        ZT::SOUND::ItemFactory::setInstance(ZT::SOUND::RepositoryFactory::getInstance());
    ZT::SOUND::Repository repository;
    if (!repository.load(path).isSuccess()) return false;
    const std::string name = stemName(path);
    bool resave = false;
    for (ZT::SOUND::ItemIterator<ZT::SOUND::HPreset> it(repository.getRootHandle()); it.isValid(); it.moveNext()) {
        const ZT::SOUND::HPreset& preset = it.get();
        // Presets of other applications in the same file are passed over; the file still counts as
        // read when no entry is left.
        if (repository.getAuthoringApplication(preset) != authoringAppId) continue;
        // Either source is enough: a preset marked as factory content in its file gets a factory
        // entry even when it was read from the user folder.
        const bool isFactory = repository.isPresetZTFactoryContent(preset) || factory;
        const ZT::SOUND::ItemUuid* uuid = repository.getItemUuid(preset);
        ZT::SOUND::SoundInfo2* info = repository.getPresetSoundInfo(preset);
        if (uuid == nullptr || info == nullptr) continue;
        if (info->m_strName != name) {
            ZT::SOUND::SoundInfo2 renamed = *info;
            renamed.m_strName = name;
            repository.setPresetSoundInfo(preset, renamed);
            // A factory preset is renamed in memory only. One renamed user preset is enough to
            // have the whole file written.
            if (!isFactory) resave = true;
        }
        Preset entry;
        entry.factory = isFactory;
        entry.none = false;
        // The place the entry is about to take: with two entries already in the list it is 2.
        entry.index = static_cast<uint32_t>(list.size());
        entry.name = name;
        entry.path = path;
        entry.uuid = *uuid;
        list.push_back(std::move(entry));
    }
    if (resave) {
        // Only a regular file is rewritten: a symbolic link may lead out of the user folder.
        // The repository writes a temporary file beside it and renames it over the old one.
        std::error_code ec;
        // symlink_status looks at the link itself instead of its target. The result of save is
        // ignored, so the entries stay listed under the stem name even when the file could not be
        // written.
        if (fs::is_regular_file(fs::symlink_status(path, ec))) repository.save(path);
    }
    return true;
}

bool readDLVPresetFromFile(const fs::path& path, std::vector<Preset>& list, bool factory) {
    dlvf::DLVFile file;
    if (dlvf::DLVReader::v1::read(path, file) != 0) return false;
    if (dlvf::DLVReader::v1::validate(file) != 0) return false;
    // Only this plug-in's files: another product's file would not load here.
    if (!file.getVSTMagic() || *file.getVSTMagic() != Lib::getAppSignature()) return false;
    std::string name;
    // The name comes from inside the file here, not from its stem, so renaming the file does not
    // rename the preset; without a stored name the file is refused.
    if (!file.getSoundInfo().getKey("name", name)) return false;
    Preset entry;
    entry.factory = factory;
    entry.none = false;
    entry.index = static_cast<uint32_t>(list.size());
    entry.name = ZT::EFK::to_normalized_utf8_string(name);
    entry.path = path;
    entry.uuid = ZT::SOUND::ItemUuid(0);
    list.push_back(std::move(entry));
    return true;
}

}  // namespace detail

}  // namespace ZT::EFK::DB
