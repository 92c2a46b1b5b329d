#pragma once
// The vocabulary of the preset-exchange file. Keys this system neither writes nor reads stay
// in a map when a file brings them.
namespace dlvf {

namespace SoundInfoKeys::v1 {
inline constexpr const char* k_name = "name";
inline constexpr const char* k_author = "author";
inline constexpr const char* k_vendor = "vendor";
inline constexpr const char* k_devicetype = "deviceType";
inline constexpr const char* k_uuid = "uuid";
inline constexpr const char* k_bankchain = "bankchain";
inline constexpr const char* k_types = "types";
inline constexpr const char* k_modes = "modes";
inline constexpr const char* k_characters = "characters";
inline constexpr const char* k_comment = "comment";
inline constexpr const char* k_zt_internal = "__zt_internal";
}  // namespace SoundInfoKeys::v1

namespace SoundInfoDeviceTypes::v1 {
inline constexpr const char* v_devicetype_instrument = "INST";
inline constexpr const char* v_devicetype_effect = "FX";
}  // namespace SoundInfoDeviceTypes::v1

namespace SampleSoundInfoKeys::internal {
inline constexpr const char* k_tempo = "tempo";
}  // namespace SampleSoundInfoKeys::internal

namespace SampleSoundInfoDeviceTypes::internal {
inline constexpr const char* v_devicetype_loop_sample = "LOOP";
inline constexpr const char* v_devicetype_oneshot_sample = "ONESHOT";
}  // namespace SampleSoundInfoDeviceTypes::internal

namespace ParameterKeys::v1 {
inline constexpr const char* k_value = "value";
}  // namespace ParameterKeys::v1

inline constexpr const char* k_VST_MAGIC = "VST.magic";

}  // namespace dlvf
