/*
 * Keeps a two-level index, type code to id to view; while a container is being read, m_pAdding
 * lends its ownership to each view added.
 */
#include "ResourceMap_UIA.h"

#include "ResourceContainer_UIA.h"

namespace ZT::UIA {

uint32_t resourceTypeCode(const char* type)
{
    uint32_t code = 0;
    bool ended = type == nullptr;
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = ended ? 0 : static_cast<uint8_t>(type[i]);
        // Nothing behind a NUL is read: "AB" gives 0x41420000.
        ended = ended || c == 0;
        code = (code << 8) | c;
    }
    return code;
}

bool ResourceMap::addResource(unsigned type, unsigned id, const void* data, unsigned long size)
{
    return m_types[type].try_emplace(id, View{data, static_cast<size_t>(size), m_pAdding}).second;
}

bool ResourceMap::addResourcesFromContainer(const char* name)
{
    // The views added now own the container together; it is unmapped with the last of them.
    auto container = std::make_shared<ResourceContainer>();
    if (!container->openRead(name))
        return false;
    m_pAdding = container;
    const bool ok = container->mapResources(*this);
    // Without this the map would keep the container mapped after a clear, and views added directly
    // later would share its ownership.
    m_pAdding.reset();
    return ok;
}

const ResourceMap::View* ResourceMap::find(uint32_t type, uint32_t id) const
{
    const auto t = m_types.find(type);
    if (t == m_types.end())
        return nullptr;
    const auto i = t->second.find(id);
    return i == t->second.end() ? nullptr : &i->second;
}

}  // namespace ZT::UIA
