/*
 * Marks the calling thread as real-time while the scope object lives, then clears it.
 */
#include "CompTestSupport.h"

#include "Assertion_GP.h"

namespace ZT::EFK::TEST {

AudioThreadScope::AudioThreadScope() { ZT::GP::Assertion::setThreadAsRealtimeThread(); }
AudioThreadScope::~AudioThreadScope() { ZT::GP::Assertion::clearRealtimeThread(); }

}  // namespace ZT::EFK::TEST
