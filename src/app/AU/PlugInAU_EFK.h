#pragma once
// The host-side object of one plug-in instance in an Audio Unit bundle: the Audio Unit
// interface completed with the product's buses, programs and answers. Owns the instrument.
#include <cstdint>

#include "ConfigAU_AB.h"
#include "InterfaceAU_AB.h"

namespace ZT::EFK::APP {

class PlugIn : public ZT::AB::InterfaceAU {
public:
    static constexpr uint32_t kNumChannels = 2;
    static constexpr uint32_t kNumPrograms = 128;
    static constexpr uint32_t kNumInputBuses = 2;  // main input and sidechain

    // Main thread, from the application's creation event; the record's channel and program
    // counts are replaced by the product's.
    explicit PlugIn(const ZT::AB::ConfigAU& config);

    // A host lends the main thread only through its calls: around each property call made there,
    // what the application has ready (the instruments' timers, posted work, a remote keyword's
    // load) runs. On a thread that does not render the unit it all runs before the call takes
    // this unit's state lock (the work may tell another unit's listeners, which may hand the
    // change to a thread that calls into this unit), and the timers wait a little for a busy
    // state (patientTries). On a thread that renders the unit one job at most runs, after the
    // answer was read, and skips a turn the state is busy for. A call made from inside another
    // (a listener told as the outer call ends, or by this work) runs none.
    void LendMainLoop(const MainLoopTurn& turn) override;

    bool getVendorSpecificPropertyInfo(uint32_t id, uint64_t& size, bool& writable) override;
    bool getVendorSpecificProperty(uint32_t id, void* data) override;
    uint64_t getVendorSpecificRecordSize(uint32_t id) const override;
};

}  // namespace ZT::EFK::APP
