#include "PlugInAU_EFK.h"

#include "Application_UIA.h"
#include "CursorStatics_EFK.h"
#include "HostInfo_EFK.h"
#include "ProductConfig_EFK.h"
#include "ProductProperties_EFK.h"
#include "UsageDataTracking_EFK.h"
#include "WindowSystem_LINUX.h"

namespace ZT::EFK::APP {

namespace {
ZT::AB::ConfigAU productConfig(const ZT::AB::ConfigAU& c) {
    return {c.m_componentInstance, c.m_iType, c.m_iSubtype, PlugIn::kNumChannels, PlugIn::kNumChannels,
            PlugIn::kNumPrograms};
}
}  // namespace

PlugIn::PlugIn(const ZT::AB::ConfigAU& config) : ZT::AB::InterfaceAU(productConfig(config)) {
    CreateElements();
    setParametersGeneric();
    setParameterCount(getProductConfig().numParameters);
    {
        // Before any instrument or editor of this unit reads them.
        ZT::AU::HostInfo host;
        host.init();
        applyHostCursorStatics(host.m_iHostCode);
        // The first instance of the process tells usage reporting its host and starts the session.
        if (!ZT::EFK::usage_data_tracking::startEventWasEnqueued()) {
            ZT::EFK::usage_data_tracking::setHostProperties(host.m_sName, host.m_sVersionString);
            ZT::EFK::usage_data_tracking::enqueueStartEvent();
        }
    }
    SetBusCount(kAudioUnitScope_Input, kNumInputBuses);
    setChannelConfigurations({{1, 1}, {1, 2}, {2, 2}});
}

// Hosts ask for properties often: the loop is run only when work waits in it, a check without a
// system call. No render runs it.
void PlugIn::LendMainLoop(const MainLoopTurn& turn) {
    ZT::WINSYS::IWindowSystem& ws = ZT::WINSYS::windowSystem();
    if (!ws.isMainThread() || !ws.hasReadyWork()) return;
    // Nothing is held here: with patientTries, the instances' timers wait a little for their
    // state, which another host thread's calls may keep taking.
    const ZT::AB::InterfaceBase::PatientTries patience(turn.patientTries);
    if (turn.oneJob) ws.runOneReady();
    else if (ZT::UIA::Application* app = ZT::UIA::Application::getApplication()) app->pollEventLoop();
}

bool PlugIn::getVendorSpecificPropertyInfo(uint32_t id, uint64_t& size, bool& writable) {
    return productPropertyInfo(id, size, writable) || InterfaceAU::getVendorSpecificPropertyInfo(id, size, writable);
}

uint64_t PlugIn::getVendorSpecificRecordSize(uint32_t id) const {
    uint64_t size = 0;
    return productPropertyRecordSize(id, size) ? size : InterfaceAU::getVendorSpecificRecordSize(id);
}

bool PlugIn::getVendorSpecificProperty(uint32_t id, void* data) {
    bool written = false;
    return productProperty(id, data, written) ? written : InterfaceAU::getVendorSpecificProperty(id, data);
}

}  // namespace ZT::EFK::APP
