#pragma once
// What every resource table shares: the stored table layout and the lookup of resources
// through the current module (little-endian streams). Main thread only.
#include <cstdint>
#include <memory>

#include "Stream_GP.h"

namespace ZT::TGK::DETAIL {

class ResourceManagerStatic {
public:
    static constexpr uint32_t kTableVersion = 3;

    // The resource (four-character type) of the current module, or null without a module or
    // resource. Owned by the caller.
    static std::unique_ptr<GP::Stream> openResource(unsigned id, const char* type);
    // Bytes between the position and the end of the stream's storage; -1 when unknown. The
    // position is kept.
    static int64_t bytesLeft(GP::Stream& stream);
};

}  // namespace ZT::TGK::DETAIL
