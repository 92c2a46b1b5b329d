#include "PlugIn_EFK.h"

#include <cstring>
#include <string>

#include "AppModule_UIA.h"
#include "Application_UIA.h"
#include "HiddenCursorTracking_EFK.h"
#include "ProductConfig_EFK.h"
#include "ProductProperties_EFK.h"
#include "SharedEventLoop_EFK.h"
#include "UsageDataTracking_EFK.h"

namespace ZT::EFK::APP {

PlugIn::PlugIn(const ZT::AB::ConfigVST2& config) : PlugInBase(config) {
    // This host shows the cursor 26 pixels below where a hidden-cursor drag puts it back.
    if (getHostInfo().m_iHostCode == kHostCodeReaper) ZT::EFK::GUI::setHiddenCursorTrackingOffset(0, -26);
    isSynth(false);
    canProcessReplacing(true);
    programsAreChunks(true);
    // Read by other instances' calls on other threads: written only while it changes.
    if (ZT::VST2::s_pProductName != getProductConfig().productName)
        ZT::VST2::s_pProductName = getProductConfig().productName;
    // The first instance of the process tells usage reporting its host and starts the session.
    if (!ZT::EFK::usage_data_tracking::startEventWasEnqueued()) {
        const ZT::VST2::HostInfo& host = getHostInfo();
        ZT::EFK::usage_data_tracking::setHostProperties(host.m_sProduct, std::to_string(host.m_iVendorVersion));
        ZT::EFK::usage_data_tracking::enqueueStartEvent();
    }
    setViewModeMask(kViewModeMask);
}

bool PlugIn::init() {
    if (getNumInputChannels() > kMaxChannels || getNumOutputChannels() > kMaxChannels ||
        getNumOutputChannels() == 0)
        return false;
    if (!PlugInBase::init()) return false;
    // The instrument's timer runs from the host's calls: ask for the idle ones too.
    needIdle();
    return true;
}

void PlugIn::pollEventLoop() { SharedEventLoop::pump(); }

VstInt32 PlugIn::canDo(const char* text) {
    if (text && std::strcmp(text, "sendVstMidiEvent") == 0) return -1;
    return PlugInBase::canDo(text);
}

VstInt32 PlugIn::getVendorVersion() {
    ZT::UIA::AppModule* module = ZT::UIA::AppModule::getCurrentModule();
    return module ? VstInt32(module->getVersion()) : 0;
}

bool PlugIn::getVendorSpecificPropertyInfo(uint32_t id, uint64_t& size, bool& writable) {
    switch (id) {
        case ePropViewModeMask: size = 4, writable = false; return true;
        case ePropViewMode: size = 4, writable = true; return true;
        default:
            return productPropertyInfo(id, size, writable) || PlugInBase::getVendorSpecificPropertyInfo(id, size, writable);
    }
}

uint64_t PlugIn::getVendorSpecificRecordSize(uint32_t id) const {
    uint64_t size = 0;
    return productPropertyRecordSize(id, size) ? size : PlugInBase::getVendorSpecificRecordSize(id);
}

bool PlugIn::getVendorSpecificProperty(uint32_t id, void* data) {
    bool written = false;
    return productProperty(id, data, written) ? written : PlugInBase::getVendorSpecificProperty(id, data);
}

}  // namespace ZT::EFK::APP
