#pragma once
// The index of resource containers: four-character type and numeric id to a view of the
// resource's bytes inside a mapped container. Each view shares the ownership of the container it
// points into: a clear forgets the views, and a container is unmapped once neither the map nor a
// stream that copied its view (ResourceFacade_UIA.h) needs it, so a module that starts and shuts
// down again and again does not pile up mappings. Main thread only; no lock.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace ZT::UIA {

// The code of a four-character type text, first character in the most significant byte
// ("XTGA" is 0x58544741). A shorter text is padded with zero bytes; null gives 0.
uint32_t resourceTypeCode(const char* type);

class ResourceMap {
public:
    struct View {
        const void* data = nullptr;
        size_t size = 0;
        std::shared_ptr<const void> owner;  // keeps data valid; null for bytes the caller keeps
    };
    using IdMap = std::map<uint32_t, View>;
    using TypeMap = std::map<uint32_t, IdMap>;

    // True when (type, id) was new. An existing pair keeps its first view: the first
    // registration wins, within one container and across containers.
    bool addResource(unsigned type, unsigned id, const void* data, unsigned long size);
    // Maps "<name>.zrc" of the bundle's resources and adds its records. True only when the
    // container opened and every record was read; records added before a failure stay.
    bool addResourcesFromContainer(const char* name);
    // Forgets every view; a container no stream needs any more is unmapped.
    void clear() { m_types.clear(); }

    bool isEmpty() const { return m_types.empty(); }
    // The view of (type, id), or null.
    const View* find(uint32_t type, uint32_t id) const;
    const TypeMap& getTypes() const { return m_types; }

private:
    TypeMap m_types;
    std::shared_ptr<const void> m_pAdding;  // the container whose records are being added
};

}  // namespace ZT::UIA
