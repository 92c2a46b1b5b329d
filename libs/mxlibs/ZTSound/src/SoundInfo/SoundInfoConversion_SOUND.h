#pragma once
// The category taxonomies of instruments (list 1) and effects (list 2): types, their sub types
// and modes. Built once on first use (thread-safe), read-only afterwards.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZT::SOUND {

class SoundInfoConversion {
public:
    // A sorted set of names searched by binary search.
    class NameSet {
    public:
        bool contains(const std::string& name) const;
        void insert(const std::string& name);
        void merge(const NameSet& other);
        size_t size() const { return m_aNames.size(); }
        bool empty() const { return m_aNames.empty(); }
        const std::vector<std::string>& names() const { return m_aNames; }

    private:
        std::vector<std::string> m_aNames;
    };
    using SetMap = std::map<std::string, NameSet>;

    // Builds the maps; runs once however often and from however many threads it is called.
    static void init();

    // The list of a primary device type value: 1 when bit 0 is set, else 2 when bit 1 is, else
    // 0 (none, every name stored escaped).
    static uint32_t getListIndex(int32_t primaryDeviceType);

    // The sets of a list: empty for index 0. Build init first.
    static const NameSet& getTypes(uint32_t listIndex) { return *s_aTypeLists[listIndex]; }
    static const NameSet& getSubTypes(uint32_t listIndex) { return *s_aSubTypeLists[listIndex]; }
    static const NameSet& getModes(uint32_t listIndex) { return *s_aModeLists[listIndex]; }

    // The type that holds the sub type, from list 1 (flags bit 0) and then list 2 (bit 1).
    static bool getTypeForSubType(uint32_t flags, const std::string& subType, std::string& type);
    // 5..9 for an attribute "Haldren..." naming Multi, Bank, Instrument, Group or Preset.
    static bool getHaldrenSpecificSoundTypeFromAttribute(const std::string& attribute, uint32_t& soundType);

    // Written only inside init, read-only once s_bMapInited is set. Index 0 stays empty; 1 is
    // the instrument taxonomy, 2 the effect taxonomy. Each map has the keys "Type", "SubType",
    // "Mode" and one key per type (its sub types).
    static std::array<SetMap, 3> s_aAttributeSetMap;
    static std::array<const NameSet*, 3> s_aTypeLists;
    static std::array<const NameSet*, 3> s_aSubTypeLists;
    static std::array<const NameSet*, 3> s_aModeLists;
    static std::atomic<bool> s_bMapInited;
};

}  // namespace ZT::SOUND
