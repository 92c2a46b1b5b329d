/*
 * Defines the texts under which usage reports name their properties and events, and a few fixed
 * property values. Each constant is an external symbol only because the header, included first,
 * declares it extern; a namespace-scope const is otherwise private to its source file, so a new
 * one needs a line in both places or other files fail to link. The strings are built during static
 * initialization, so static initializers in other source files cannot count on finding them
 * filled.
 */
#include "Constants_URET.h"

namespace zt::uret::constants {

namespace property {
// The spelling, case and spaces of these texts are part of the report: a changed text arrives as a
// different property, apart from the values sent under the old one.
const std::string time = "time";
const std::string hashing = "Hashing";
const std::string distinct_id = "distinct_id";
const std::string session_id = "Session ID";
const std::string uret_version = "URET version";
const std::string uret_machine_id = "URET machine id";
const std::string app_name = "App name";
const std::string app_version_major = "App version major";
const std::string app_version_minor = "App version minor";
const std::string app_version_micro = "App version micro";
const std::string app_version_build = "App version build";
const std::string app_flavour = "App flavour";
const std::string app_architecture = "App architecture";
const std::string os_name = "OS name";
const std::string os_version_major = "OS version major";
const std::string os_version_minor = "OS version minor";
const std::string os_version_micro = "OS version micro";
const std::string os_version_build = "OS version build";
const std::string os_architecture = "OS architecture";
const std::string device_type = "Device type";
const std::string model_id = "Model identifier";
const std::string cpu_name = "CPU name";
// The unit in brackets is only text and converts nothing, so the number stored under such a name
// must already be in that unit: a 3.2 GHz clock goes in as 3200.
const std::string cpu_speed = "CPU speed (MHz)";
const std::string cpu_packs = "CPU packs";
const std::string cpu_physical_cores = "CPU physical cores";
const std::string cpu_logical_cores = "CPU logical cores";
const std::string ram_size = "RAM size (MiB)";
const std::string gpu_count = "GPU count";
const std::string gpu_names = "GPU names";
const std::string gpu_memory_sizes = "GPU memory sizes (MiB)";
const std::string opengl_version_major = "OpenGL version major";
const std::string opengl_version_minor = "OpenGL version minor";
const std::string disk_count = "Disk count";
const std::string disk_free = "Disk free (GiB)";
const std::string disk_total = "Disk total (GiB)";
const std::string screen_count = "Screen count";
const std::string screen_resolutions = "Screen resolutions (x, y)";
const std::string plugin_type = "PlugIn Type";
const std::string time_since_start = "Time since app start (seconds)";
const std::string abnormal_terminate = "Abnormal termination";
const std::string was_cached = "Was cached";
const std::string token = "token";
const std::string alias = "alias";
const std::string instance_count = "Instance count";
const std::string editors_open_count = "Editors open count";
const std::string host_name = "Host name";
const std::string host_version = "Host version";
const std::string sample_rate = "Sample rate";
const std::string buffer_size = "Buffer size";
const std::string default_view_size = "Default view size";
const std::string view_size = "View size";
}  // namespace property

namespace event {
const std::string start = "Application start";
const std::string end = "Application end";
const std::string opt_out = "Opt out";
// Not the same text as property::alias: this one names an event, the other a property, so the two
// cannot be swapped.
const std::string alias = "$create_alias";
}  // namespace event

namespace value {
const std::string os_osx = "osx";
const std::string arch_x64 = "x64";
// One text for each enumerator of ApplicationFlavour, in the same order; a new flavour needs its
// text here too.
const std::string flavour_productive = "Productive";
const std::string flavour_beta = "Beta";
const std::string flavour_test = "Test";
}  // namespace value

}  // namespace zt::uret::constants
