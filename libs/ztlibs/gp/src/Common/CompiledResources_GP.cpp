/*
 * Looks up a resource's bytes by type and id in one map that is built on first use.
 */
#include "CompiledResources_GP.h"

#include <stdexcept>

namespace zt::compiled_resources {

std::size_t type_index_key_hash::operator()(const type_index_key& key) const noexcept {
    // The multiplication spreads small, neighbouring ids across the high bits before they are
    // mixed with the type's hash; id 0 leaves that hash unchanged.
    const std::uint64_t h = key.type.hash() ^ (static_cast<std::uint64_t>(key.id) * 0x9E3779B97F4A7C15ull);
    return static_cast<std::size_t>(h);
}

type_index_resource_map& get_type_index_resource_map() {
    static type_index_resource_map s_map;
    return s_map;
}

array_ref<unsigned char const> resolve_resource_data(symbol type, std::uint32_t id) {
    const auto& map = get_type_index_resource_map();
    const auto it = map.find(type_index_key{type, id});
    if (it == map.end()) throw std::runtime_error("resource not found");
    return it->second;
}

}  // namespace zt::compiled_resources
