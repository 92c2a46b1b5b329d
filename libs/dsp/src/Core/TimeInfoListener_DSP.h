#pragma once

namespace ZT::AB {
struct TimeInfo;
}

namespace ZT::DSP {

// Receiver of host transport information. Called on the audio thread by the time-information
// distributor; every default does nothing.
class TimeInfoListener {
public:
    enum eAspect : unsigned int { eTempo = 1, ePosition = 2, eTimeInfo = 4 };

    virtual ~TimeInfoListener() = default;

    // Bit set of eAspect values the listener wants.
    virtual unsigned int getTimeInfoAspects() const { return 0; }
    virtual void onBPMChanged(double /*bpm*/) {}
    virtual void onPositionChanged(double /*position*/, bool /*flag*/) {}
    virtual void onTimeInfoChanged(const ZT::AB::TimeInfo* /*info*/) {}
};

} // namespace ZT::DSP
