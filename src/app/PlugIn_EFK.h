#pragma once
// The host-side object of one plug-in instance in a VST 2 bundle: the VST 2 adapter completed
// with the product's answers. Owns the instrument; deleted by its dispatcher when the host
// closes the effect.
#include <cstdint>

#include "ConfigVST2_AB.h"
#include "InterfaceVST_AB.h"

namespace ZT::EFK::APP {

// The adapter with the editor, over the controller-integration and same-maker layers.
using PlugInBase = ZT::AB::InterfaceVST;

class PlugIn : public PlugInBase {
public:
    static constexpr uint32_t kViewModeMask = 2;
    // The most channels one bus carries.
    static constexpr uint32_t kMaxChannels = 512;
    // The host code of the host whose product string is "REAPER".
    static constexpr uint32_t kHostCodeReaper = 51;

    // Main thread, from the application's creation event.
    explicit PlugIn(const ZT::AB::ConfigVST2& config);
    ~PlugIn() override = default;

    // Main thread. False when the instance cannot run with what the host asked for, or when the
    // instrument fails to start.
    bool init() override;

    VstInt32 canDo(const char* text) override;
    // The running module's version, read from its bundle's information list.
    VstInt32 getVendorVersion() override;
    bool getVendorSpecificPropertyInfo(uint32_t id, uint64_t& size, bool& writable) override;
    bool getVendorSpecificProperty(uint32_t id, void* data) override;
    uint64_t getVendorSpecificRecordSize(uint32_t id) const override;

protected:
    // Main thread: the application's ready work (timers, posts), run from the host's idle calls.
    void pollEventLoop() override;
};

}  // namespace ZT::EFK::APP
