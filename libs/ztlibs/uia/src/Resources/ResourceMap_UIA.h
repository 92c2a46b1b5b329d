#pragma once
// The index of resource containers: four-character type and numeric id to a view of the
// resource's bytes inside a mapped container. The map never owns the bytes: the mappings stay
// in place for the life of the process, so views (and streams over them) outlive a clear.
// Main thread only; no lock.
#include <cstddef>
#include <cstdint>
#include <map>

namespace ZT::UIA {

// The code of a four-character type text, first character in the most significant byte
// ("XTGA" is 0x58544741). A shorter text is padded with zero bytes; null gives 0.
uint32_t resourceTypeCode(const char* type);

class ResourceMap {
public:
    struct View {
        const void* data = nullptr;
        size_t size = 0;
    };
    using IdMap = std::map<uint32_t, View>;
    using TypeMap = std::map<uint32_t, IdMap>;

    // True when (type, id) was new. An existing pair keeps its first view: the first
    // registration wins, within one container and across containers.
    bool addResource(unsigned type, unsigned id, const void* data, unsigned long size);
    // Maps "<name>.zrc" of the bundle's resources and adds its records. True only when the
    // container opened and every record was read; records added before a failure stay.
    bool addResourcesFromContainer(const char* name);
    // Forgets every view; the mapped bytes stay where they are.
    void clear() { m_types.clear(); }

    bool isEmpty() const { return m_types.empty(); }
    // The view of (type, id), or null.
    const View* find(uint32_t type, uint32_t id) const;
    const TypeMap& getTypes() const { return m_types; }

private:
    TypeMap m_types;
};

}  // namespace ZT::UIA
