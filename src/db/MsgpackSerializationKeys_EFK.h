#pragma once
// The keys of the exchange-format state maps: the host chunk's map and the preset-state map
// inside it. Stored in hosts' projects: never change a spelling.
namespace ZT::EFK::DB::msgpack_serialization_keys {

inline constexpr const char* k_preset_state = "preset_state";
inline constexpr const char* k_cached_preset_state = "cached_preset_state";
inline constexpr const char* k_selected_preset_cache = "selected_preset_cache";
inline constexpr const char* k_controller_maps = "controller_maps";

namespace preset_state {
inline constexpr const char* k_component = "component";
inline constexpr const char* k_preset_info = "preset_info";
inline constexpr const char* k_is_changed = "is_changed";

namespace component {
inline constexpr const char* k_view_size = "view_size";
inline constexpr const char* k_parameters = "parameters";
}  // namespace component

namespace preset_info {
inline constexpr const char* k_is_factory = "is_factory";
inline constexpr const char* k_name = "name";
inline constexpr const char* k_filename = "filename";
}  // namespace preset_info
}  // namespace preset_state

}  // namespace ZT::EFK::DB::msgpack_serialization_keys
