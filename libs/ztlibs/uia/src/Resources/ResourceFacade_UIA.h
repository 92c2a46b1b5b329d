#pragma once
// The process-wide resource lookup of the loaded bundle: one resource map, filled from the
// bundle's resource containers at module start-up and emptied at shut-down; what the map does
// not hold comes from the bundle's classic resources. Main thread.
#include <memory>

#include "Endian_GP.h"
#include "Stream_GP.h"

namespace ZT::UIA {

class ResourceMap;

class ResourceFacade {
public:
    // Adds "<name>.zrc" of the bundle's resources to the map; see ResourceMap.
    static bool registerResourceContainer(const char* name);
    // A read-only stream over the resource (type: four characters, first one most significant)
    // with the byte order the caller asks for, or null when neither the map nor the bundle has
    // it. Streams over the map stay valid after clearResourceMap.
    static std::unique_ptr<GP::Stream> getResource(unsigned id, const char* type, GP::Endian::eByteOrder byteOrder);
    static void clearResourceMap();

    static ResourceMap& getResourceMap();
};

}  // namespace ZT::UIA
