#pragma once
// Resources compiled into the module, addressed by (type symbol, id). Nothing in the module
// registers any, so every lookup fails; the map exists for code that reads bundle resources.
#include <cstdint>
#include <unordered_map>

#include "ArrayRef_GP.h"
#include "Symbol_GP.h"

namespace zt::compiled_resources {

struct type_index_key {
    symbol type;
    std::uint32_t id;
    bool operator==(const type_index_key& other) const noexcept { return type == other.type && id == other.id; }
};

struct type_index_key_hash {
    std::size_t operator()(const type_index_key& key) const noexcept;
};

using type_index_resource_map =
    std::unordered_map<type_index_key, array_ref<unsigned char const>, type_index_key_hash>;

// Process-wide map, created on first use.
type_index_resource_map& get_type_index_resource_map();

// The bytes of a compiled resource; throws std::runtime_error("resource not found") when absent.
array_ref<unsigned char const> resolve_resource_data(symbol type, std::uint32_t id);

}  // namespace zt::compiled_resources
