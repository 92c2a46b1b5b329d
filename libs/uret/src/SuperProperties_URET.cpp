/*
 * Supplies the properties that go out with the events. addGpSuperProperties reads most facts at
 * once and adds them to the queue as fixed values, while the current time goes in as a function.
 * The display facts are handed over as a pair of functions, one to gather and one to cancel, and a
 * completed gathering is kept for the whole process under s_displayMutex. The identity has its own
 * entry point, which reporting calls only after the opt-in.
 */
#include "SuperProperties_URET.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "Application_GP.h"
#include "Constants_URET.h"
#include "EndpointConfiguration_URET.h"
#include "EventQueueManager_URET.h"
#include "Identity_URET.h"
#include "RandomBytes_LINUX.h"
#include "SystemInfo_GP.h"
#include "VersionNumber_COMMONS.h"
#include "VolumeManager_GP.h"

namespace zt::uret {

namespace {

uint32_t randomSessionId() {
    uint32_t v = 0;
    // Zero is the result when no random bytes could be had, so sessions with id 0 can't be told
    // apart by it.
    return ZT::MACOS::randomBytes(&v, sizeof v) ? v : 0;
}

// Returns a reference, so the empty text for a value outside the three cases has to be static too.
const std::string& flavourText(ApplicationFlavour flavour) {
    static const std::string none;
    switch (flavour) {
    case eProductive: return constants::value::flavour_productive;
    case eBeta: return constants::value::flavour_beta;
    case eTest: return constants::value::flavour_test;
    }
    return none;
}

// Gathered once per process (a second reporting singleton reuses them).
std::mutex s_displayMutex;
// Empty until a gathering has run to its end without being cancelled.
std::optional<ValueMap> s_display;

}  // namespace

std::optional<ValueMap> displaySuperProperties() {
    namespace p = constants::property;
    using ZT::GP::SystemInfo2;
    using ll = long long;
    std::lock_guard<std::mutex> lock(s_displayMutex);
    if (s_display) return *s_display;
    ValueMap m;
    const std::vector<std::string>& gpuNames = SystemInfo2::getGPUNames();
    const std::vector<uint64_t>& gpuMemory = SystemInfo2::getGPUMemorySizes();
    ValueArray memory;
    // Whole MiB, rounded down: 8589934592 bytes become 8192.
    for (uint64_t bytes : gpuMemory) memory.emplace_back(ll(bytes / 1048576));
    m[p::gpu_count] = ll(gpuNames.size());
    m[p::gpu_names] = ValueArray(gpuNames.begin(), gpuNames.end());
    m[p::gpu_memory_sizes] = std::move(memory);
    // The cancel flag is read only after this question, so a cancel that arrives while it runs is
    // still noticed and the incomplete map is dropped instead of stored.
    const ZT::GP::VersionNumber gl = SystemInfo2::getOpenGLVersion();
    m[p::opengl_version_major] = ll(gl.major);
    m[p::opengl_version_minor] = ll(gl.minor);
    // A version missing because the question was cut short is asked again at the next start.
    if (SystemInfo2::isOpenGLInfoCancelled()) return std::nullopt;
    s_display = m;
    return m;
}

// Takes no lock on purpose: displaySuperProperties holds s_displayMutex while it gathers, so
// locking here would wait for the very gathering that is to be ended.
void cancelDisplaySuperProperties(bool cancelled) noexcept { ZT::GP::SystemInfo2::setOpenGLInfoCancelled(cancelled); }

namespace detail {
// Waits for a gathering under way, and leaves the cancel flag as it is: while that is set, the
// next call still yields nothing.
void forgetDisplaySuperProperties() {
    std::lock_guard<std::mutex> lock(s_displayMutex);
    s_display.reset();
}
}  // namespace detail

void addIdentitySuperProperties(EventQueueManager& queue) {
    namespace p = constants::property;
    // One call yields both, so the stored kind belongs to the stored id.
    const auto [id, kind] = ident::generateTrackingUserId();
    queue.addSuperProperty(p::hashing, kind);
    queue.addSuperProperty(p::distinct_id, id);
    queue.addSuperProperty(p::uret_machine_id, cfg::acquireUUID("uret-machine-id"));
}

void addGpSuperProperties(EventQueueManager& queue, ZT::GP::VersionNumber version, ApplicationFlavour flavour) {
    namespace p = constants::property;
    using ZT::GP::SystemInfo2;
    using ll = long long;
    queue.addDynSuperProperty(p::time, [](void*) -> Value {
        return ll(std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count());
    });
    // Drawn anew at each call, so an init with system properties begins a new session id. Widening
    // the unsigned 32-bit number keeps it from turning negative.
    queue.addSuperProperty(p::session_id, ll(randomSessionId()));
    queue.addSuperProperty(p::uret_version,
                           zt::commons::toString(zt::commons::toVersionNumberFromBoostVersion(10300004), 3));
    queue.addSuperProperty(p::app_name, std::string(ZT::GP::Application::getName()));
    queue.addSuperProperty(p::app_version_major, ll(version.major));
    queue.addSuperProperty(p::app_version_minor, ll(version.minor));
    queue.addSuperProperty(p::app_version_micro, ll(version.patch));
    queue.addSuperProperty(p::app_version_build, ll(version.build));
    queue.addSuperProperty(p::app_flavour, flavourText(flavour));
    queue.addSuperProperty(p::os_name, constants::value::os_osx);
    const ZT::GP::VersionNumber os = SystemInfo2::getOSVersion();
    queue.addSuperProperty(p::os_version_major, ll(os.major));
    queue.addSuperProperty(p::os_version_minor, ll(os.minor));
    queue.addSuperProperty(p::os_version_micro, ll(os.patch));
    queue.addSuperProperty(p::os_version_build, ll(0));
    queue.addSuperProperty(p::device_type, SystemInfo2::getDeviceTypeString(SystemInfo2::getDeviceType()));
    queue.addSuperProperty(p::model_id, SystemInfo2::getModelIdentifier());
    queue.addSuperProperty(p::os_architecture, SystemInfo2::getOSTargetISAString(SystemInfo2::getOSTargetISA()));
    queue.addSuperProperty(p::app_architecture, constants::value::arch_x64);
    queue.addSuperProperty(p::cpu_name, SystemInfo2::getProcessorName());
    queue.addSuperProperty(p::cpu_speed, ll(SystemInfo2::getProcessorSpeed()));
    queue.addSuperProperty(p::cpu_packs, ll(SystemInfo2::getNumProcessorPacks()));
    queue.addSuperProperty(p::cpu_physical_cores, ll(SystemInfo2::getNumPhysicalCores()));
    queue.addSuperProperty(p::cpu_logical_cores, ll(SystemInfo2::getNumLogicalCores()));
    // The shift divides by 1048576 and drops the remainder: 17179869184 gives 16384.
    queue.addSuperProperty(p::ram_size, ll(SystemInfo2::getSystemMemory() >> 20));
    // Only handed over here, since init runs on the main thread and must not wait for the graphics
    // stack. The worker has the queue gather before its first batch, and a stop has it cancel.
    queue.setDeferredSuperProperties(&displaySuperProperties, &cancelDisplaySuperProperties);
    long long disks = 0;
    uint64_t freeKiB = 0, totalKiB = 0;
    const uint32_t volumes = ZT::GP::VolumeManager::getNumVolumes();
    for (uint32_t i = 0; i < volumes; ++i) {
        ZT::GP::VolumeInfo info;
        // A volume that can't be read or isn't a local disk is left out of the count and both
        // sums, so the three values describe the same disks.
        if (!ZT::GP::VolumeManager::getVolumeInfo(i, info) || info.kind != ZT::GP::VolumeInfo::eLocalDisk) continue;
        ++disks;
        freeKiB += info.getFreeSpace();
        totalKiB += info.getTotalSpace();
    }
    queue.addSuperProperty(p::disk_count, disks);
    // From KiB to GiB, with the fraction kept: 1572864 KiB gives 1.5. Without a local disk both
    // sizes are 0.
    queue.addSuperProperty(p::disk_free, double(freeKiB) / 1048576.0);
    queue.addSuperProperty(p::disk_total, double(totalKiB) / 1048576.0);
}

}  // namespace zt::uret
