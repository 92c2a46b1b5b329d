#include "MsgpackDecode_DLV.h"

#include <algorithm>

namespace msgpackStorage::DETAIL {

msgpack::unpack_limit limitsFor(std::size_t length) {
    const std::size_t elements = std::min(kMaxElements, length);
    const std::size_t entries = std::min(kMaxElements, length / 2);
    const std::size_t bytes = std::min(kMaxBytes, length);
    return msgpack::unpack_limit(elements, entries, bytes, bytes, bytes, kMaxDepth);
}

msgpack::object_handle unpackBounded(const char* data, std::size_t length) {
    std::size_t offset = 0;
    return msgpack::unpack(data, length, offset, nullptr, nullptr, limitsFor(length));
}

}  // namespace msgpackStorage::DETAIL
