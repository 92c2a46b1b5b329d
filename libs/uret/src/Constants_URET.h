#pragma once
// The names of usage-reporting properties and events and the texts of fixed property values,
// as the tracking service receives them.
#include <string>

namespace zt::uret::constants {

namespace property {
extern const std::string time, hashing, distinct_id, session_id, uret_version, uret_machine_id, app_name,
    app_version_major, app_version_minor, app_version_micro, app_version_build, app_flavour, app_architecture,
    os_name, os_version_major, os_version_minor, os_version_micro, os_version_build, os_architecture, device_type,
    model_id, cpu_name, cpu_speed, cpu_packs, cpu_physical_cores, cpu_logical_cores, ram_size, gpu_count, gpu_names,
    gpu_memory_sizes, opengl_version_major, opengl_version_minor, disk_count, disk_free, disk_total, screen_count,
    screen_resolutions, plugin_type, time_since_start, abnormal_terminate, was_cached, token, alias, instance_count,
    editors_open_count, host_name, host_version, sample_rate, buffer_size, default_view_size, view_size;
}

namespace event {
extern const std::string start, end, opt_out, alias;
}

namespace value {
extern const std::string os_osx, arch_x64, flavour_productive, flavour_beta, flavour_test;
}

}  // namespace zt::uret::constants
