/*
 * Scans a decoded map in stored order and narrows the matching 64-bit integer to 32 bits.
 */
#include "KeyValueHelper_DLV.h"

#include <limits>

namespace dlvf::KeyValueHelper::Getter {

bool read(std::pair<std::string, uint32_t>& entry, const msgpack::object& object) {
    if (object.type != msgpack::type::MAP)
        return false;
    for (uint32_t i = 0; i < object.via.map.size; ++i) {
        const msgpack::object_kv& kv = object.via.map.ptr[i];
        // A matching key with another value type does not end the search, so a later duplicate
        // holding an integer can still be found.
        if (kv.key.type != msgpack::type::STR || kv.val.type != msgpack::type::POSITIVE_INTEGER)
            continue;
        if (std::string(kv.key.via.str.ptr, kv.key.via.str.size) != entry.first)
            continue;
        if (kv.val.via.u64 > std::numeric_limits<uint32_t>::max())
            throw msgpack::type_error();
        entry.second = static_cast<uint32_t>(kv.val.via.u64);
        return true;
    }
    return false;
}

}  // namespace dlvf::KeyValueHelper::Getter
