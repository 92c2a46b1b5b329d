#include "UsageDataTracking_EFK.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include "Application_UIA.h"
#include "Constants_URET.h"
#include "EndpointConfiguration_URET.h"
#include "Filesystem_FS.h"
#include "IInstrument_AB.h"
#include "Settings_URET.h"
#include "Uret_URET.h"
#include "UretProperties_EFK.h"

namespace ZT::EFK::usage_data_tracking {

namespace {

namespace p = zt::uret::constants::property;
using ull = unsigned long long;

constexpr size_t kCacheEvents = 1500;

std::atomic<bool> s_startEventEnqueued{false};
std::atomic<uint64_t> s_sampleRate{0};
std::atomic<uint64_t> s_bufferSize{0};
std::atomic<int64_t> s_editorsOpen{0};

// Nothing fills the instance view sizes in this system; "View size" is reported empty.
struct InstanceInfo {
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<uint32_t>& viewSizes() {
        static std::vector<uint32_t> v;
        return v;
    }
};

}  // namespace

void setHostProperties(const std::string& hostName, const std::string& hostVersion) {
    zt::uret::addSuperProperty(p::host_name, hostName);
    zt::uret::addSuperProperty(p::host_version, hostVersion.empty() ? std::string("undefined") : hostVersion);
}

void setSampleRate(uint64_t rate) { s_sampleRate.store(rate, std::memory_order_relaxed); }
void setBufferSize(uint64_t frames) { s_bufferSize.store(frames, std::memory_order_relaxed); }

void setDefaultViewSizeProperty(uint32_t size) { zt::uret::addSuperProperty(p::default_view_size, ull(size)); }

void setInstanceCountProperties() {
    zt::uret::addDynSuperProperty(p::instance_count, [](void*) -> zt::uret::Value {
        return ull(ZT::AB::IInstrument::numberOfInstances());
    });
    zt::uret::addDynSuperProperty(p::editors_open_count, [](void*) -> zt::uret::Value {
        const int64_t n = s_editorsOpen.load();
        return ull(n > 0 ? n : 0);
    });
}

void setInstanceViewSizeProperties() {
    zt::uret::addDynSuperProperty(p::view_size, [](void*) -> zt::uret::Value {
        std::lock_guard<std::mutex> lock(InstanceInfo::mutex());
        zt::uret::ValueArray sizes;
        for (uint32_t s : InstanceInfo::viewSizes()) sizes.emplace_back(ull(s));
        return sizes;
    });
}

void onEditorOpened() { ++s_editorsOpen; }
void onEditorClosed() { --s_editorsOpen; }

void init(ZT::UIA::Application& app, const Config& config) {
    zt::uret::addSuperProperties(ZT::UIA::readUretProperties(app));
    setInstanceCountProperties();
    const char* hostName = app.getHostName();
    setHostProperties(hostName ? hostName : "", app.getHostVersionString());
    setDefaultViewSizeProperty(config.defaultViewSize);
    setInstanceViewSizeProperties();
    zt::uret::addDynSuperProperty(p::sample_rate, [](void*) -> zt::uret::Value { return ull(s_sampleRate.load()); });
    zt::uret::addDynSuperProperty(p::buffer_size, [](void*) -> zt::uret::Value { return ull(s_bufferSize.load()); });

    try {
        // The folder is made when the first events are cached: a user who has not opted in
        // finds nothing written.
        zt::uret::configureOfflineCache(zt::filesystem::user_data_dir() / config.name / "UserData.json", kCacheEvents);
    } catch (const std::exception&) {
        // Without a data folder the cache stays off.
    }

    if (config.tokenMode == 1) zt::uret::cfg::overrideTrackingServiceToken(zt::uret::settings().internalToken);
    zt::uret::setAutomaticStartEvent(config.sendStartEvent);
    zt::uret::setAutomaticEndEvent(false);
    const auto flavour = config.betaBuild ? zt::uret::eBeta : zt::uret::eProductive;
    zt::uret::init(config.name, config.version, flavour, true);
    s_startEventEnqueued = config.sendStartEvent;
}

void deInit() {
    // The end event follows a start event. Its delivery is not waited for (the last close of a
    // bundle would wait on the network): what the worker cannot send within its grace period
    // stays in the offline cache and goes with the next start's batch.
    zt::uret::setAutomaticEndEvent(s_startEventEnqueued);
    zt::uret::deInit();
    s_startEventEnqueued = false;
}

void setEnabled(bool enabled) {
    zt::uret::setApplicationOptIn(enabled);
    // Opted in from an editor: the session's start, which was not queued before, comes now, so
    // that its end has one.
    if (enabled) enqueueStartEvent();
}
bool isEnabled() { return zt::uret::isApplicationOptedIn(); }
bool startEventWasEnqueued() { return s_startEventEnqueued; }

void enqueueStartEvent() {
    // Dropped unless opted in, and then not counted as queued.
    if (!zt::uret::isApplicationOptedIn() || s_startEventEnqueued.exchange(true)) return;
    zt::uret::enqueue(zt::uret::makeStartEvent(), nullptr);
}

}  // namespace ZT::EFK::usage_data_tracking
