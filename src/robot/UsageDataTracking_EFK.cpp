#include "UsageDataTracking_EFK.h"

namespace ZT::EFK::usage_data_tracking {

// The reporting client comes with the usage-reporting subsystem; until then nothing is
// recorded or sent.
void init(ZT::UIA::Application&, const Config&) {}
void deInit() {}
void setSampleRate(uint64_t) {}
void setBufferSize(uint64_t) {}

}  // namespace ZT::EFK::usage_data_tracking
