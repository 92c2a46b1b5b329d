/*
 * Registers keywords that drive the preset manager and query the preset database. A name from the
 * client takes one route: the user or factory folder is looked up, isConfinedPresetName checks the
 * name against it, and getFullPresetPath builds the path that is loaded, saved or searched for.
 * Operations that change the current preset go through announced, which runs the callback on
 * success. Loads and saves report failure by throwing, while stepping, deleting and the database
 * checks return a bool.
 */
#include "RobotPreset_EFK.h"

#include <stdexcept>
#include <system_error>
#include <utility>

#include "FileTypeManager_GP.h"
#include "Init_EFK.h"
#include "KeywordBuilder_ROBOT.h"
#include "LocationManager_EFK.h"
#include "PresetDatabase_EFK.h"
#include "PresetManager_EFK.h"
#include "Server_ROBOT.h"

namespace ZT::EFK::ROBOT {

namespace fs = std::filesystem;

namespace {

// Turns a failed lookup into an exception, so callers never build a path on an empty folder.
std::filesystem::path userFolder() {
    fs::path folder;
    if (!ZT::EFK::DB::LocationManager::getUserPresetLocation(folder, true))
        throw std::runtime_error("User preset location doens't exist");
    return folder;
}

std::filesystem::path factoryFolder() {
    fs::path folder;
    if (!ZT::EFK::DB::LocationManager::getFactoryPresetLocation(folder))
        throw std::runtime_error("Factory preset location doens't exist");
    return folder;
}

bool hasControlCharacter(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        // Plain char may be signed, in which case UTF-8 bytes from 0x80 up would be negative and
        // pass for control characters in the next test.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080..U+009F in UTF-8
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F) return true;
    }
    return false;
}

// Compares whole components, so /presets2/a is not below /presets, and the folder itself is not
// below itself. The folder must have no trailing slash: that adds an empty last component, which
// would match nothing.
bool isBelow(const fs::path& p, const fs::path& folder) {
    auto f = folder.begin(), q = p.begin();
    for (; f != folder.end(); ++f, ++q)
        if (q == p.end() || *f != *q) return false;
    return q != p.end();
}

// Paths are compared by component, so a doubled separator makes no difference. Links are not
// resolved and letter case counts on Linux.
bool inList(const std::vector<ZT::EFK::DB::Preset>& list, const std::string& path) {
    const fs::path wanted(path);
    for (const ZT::EFK::DB::Preset& p : list)
        if (fs::path(p.path).compare(wanted) == 0) return true;
    return false;
}

}  // namespace

RobotPreset::RobotPreset(zt::robot::server& server, ZT::EFK::DB::PresetManager& presetManager,
                         std::function<void()> onPresetLoad)
    : m_server(server), m_presetManager(presetManager), m_onPresetLoad(std::move(onPresetLoad)) {}

RobotPreset::~RobotPreset() = default;

// The callback runs before the keyword returns or throws. An empty std::function would throw when
// called, hence the test.
bool RobotPreset::announced(bool changed) const {
    if (changed && m_onPresetLoad) m_onPresetLoad();
    return changed;
}

std::string RobotPreset::getFullPresetPath(const fs::path& folder, const std::string& name) {
    // The name is read as UTF-8. Whatever follows its last dot counts as an extension and is
    // replaced: "Lead v1.2" turns into "Lead v1" plus the preset extension. A null extension just
    // strips it.
    fs::path p = folder / fs::u8path(name);
    const char* ext = ZT::GP::FileTypeManager::getDefaultExtension(ZT::EFK::Lib::getPresetFileType());
    p.replace_extension(ext ? ext : "");
    return p.string();
}

// Works in two stages: the text of the name is checked first, then the path it leads to on disk.
// Any filesystem error on resolving a path means refusal, so a missing folder gives false.
bool RobotPreset::isConfinedPresetName(const fs::path& folder, const std::string& name) {
    // Appending an absolute path with operator/ would discard the folder altogether, so a leading
    // slash is refused before any path is built.
    if (name.empty() || name.front() == '/' || hasControlCharacter(name)) return false;
    for (size_t start = 0;;) {
        const size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An empty part comes from a doubled or trailing slash: "Bass//Sub" and "Bass/" are
        // refused, "Bass/Sub" passes.
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::error_code ec;
    const fs::path realFolder = fs::canonical(folder, ec);
    if (ec) return false;
    // Built by the same function the callers use, so the path checked, extension included, is the
    // one opened later.
    const fs::path full = getFullPresetPath(folder, name);
    // A dangling link would be followed by a write: refused wherever it is on the way.
    fs::path prefix;
    for (const fs::path& part : full) {
        prefix /= part;
        std::error_code linkEc, existsEc;
        // symlink_status looks at the link itself while exists follows it, so together they detect
        // a link without a target. weakly_canonical would leave such a link unresolved, and the
        // path would seem to stay inside the folder.
        if (fs::is_symlink(fs::symlink_status(prefix, linkEc)) && !fs::exists(prefix, existsEc)) return false;
    }
    // Unlike canonical, this accepts a file that does not exist yet, which saving a new preset
    // needs. Both sides of the comparison have their links resolved, so a preset folder that is
    // itself reached through a link still matches.
    const fs::path realFile = fs::weakly_canonical(full, ec);
    return !ec && isBelow(realFile, realFolder);
}

std::string RobotPreset::getFullUserPresetPath(const std::string& name) { return getFullPresetPath(userFolder(), name); }

std::string RobotPreset::getFullFactoryPresetPath(const std::string& name) {
    return getFullPresetPath(factoryFolder(), name);
}

void RobotPreset::savePreset(const std::string& name) {
    const fs::path folder = userFolder();
    // Both rules must hold before anything is written. A refused name and a failed save give the
    // client the same message.
    if (!ZT::EFK::DB::PresetDatabase::isValidPresetFileName(name, nullptr) || !isConfinedPresetName(folder, name))
        throw std::runtime_error("Failed to save preset: " + name);
    std::vector<ZT::EFK::DB::Preset> saved;
    if (!m_presetManager.save(getFullPresetPath(folder, name), saved, true))
        throw std::runtime_error("Failed to save preset: " + name);
}

// A refused name counts as not found, but a missing user folder still throws. The search covers
// the database's list, not the disk, so a file added by hand is found only once that list holds
// it.
bool RobotPreset::isUserPresetInDatabase(const std::string& name) {
    const fs::path folder = userFolder();
    if (!isConfinedPresetName(folder, name)) return false;
    return inList(ZT::EFK::DB::PresetDatabase::getDatabase().getUserPresets(), getFullPresetPath(folder, name));
}

bool RobotPreset::isFactoryPresetInDatabase(const std::string& name) {
    const fs::path folder = factoryFolder();
    if (!isConfinedPresetName(folder, name)) return false;
    return inList(ZT::EFK::DB::PresetDatabase::getDatabase().getFactoryPresets(), getFullPresetPath(folder, name));
}

void RobotPreset::addKeywords() {
    addActionKeywords();
    addVerificationKeywords();
}

void RobotPreset::addActionKeywords() {
    m_server.make_keyword().name("Load First Factory Preset").doc("Loads first factory preset").bind([this] {
        // announced passes the result on, so the callback runs only after a successful load and a
        // failure still throws.
        if (!announced(m_presetManager.loadFirstFactoryPreset()))
            throw std::runtime_error("Failed to load first factory preset");
    });
    m_server.make_keyword().name("Load Factory Preset").doc("Loads factory preset").bind([this](std::string name) {
        const fs::path folder = factoryFolder();
        // The order matters: || stops at a refused name, so load never sees it.
        if (!isConfinedPresetName(folder, name) || !announced(m_presetManager.load(getFullPresetPath(folder, name))))
            throw std::runtime_error("Failed to load factory preset: " + name);
    });
    m_server.make_keyword().name("Load User Preset").doc("Loads user preset").bind([this](std::string name) {
        const fs::path folder = userFolder();
        if (!isConfinedPresetName(folder, name) || !announced(m_presetManager.load(getFullPresetPath(folder, name))))
            throw std::runtime_error("Failed to load user preset: " + name);
    });
    m_server.make_keyword().name("Save Preset As").doc("Saves preset based on a name").bind([this](std::string name) {
        savePreset(name);
    });
    // Returns false instead of throwing when there was no change, and the callback then stays
    // silent.
    m_server.make_keyword().name("Next Preset").doc("Loads next preset").bind([this]() -> bool {
        return announced(m_presetManager.nextPreset());
    });
    m_server.make_keyword().name("Previous Preset").doc("Loads previous preset").bind([this]() -> bool {
        return announced(m_presetManager.prevPreset());
    });
    m_server.make_keyword().name("Delete Current Preset").doc("Deletes current preset").bind([this]() -> bool {
        return announced(m_presetManager.deleteCurrentPreset());
    });
    m_server.make_keyword().name("Toggle AB").doc("Toggles A/B preset slot").bind([this] {
        // Slot 0 is A: from 0 this selects B, from any other value A. The outcome is not reported
        // to the client.
        announced(m_presetManager.getSelectedSlot() != 0 ? m_presetManager.selectA() : m_presetManager.selectB());
    });
    // Not wrapped in announced: a copy between slots does not run the callback.
    m_server.make_keyword()
        .name("Copy AB or BA")
        .doc("Copies currently selected A/B slot to unselected slot")
        .bind([this]() -> bool { return m_presetManager.copyCurrentPresetToPresetCache(); });
    // Captures nothing, because the database comes from a static accessor and not from this
    // instance's preset manager.
    m_server.make_keyword()
        .name("Rescan Presets")
        .doc("Rescan the user and factory preset directories and repopulate the database")
        .bind([]() -> bool { return ZT::EFK::DB::PresetDatabase::getDatabase().scan(); });
}

void RobotPreset::addVerificationKeywords() {
    m_server.make_keyword().name("Get Current Preset Name").doc("Get current preset name").bind([this]() -> std::string {
        return m_presetManager.getPresetName();
    });
    m_server.make_keyword().name("Get Preset Count").doc("Returns the total number of presets").bind([this]() -> int {
        return int(m_presetManager.getCurrentPresetCount());
    });
    m_server.make_keyword().name("Get Preset Name").doc("Get preset name from index").bind([this](int index) -> std::string {
        // A negative index wraps in the cast, -1 becoming 4294967295. An empty name is taken as no
        // such preset, and the error quotes the index as the client sent it.
        const std::string name = m_presetManager.getPresetName(uint32_t(index));
        if (name.empty()) throw std::runtime_error("Failed to find preset at index " + std::to_string(index));
        return name;
    });
    m_server.make_keyword()
        .name("Is Current Preset Factory")
        .doc("Check if current preset is a factory preset")
        .bind([this]() -> bool { return m_presetManager.getCurrentPreset().factory; });
    m_server.make_keyword().name("Is Current Slot A").doc("Check if selected A/B slot is A").bind([this]() -> bool {
        return m_presetManager.getSelectedSlot() == 0;
    });
    m_server.make_keyword()
        .name("Is User Preset In Database")
        .doc("Check if the user preset is in the database")
        .bind([this](std::string name) -> bool { return isUserPresetInDatabase(name); });
    m_server.make_keyword()
        .name("Is Factory Preset In Database")
        .doc("Check if the factory preset is in the database")
        .bind([this](std::string name) -> bool { return isFactoryPresetInDatabase(name); });
}

}  // namespace ZT::EFK::ROBOT
