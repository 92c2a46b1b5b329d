#include "ResourceFacade_UIA.h"

#include "CurrentDSOHandle_GP.h"
#include "MemoryStream_GP.h"
#include "ResourceMap_UIA.h"
#include "ResourceStream_GP.h"

namespace ZT::UIA {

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
            auto stream = std::make_unique<GP::MemoryStream>();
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
