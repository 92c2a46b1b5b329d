/*
 * Looks a resource up in the shared map first and falls back to the bundle's own resources, giving
 * the caller a stream in either case. A stream over the map shares ownership of the container, so
 * it does not depend on the map's later contents.
 */
#include "ResourceFacade_UIA.h"

#include "CurrentDSOHandle_GP.h"
#include "MemoryStream_GP.h"
#include "ResourceMap_UIA.h"
#include "ResourceStream_GP.h"

namespace ZT::UIA {

namespace {

// A stream over a view of a mapped container, which keeps the container mapped while it lives.
class MappedResourceStream : public GP::MemoryStream {
public:
    explicit MappedResourceStream(std::shared_ptr<const void> owner) : m_pOwner(std::move(owner)) {}
    // The body runs before m_pOwner is destroyed, so the storage lets go of the view while the
    // container is still mapped.
    ~MappedResourceStream() override { m_storage.deInit(); }

private:
    std::shared_ptr<const void> m_pOwner;
};

}  // namespace

ResourceMap& ResourceFacade::getResourceMap()
{
    static ResourceMap s_map;
    return s_map;
}

bool ResourceFacade::registerResourceContainer(const char* name)
{
    return getResourceMap().addResourcesFromContainer(name);
}

std::unique_ptr<GP::Stream> ResourceFacade::getResource(unsigned id, const char* type,
                                                       GP::Endian::eByteOrder byteOrder)
{
    const ResourceMap& map = getResourceMap();
    if (!map.isEmpty()) {
        if (const ResourceMap::View* view = map.find(resourceTypeCode(type), id)) {
            // The owner is copied out of the view; it is null for bytes registered without a
            // container, which the caller must keep alive.
            auto stream = std::make_unique<MappedResourceStream>(view->owner);
            // Read-only view of the mapping: the storage never writes through it.
            stream->m_storage.init(GP::IStorage::eRead, const_cast<void*>(view->data), view->size);
            stream->setByteOrder(byteOrder);
            return stream;
        }
    }
    auto stream = std::make_unique<GP::ResourceStream>();
    if (!stream->init(GP::getCurrentDSOHandle(), id, type))
        return nullptr;
    stream->setByteOrder(byteOrder);
    return stream;
}

void ResourceFacade::clearResourceMap() { getResourceMap().clear(); }

}  // namespace ZT::UIA
