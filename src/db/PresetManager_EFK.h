#pragma once
// The per-instance preset manager: the current preset and the display name of the current
// state, stepping through the database's presets, loading and re-saving preset files, the A/B
// compare slots, and the host chunk's preset-manager part. How a state is written into a host
// chunk, a compare slot or a file is left to the subclasses. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Preset_EFK.h"

namespace ZT::GP {
class MemoryStream;
}
namespace ZT::EFK::COMP {
class Component;
}

namespace ZT::EFK::DB {

class PresetManager {
public:
    explicit PresetManager(ZT::EFK::COMP::Component& component);
    PresetManager(const PresetManager&) = delete;
    PresetManager& operator=(const PresetManager&) = delete;
    virtual ~PresetManager();

    // The preset manager's part of a host chunk, at the stream's position. A false load may
    // leave partial state applied.
    virtual bool load(ZT::GP::MemoryStream& s) = 0;
    virtual bool save(ZT::GP::MemoryStream& s) = 0;
    // A preset file into the component.
    virtual bool load(const std::string& path) = 0;
    // The current state as a preset file; with addToDatabase the file is read back into out
    // and its entries in the database are replaced by what it now holds.
    virtual bool save(const std::string& path, std::vector<Preset>& out, bool addToDatabase) = 0;
    virtual bool copyCurrentPresetToPresetCache() = 0;
    virtual bool onPresetCacheChanged() = 0;
    virtual void sendControllerPagesToHost() = 0;

    bool load(const Preset& entry);
    // Re-saves the current state into the current file; false without one.
    bool save();
    bool selectA();
    bool selectB();
    // Step through the ring of both lists from the entry that holds the current preset
    // (findCurrentPresetEntry), so a session whose presets moved or came from another build
    // steps from the preset it shows; a preset no list holds steps from the ends.
    bool nextPreset();
    bool prevPreset();
    bool loadFirstFactoryPreset();
    // The preset whose index field equals number; false when the current list has none.
    bool load(uint32_t number);
    // The database list the current preset belongs to: the user list for a user preset that an
    // entry of it holds, else the factory list (the user list when that is empty), so a state
    // no list holds offers the factory presets. The list itself; main thread only.
    const std::vector<Preset>& getCurrentPresets() const;
    // The size of that list and a name in it, read under the database's lock: hosts ask for
    // program names on their own threads while another instance may be adding a saved preset.
    size_t getCurrentPresetCount() const;
    std::string getPresetName(uint32_t number) const;
    // The number of the entry of that list that holds the current preset (findCurrentPresetIn).
    // False for no preset and for one no entry holds; the number the current preset carries is
    // never taken on trust, since a host chunk may name any number and the list changes under
    // it. Read under the database's lock.
    bool getCurrentPresetNumber(uint32_t& number) const;
    // The database entry that holds the current preset: the entry equal to it, else the one
    // its program number names (findCurrentPresetIn), as the editor marks it and stepping
    // starts from. False, leaving out as it was, for no preset and for one no entry holds.
    bool findCurrentPresetEntry(Preset& out) const;
    // The entry of the list that holds the current preset: the entry equal to it, else one with
    // its uuid and file name (the same preset in another folder, as in a project made where the
    // presets lie elsewhere), else, for a factory preset, the factory entry of its file (a
    // factory preset saved by a build whose factory presets had other identities). Null for no
    // preset and for one no entry holds. The caller holds the database's lock.
    const Preset* findCurrentPresetIn(const std::vector<Preset>& list) const;
    // The first database entry with this path (factory list first) becomes current.
    void setCurrentPresetWithFileName(const std::string& path);
    // Deletes the current user preset's file (only a file inside the user preset folder with
    // the preset extension) and removes its entry; false for none or factory presets, and,
    // changing nothing, when the file is there but cannot be removed; `reason` then says why,
    // for the user.
    bool deleteCurrentPreset(std::string* reason = nullptr);
    // Saves the current state as a new user preset called `name` and makes it current; the name
    // must be a valid file name (no separators, "..", control characters; valid UTF-8).
    // False with a message for the user when the name is refused or the save fails.
    bool saveAs(const std::string& name, std::string* message = nullptr);
    void clearPresetInfo();
    // Every 20 ms from the instance's timer.
    void onTimer();

    ZT::EFK::COMP::Component& getComponent() const { return m_component; }
    uint32_t getSelectedSlot() const { return m_iSelectedSlot; }
    const Preset& getCurrentPreset() const { return m_currentPreset; }
    uint32_t getCurrentPresetIndex() const { return m_currentPreset.index; }
    const std::string& getPresetName() const { return m_sPresetName; }
    const std::string& getCurrentFile() const { return m_sCurrentFile; }
    bool isNameChanged() const { return m_bNameChanged; }
    void clearNameChanged() { m_bNameChanged = false; }
    void requestControllerPages() { m_bControllerPagesPending = true; }

protected:
    void setPresetName(const std::string& name);
    // The preset stepping starts from (nextPreset, prevPreset).
    Preset steppingAnchor() const;

    ZT::EFK::COMP::Component& m_component;
    uint32_t m_iSelectedSlot = 0;
    Preset m_currentPreset;
    std::string m_sPresetName;
    std::string m_sCurrentFile;
    bool m_bNameChanged = false;
    bool m_bControllerPagesPending = false;
};

}  // namespace ZT::EFK::DB
