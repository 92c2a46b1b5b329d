#pragma once
// The process-wide list of the presets the product finds on disk: the factory list, in the
// product's fixed order, and the user list, found by walking the user preset folder, sorted and
// numbered. Every instance's preset manager steps through it, looks presets up by number or by
// file and adds or removes entries after saving or deleting a file.
//
// Threads: main thread only (start-up, editor opening, preset loading, the instance timer).
// The recursive mutex guards the two lists; scan, addPresets, removePreset and the stepping
// take it themselves; readers of the lists (preset managers, the editor's preset menu) take
// it around their look-ups.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "EventTarget_UIA.h"
#include "Preset_EFK.h"

namespace ZT::EFK::DB {

class PresetDatabase : public ZT::UIA::EventTarget {
public:
    enum PresetFormat : uint32_t {
        ePresetFormatZTS = 0,   // sound-container preset files ("ztfx")
        ePresetFormatDLV = 1,   // preset-exchange files ("vared")
        ePresetFormatNone = 2,  // not initialised: no reader, no preset manager
    };

    // Reads one preset file and appends its entries to the list; false when it adds nothing.
    using Reader = std::function<bool(const std::filesystem::path& path, std::vector<Preset>& list, bool factory)>;
    using FactoryLocation = std::function<bool(std::filesystem::path& out)>;
    using UserLocation = std::function<bool(std::filesystem::path& out, bool create)>;

    // The single instance, created on first use, destroyed at process exit.
    static PresetDatabase& getDatabase();

    // Empty lists, format 2, no reader; the locations are those of the LocationManager.
    // Public so that tests can use a database of their own.
    PresetDatabase();
    ~PresetDatabase() override;

    // Stores the values and scans. The first init with format 0 or 1 picks the reader for the
    // life of the database; any other format returns false without scanning.
    bool init(const std::vector<std::string>& factoryOrder, const std::vector<std::string>& bankChain,
              const std::string& categoryType, const std::string& categorySubType, uint32_t authoringAppId,
              PresetFormat format);

    // Rebuilds both lists. Always true.
    bool scan();
    // The factory order's files, each name relative to the factory folder with the preset
    // extension put in place of its last extension. Always true.
    bool readSortedFactoryPresets(const std::vector<std::string>& factoryOrder, std::vector<Preset>& list,
                                  bool factory);
    // True when one of the factory order's files in the folder loads as a preset of this
    // product: the factory folder is picked by this, so a folder wins only with presets the
    // factory scan lists. Stops at the first file that loads; nothing is written.
    bool holdsFactoryPresets(const std::filesystem::path& folder) const;
    // Every file with the preset extension below the folder, at any depth; symbolic links to
    // folders are not followed. Always true.
    bool readPresetsFromPath(const std::filesystem::path& folder, std::vector<Preset>& list, bool factory);

    // Factory entries are appended as they are; a user entry replaces an equal one in place, or
    // is added, after which the user list is sorted and renumbered.
    void addPresets(const std::vector<Preset>& presets);
    // The presets a file holds now, read back after it was written: the user entries of that
    // file (its old content, whatever their uuids) give way to them, and the user list is sorted
    // and renumbered. Factory entries are added as by addPresets.
    void replaceFilePresets(const std::filesystem::path& file, const std::vector<Preset>& presets);
    // Removes every entry equal to the given one from its list (by its factory flag) and
    // renumbers that list.
    void removePreset(const Preset& preset);

    // Raised whenever a list changes (a scan that finds other entries, an add, a removal), so
    // that an instance can tell its host that the numbering it was given is gone. Any thread.
    uint64_t getGeneration() const { return m_iGeneration.load(std::memory_order_acquire); }

    // The neighbour in the ring factory list then user list; false (out unchanged) when both
    // lists are empty.
    bool getNextPreset(const Preset& current, Preset& out);
    bool getPrevPreset(const Preset& current, Preset& out);

    // True when no entry of the list has exactly this name (byte-equal).
    static bool isNotInList(const std::string& name, const std::vector<Preset>& list);

    // The longest preset name in bytes: the file system keeps names of at most 255 bytes, and
    // the extension needs room.
    static constexpr size_t kMaxPresetNameBytes = 240;

    // A preset name that is to become a file name: non-empty, valid UTF-8, no control
    // characters, no path separators, not "." or "..", at most kMaxPresetNameBytes bytes. False
    // with a message for the user.
    static bool isValidPresetFileName(const std::string& name, std::string* message);
    // The path of a new user preset file called `name` (checked as above) with the preset
    // extension, in the user preset folder (created when missing). False with a message.
    bool makeUserPresetPath(const std::string& name, std::filesystem::path& out, std::string* message) const;
    // True only for a file whose real path (symbolic links resolved) lies inside the user
    // preset folder and that has the preset extension: the only files a preset manager deletes.
    bool isDeletableUserPresetFile(const std::filesystem::path& path) const;
    // The user preset folder as the database finds it (created when missing with create).
    bool getUserPresetFolder(std::filesystem::path& out, bool create) const
    {
        return m_userLocation && m_userLocation(out, create);
    }

    // The lists and settings; callers hold getMutex() while they read the lists.
    std::recursive_mutex& getMutex() const { return m_mutex; }
    const std::vector<Preset>& getFactoryPresets() const { return m_factoryPresets; }
    const std::vector<Preset>& getUserPresets() const { return m_userPresets; }
    const std::vector<std::string>& getBankChain() const { return m_bankChain; }
    const std::string& getCategoryType() const { return m_categoryType; }
    const std::string& getCategorySubType() const { return m_categorySubType; }
    const std::vector<std::string>& getFactoryOrder() const { return m_factoryOrder; }
    PresetFormat getPresetFormat() const { return m_presetFormat; }
    // The per-file reader chosen by init; empty before.
    const Reader& getReader() const { return m_reader; }
    // Calls the reader; false when there is none.
    bool readPresetFile(const std::filesystem::path& path, std::vector<Preset>& out, bool factory) const;

    // The folders searched; by default the LocationManager's, the factory folder picked with
    // this database's holdsFactoryPresets.
    void setLocations(FactoryLocation factoryLocation, UserLocation userLocation);

    // Set by a factory scan when an entry of the factory order has no folder part; read by the
    // editor's preset menu. Stays set for the life of the process.
    static inline bool s_bFoundFactoryPresetsInRoot = false;

private:
    void changed() { m_iGeneration.fetch_add(1, std::memory_order_release); }

    std::vector<Preset> m_factoryPresets;
    std::vector<Preset> m_userPresets;
    std::vector<std::string> m_bankChain;
    std::string m_categoryType;
    std::string m_categorySubType;
    mutable std::recursive_mutex m_mutex;
    std::vector<std::string> m_factoryOrder;
    Reader m_reader;
    FactoryLocation m_factoryLocation;
    UserLocation m_userLocation;
    PresetFormat m_presetFormat = ePresetFormatNone;
    std::atomic<uint64_t> m_iGeneration{0};
};

namespace detail {

// Every preset of this product (authoring application id) in a container file, named after the
// file's stem. A user file whose stored name differs is re-saved with the stem name (atomically,
// and only when it is a regular file, not a symbolic link). False when the file does not load.
bool readZTSPresetsFromFile(const std::filesystem::path& path, std::vector<Preset>& list, bool factory,
                            uint32_t authoringAppId);
// One entry for a preset-exchange file carrying this plug-in's VST magic and a sound-info name;
// its uuid is all zero.
bool readDLVPresetFromFile(const std::filesystem::path& path, std::vector<Preset>& list, bool factory);
// index = position, none = false, name in form C.
void updatePresetIndexes(std::vector<Preset>& list);

}  // namespace detail

}  // namespace ZT::EFK::DB
