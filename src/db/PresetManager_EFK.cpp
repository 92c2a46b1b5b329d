#include "PresetManager_EFK.h"

#include <cstdio>
#include <filesystem>

#include "Component_EFK.h"

namespace ZT::EFK::DB {

namespace {

// Until the preset database scans the preset folders, both of its lists are empty.
const std::vector<Preset>& emptyList() {
    static const std::vector<Preset> s_list;
    return s_list;
}

}  // namespace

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

bool PresetManager::nextPreset() { return false; }

bool PresetManager::prevPreset() { return false; }

bool PresetManager::loadFirstFactoryPreset() { return false; }

bool PresetManager::load(uint32_t number) {
    for (const Preset& p : getCurrentPresets()) {
        if (p.index == number) {
            const Preset entry = p;  // the list may change while loading
            return load(entry);
        }
    }
    return false;
}

const std::vector<Preset>& PresetManager::getCurrentPresets() const { return emptyList(); }

std::string PresetManager::getPresetName(uint32_t number) const {
    for (const Preset& p : getCurrentPresets())
        if (p.index == number) return p.name;
    return {};
}

void PresetManager::setCurrentPresetWithFileName(const std::string& path) {
    for (const Preset& p : getCurrentPresets()) {
        if (p.path == path) {
            if (!(p == m_currentPreset)) m_currentPreset = p;
            return;
        }
    }
}

bool PresetManager::deleteCurrentPreset() {
    if (m_currentPreset.none || m_currentPreset.factory) return false;
    const Preset entry = m_currentPreset;
    std::error_code ec;
    std::filesystem::remove(entry.path, ec);  // a file already gone is fine
    clearPresetInfo();
    return true;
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
