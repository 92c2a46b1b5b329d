#pragma once

namespace ZT::AB {
struct TimeInfo;
}

namespace ZT::DSP {

// Receiver of host transport information from the time-information distributor: the first
// values on the thread that registers it, then the changes on the audio thread. Every default
// does nothing, so a DSP object takes part only by overriding getTimeInfoAspects.
class TimeInfoListener {
public:
    enum eAspect : unsigned int { eTempo = 1, ePosition = 2, eTimeInfo = 4 };

    virtual ~TimeInfoListener() = default;

    // Bit set of eAspect values the listener wants.
    virtual unsigned int getTimeInfoAspects() const { return 0; }
    virtual void onBPMChanged(double /*bpm*/) {}
    // Position in quarter notes and whether the transport plays.
    virtual void onPositionChanged(double /*position*/, bool /*playing*/) {}
    // The block's whole record, valid only during the call; null at registration.
    virtual void onTimeInfoChanged(const ZT::AB::TimeInfo* /*info*/) {}
};

} // namespace ZT::DSP
