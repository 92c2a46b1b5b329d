#pragma once
// The transport clock that follows the host block by block and derives the transport events
// (tempo; on request song position and MIDI clock). Audio thread only.
#include <cstdint>

#include "BeatTickTime_AB.h"
#include "TimeInfo_AB.h"

namespace ZT::AB {

class EventBuffer;
class InterfaceBase;

class Transport {
public:
    virtual ~Transport() = default;
    virtual void onSampleRateChanged() {}
};

class SyncedClock : public Transport {
public:
    enum eChange : uint32_t {
        eTempoChanged = 1,
        eTimeSigChanged = 2,
        eStartStop = 4,
        eCycleChanged = 8,
        ePositionJumped = 0x10,
    };
    // Feature bits of createEvents (the interface's event feature mask).
    enum eFeature : uint32_t { eFeatureTempo = 4, eFeatureClock = 8 };
    // Host positions at most this far from the expected one count as continuous.
    static constexpr int64_t kContinuityTicks = 10099;

    SyncedClock(InterfaceBase* iface, float tempo);

    // Follows the host for one block of frames (host frames unless framesAreInternal).
    void syncTo(const TimeInfo& info, uint32_t frames, bool framesAreInternal);
    void syncTo(const BeatTickTime& hostPosition, uint32_t frames);
    // Emits this block's transport events; nothing while stopped (change flags are kept).
    void createEvents(EventBuffer& buffer, uint32_t featureMask);

    float getTempo() const { return m_fTempo; }
    uint32_t getNumerator() const { return m_iNumerator; }
    uint32_t getDenominator() const { return m_iDenominator; }
    bool isPlaying() const { return m_bPlaying; }
    bool isCycleActive() const { return m_bCycleActive; }
    const BeatTickTime& getPosition() const { return m_position; }
    const BeatTickTime& getBarStart() const { return m_barStart; }
    const BeatTickTime& getCycleStart() const { return m_cycleStart; }
    const BeatTickTime& getCycleEnd() const { return m_cycleEnd; }
    const BeatTickTime& getBlockEnd() const { return m_blockEnd; }
    const BeatTickTime& getExpectedNext() const { return m_expectedNext; }
    uint32_t getFrames() const { return m_iFrames; }
    uint32_t getChangeFlags() const { return m_iChangeFlags; }

private:
    uint32_t internalRate() const;
    // Frame of musical time t in this block.
    uint32_t frameOf(const BeatTickTime& t, const BeatTickTime& from, double framesPerQuarter, uint32_t frames) const;
    void insertClocks(EventBuffer& buffer, BeatTickTime from, const BeatTickTime& end, const BeatTickTime& origin,
                      double framesPerQuarter, uint32_t frames);

    float m_fTempo;
    uint32_t m_iNumerator = 4;
    uint32_t m_iDenominator = 4;
    bool m_bPlaying = false;
    bool m_bCycleActive = false;
    BeatTickTime m_position;
    BeatTickTime m_barStart;
    BeatTickTime m_cycleStart;
    BeatTickTime m_cycleEnd;
    BeatTickTime m_blockEnd;
    uint32_t m_iFrames = 0;
    InterfaceBase* m_pInterface;
    BeatTickTime m_expectedNext;
    uint32_t m_iChangeFlags = 0;
};

}  // namespace ZT::AB
