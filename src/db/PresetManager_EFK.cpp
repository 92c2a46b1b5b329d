#include "PresetManager_EFK.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "Component_EFK.h"
#include "PresetDatabase_EFK.h"

namespace ZT::EFK::DB {

PresetManager::PresetManager(ZT::EFK::COMP::Component& component) : m_component(component) {}

PresetManager::~PresetManager() = default;

void PresetManager::setPresetName(const std::string& name) {
    if (name != m_sPresetName) m_bNameChanged = true;
    m_sPresetName = name;
}

bool PresetManager::load(const Preset& entry) {
    if (!load(entry.path)) return false;
    if (!(entry == m_currentPreset)) m_currentPreset = entry;
    return true;
}

bool PresetManager::save() {
    if (m_sCurrentFile.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::exists(m_sCurrentFile, ec)) return false;
    std::vector<Preset> scratch;
    if (!save(m_sCurrentFile, scratch, false)) return false;
    m_component.setModified(false);
    return true;
}

bool PresetManager::selectA() {
    if (m_iSelectedSlot == 0) return false;
    m_iSelectedSlot = 0;
    return onPresetCacheChanged();
}

bool PresetManager::selectB() {
    if (m_iSelectedSlot == 1) return false;
    m_iSelectedSlot = 1;
    return onPresetCacheChanged();
}

Preset PresetManager::steppingAnchor() const {
    Preset anchor = m_currentPreset;
    findCurrentPresetEntry(anchor);
    return anchor;
}

bool PresetManager::nextPreset() {
    Preset next;
    if (!PresetDatabase::getDatabase().getNextPreset(steppingAnchor(), next)) return false;
    return load(next);
}

bool PresetManager::prevPreset() {
    Preset prev;
    if (!PresetDatabase::getDatabase().getPrevPreset(steppingAnchor(), prev)) return false;
    return load(prev);
}

bool PresetManager::loadFirstFactoryPreset() {
    PresetDatabase& db = PresetDatabase::getDatabase();
    Preset first;
    {
        std::lock_guard<std::recursive_mutex> lock(db.getMutex());
        if (db.getFactoryPresets().empty()) return false;
        first = db.getFactoryPresets().front();
    }
    return load(first);
}

bool PresetManager::load(uint32_t number) {
    Preset entry;  // a copy: the list may change while loading
    {
        std::lock_guard<std::recursive_mutex> lock(PresetDatabase::getDatabase().getMutex());
        const std::vector<Preset>& list = getCurrentPresets();
        const auto it = std::find_if(list.begin(), list.end(), [number](const Preset& p) { return p.index == number; });
        if (it == list.end()) return false;
        entry = *it;
    }
    return load(entry);
}

const std::vector<Preset>& PresetManager::getCurrentPresets() const {
    PresetDatabase& db = PresetDatabase::getDatabase();
    std::lock_guard<std::recursive_mutex> lock(db.getMutex());
    // A user preset's list while it holds the preset; a state that no list holds (a session's
    // user preset that is not on this machine) offers the factory presets, as a fresh instance.
    if (!m_currentPreset.none && !m_currentPreset.factory && findCurrentPresetIn(db.getUserPresets()))
        return db.getUserPresets();
    return db.getFactoryPresets().empty() ? db.getUserPresets() : db.getFactoryPresets();
}

size_t PresetManager::getCurrentPresetCount() const {
    std::lock_guard<std::recursive_mutex> lock(PresetDatabase::getDatabase().getMutex());
    return getCurrentPresets().size();
}

std::string PresetManager::getPresetName(uint32_t number) const {
    std::lock_guard<std::recursive_mutex> lock(PresetDatabase::getDatabase().getMutex());
    for (const Preset& p : getCurrentPresets())
        if (p.index == number) return p.name;
    return {};
}

bool PresetManager::getCurrentPresetNumber(uint32_t& number) const {
    if (m_currentPreset.none) return false;
    std::lock_guard<std::recursive_mutex> lock(PresetDatabase::getDatabase().getMutex());
    const Preset* holder = findCurrentPresetIn(getCurrentPresets());
    if (!holder) return false;
    number = holder->index;
    return true;
}

bool PresetManager::findCurrentPresetEntry(Preset& out) const {
    if (m_currentPreset.none) return false;
    PresetDatabase& db = PresetDatabase::getDatabase();
    std::lock_guard<std::recursive_mutex> lock(db.getMutex());
    // A listed preset is its own entry (a factory preset of the user folder stays in the user
    // list); any other is held by the entry its program number names.
    for (const std::vector<Preset>* list : {&db.getFactoryPresets(), &db.getUserPresets()}) {
        const auto it = std::find(list->begin(), list->end(), m_currentPreset);
        if (it != list->end()) {
            out = *it;
            return true;
        }
    }
    const Preset* holder = findCurrentPresetIn(getCurrentPresets());
    if (!holder) return false;
    out = *holder;
    return true;
}

namespace {

// How many trailing components (file name first) two paths share.
size_t sharedTail(const std::filesystem::path& a, const std::filesystem::path& b) {
    size_t n = 0;
    for (auto i = a.end(), j = b.end(); i != a.begin() && j != b.begin() && *--i == *--j;) ++n;
    return n;
}

}  // namespace

const Preset* PresetManager::findCurrentPresetIn(const std::vector<Preset>& list) const {
    if (m_currentPreset.none) return nullptr;
    // The entry equal to it (its uuid first: hosts ask for every program name in turn).
    auto it = std::find_if(list.begin(), list.end(), [&](const Preset& p) {
        return p.uuid == m_currentPreset.uuid && p.path == m_currentPreset.path;
    });
    if (it != list.end()) return &*it;
    const std::filesystem::path file = m_currentPreset.path.filename();
    if (file.empty()) return nullptr;
    // Entries of preset-exchange files have no uuid of their own: only their path tells them.
    if (!(m_currentPreset.uuid == ZT::SOUND::ItemUuid(0u))) {
        it = std::find_if(list.begin(), list.end(), [&](const Preset& p) {
            return p.uuid == m_currentPreset.uuid && p.path.filename() == file;
        });
        if (it != list.end()) return &*it;
    }
    // A factory preset saved by another build may carry another identity: the factory entry of
    // the same file (the most trailing folders in common when several share its name) holds it.
    if (!m_currentPreset.factory) return nullptr;
    const Preset* best = nullptr;
    size_t bestTail = 0;
    for (const Preset& p : list) {
        if (!p.factory) continue;
        const size_t tail = sharedTail(p.path, m_currentPreset.path);
        if (tail > bestTail) best = &p, bestTail = tail;
    }
    return best;
}

void PresetManager::setCurrentPresetWithFileName(const std::string& path) {
    PresetDatabase& db = PresetDatabase::getDatabase();
    std::lock_guard<std::recursive_mutex> lock(db.getMutex());
    const std::filesystem::path wanted(path);
    for (const std::vector<Preset>* list : {&db.getFactoryPresets(), &db.getUserPresets()}) {
        for (const Preset& p : *list) {
            if (p.path == wanted) {
                if (!(p == m_currentPreset)) m_currentPreset = p;
                return;
            }
        }
    }
}

bool PresetManager::deleteCurrentPreset(std::string* reason) {
    const auto refuse = [reason](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    if (m_currentPreset.none) return refuse("There is no current preset.");
    if (m_currentPreset.factory) return refuse("Factory presets cannot be deleted.");
    const Preset entry = m_currentPreset;
    PresetDatabase& db = PresetDatabase::getDatabase();
    // Only a preset file of the user folder is ever removed: the path may come from a host
    // chunk or a project file and name anything. A file already gone is fine; one that stays (a
    // read-only folder or disk) is no deleted preset, and nothing changes.
    if (db.isDeletableUserPresetFile(entry.path)) {
        std::error_code ec;
        if (!std::filesystem::remove(entry.path, ec) && ec) return refuse(ec.message());
    } else {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(entry.path, ec)))
            return refuse("The file is not in the user preset folder.");
    }
    db.removePreset(entry);
    clearPresetInfo();
    return true;
}

bool PresetManager::saveAs(const std::string& name, std::string* message) {
    PresetDatabase& db = PresetDatabase::getDatabase();
    std::filesystem::path path;
    if (!db.makeUserPresetPath(name, path, message)) return false;
    std::vector<Preset> added;
    if (!save(path.string(), added, true)) {
        if (message) *message = "The preset could not be saved.";
        return false;
    }
    if (added.empty()) return true;
    return load(added.front());
}

void PresetManager::clearPresetInfo() {
    m_sPresetName.clear();
    m_bNameChanged = true;
    m_component.setModified(true);
    m_currentPreset = Preset();
}

void PresetManager::onTimer() {
    if (!m_bControllerPagesPending) return;
    sendControllerPagesToHost();
    m_bControllerPagesPending = false;
}

}  // namespace ZT::EFK::DB
