/*
 * Follows the host's transport block by block and turns it into tempo, song position and MIDI
 * clock events. syncTo compares the host's state with the stored one, gathers the differences in
 * the change flags and works out the musical range of the block; createEvents, called after it,
 * places events inside that range and clears the flags. Clock ranges include their start and
 * exclude their end, so a clock on a block border comes once while playback is continuous.
 */
#include "Transport_AB.h"

#include <algorithm>
#include <cmath>

#include "EventBuffer_AB.h"
#include "InterfaceBase_AB.h"

namespace ZT::AB {

namespace {
constexpr int64_t kTicks = BeatTickTime::kTicksPerBeat;

BeatTickTime fromTicks(int64_t t) {
    BeatTickTime r;
    int64_t beats = t / kTicks, ticks = t % kTicks;
    // Division truncates towards zero, so a negative time is shifted to keep the ticks unsigned:
    // -1 becomes beat -1 with kTicks - 1 ticks.
    if (ticks < 0) ticks += kTicks, --beats;
    r.m_iBeats = int32_t(beats);
    r.m_iTicks = uint32_t(ticks);
    r.m_dPosition = r.toQuarterNotes();
    return r;
}

// t rounded up to a multiple of step ticks.
BeatTickTime roundUp(const BeatTickTime& t, int64_t step) {
    const int64_t v = t.totalTicks();
    int64_t q = v / step;
    // 25000 with step 10000 gives 2, then 3, so 30000. A negative value is already rounded up by
    // the truncation: -15000 gives -10000.
    if (q * step < v) ++q;
    return fromTicks(q * step);
}
}  // namespace

SyncedClock::SyncedClock(InterfaceBase* iface, float tempo) : m_fTempo(tempo), m_pInterface(iface) {}

uint32_t SyncedClock::internalRate() const {
    const uint32_t r = m_pInterface ? m_pInterface->getInternalSampleRate() : 44100;
    // Never zero, because syncTo divides by it.
    return r ? r : 44100;
}

void SyncedClock::syncTo(const TimeInfo& info, uint32_t frames, bool framesAreInternal) {
    // The block length becomes musical time at the internal rate, so host frames are converted
    // first.
    if (!framesAreInternal && m_pInterface && m_pInterface->isResampling())
        frames = m_pInterface->getConverters().m_in.getFramesOut(frames);
    if (!(info.m_fTempo == m_fTempo)) {
        m_fTempo = info.m_fTempo;
        m_iChangeFlags |= eTempoChanged;
    }
    if (info.m_iFlags & TimeInfo::eTimeSigValid) {
        if (info.m_iNumerator != m_iNumerator || info.m_iDenominator != m_iDenominator) {
            m_iNumerator = info.m_iNumerator;
            m_iDenominator = info.m_iDenominator;
            m_iChangeFlags |= eTimeSigChanged;
        }
    }
    // Moved cycle borders are stored without a flag; only switching the cycle on or off sets
    // eCycleChanged.
    if (info.m_iFlags & TimeInfo::eCycleValid) {
        m_cycleStart = info.m_cycleStart;
        m_cycleEnd = info.m_cycleEnd;
        const bool active = (info.m_iFlags & TimeInfo::eCycleActive) != 0;
        if (active != m_bCycleActive) {
            m_bCycleActive = active;
            m_iChangeFlags |= eCycleChanged;
        }
    }
    if (info.m_iFlags & TimeInfo::eBarStartValid) m_barStart = info.m_barStart;
    // Tempo and cycle are stored before this point because the other syncTo computes the block's
    // end from them.
    if (info.m_iFlags & TimeInfo::ePlaying) {
        syncTo(info.m_position, frames);
        return;
    }
    if (m_bPlaying) {
        m_bPlaying = false;
        m_iChangeFlags |= eStartStop;
    }
    if (!info.m_position.sameTime(m_position)) {
        m_position = info.m_position;
        m_iChangeFlags |= ePositionJumped;
    }
}

void SyncedClock::syncTo(const BeatTickTime& host, uint32_t frames) {
    m_iFrames = frames;
    if (!m_bPlaying) {
        if (!host.sameTime(m_position)) {
            m_position = host;
            m_iChangeFlags |= ePositionJumped;
        }
        m_bPlaying = true;
        m_iChangeFlags |= eStartStop;
    } else {
        const int64_t d = host.totalTicks() - m_expectedNext.totalTicks();
        if (d >= -kContinuityTicks && d <= kContinuityTicks) {
            // Small deviations in the host's position are dropped: starting exactly where the last
            // block ended keeps clocks from being repeated or skipped.
            m_position = m_expectedNext;
        } else if (!host.sameTime(m_position)) {
            m_position = host;
            m_iChangeFlags |= ePositionJumped;
        }
    }
    // Quarter notes are BPM * frames / (rate * 60): 480 frames at 120 BPM and 48000 Hz add 0.02.
    const double q = host.m_dPosition + double(m_fTempo) * frames / (double(internalRate()) * 60.0);
    m_blockEnd = BeatTickTime::fromQuarterNotes(q);
    m_expectedNext = m_blockEnd;
    if (m_bCycleActive && m_position >= m_cycleStart && m_position < m_cycleEnd && m_blockEnd > m_cycleEnd) {
        const int64_t len = (m_cycleEnd - m_cycleStart).totalTicks();
        // Folds the end back into the cycle, so the host's jump to the cycle start counts as
        // continuous. With a cycle from 0 to 960000, an end at 970000 expects 10000 next. A cycle
        // shorter than the block is subtracted repeatedly.
        int64_t t = m_blockEnd.totalTicks() - len;
        if (len > 0)
            while (t > m_cycleEnd.totalTicks()) t -= len;
        m_expectedNext = fromTicks(t);
    }
}

uint32_t SyncedClock::frameOf(const BeatTickTime& t, const BeatTickTime& from, double fpq, uint32_t frames) const {
    const double f = std::round((t.toQuarterNotes() - from.toQuarterNotes()) * fpq);
    // The negated test also catches NaN. Above, rounding can reach the block length, so 479.6 in a
    // block of 480 frames is held at 479.
    if (!(f > 0.0)) return 0;
    if (frames && f > double(frames - 1)) return frames - 1;
    return uint32_t(std::min(f, 4294967295.0));
}

void SyncedClock::insertClocks(EventBuffer& buffer, BeatTickTime t, const BeatTickTime& end, const BeatTickTime& origin,
                               double fpq, uint32_t frames) {
    // Times before beat 0 are stepped over without an event; the guard bounds the work on the
    // audio thread.
    for (int guard = 0; t < end && guard < 100000; ++guard, t = fromTicks(t.totalTicks() + 10000))
        if (t.m_iBeats >= 0) buffer.insertClockEvent(frameOf(t, origin, fpq, frames), t);
}

void SyncedClock::createEvents(EventBuffer& buffer, uint32_t featureMask) {
    if (!m_bPlaying) return;
    const double span = m_blockEnd.toQuarterNotes() - m_position.toQuarterNotes();
    // Without frames or a forward range the factor is 0, which puts events at frame 0.
    const double fpq = m_iFrames != 0 && !(m_blockEnd < m_position) && span > 0.0 ? m_iFrames / span : 0.0;
    if ((featureMask & eFeatureTempo) && (m_iChangeFlags & (eTempoChanged | eTimeSigChanged)))
        buffer.insertTempoEvent(0, m_fTempo, m_iNumerator, m_iDenominator);
    if (featureMask & eFeatureClock) {
        if (m_iChangeFlags & (eStartStop | ePositionJumped)) {
            // Song position counts sixteenths, six clocks each: from tick 70000 it is sent for
            // 120000, while clocks begin at 70000.
            const BeatTickTime sp = roundUp(m_position, 60000);
            if (sp.m_iBeats >= 0 && sp < m_blockEnd)
                buffer.insertSongPosEvent(frameOf(sp, m_position, fpq, m_iFrames), sp);
        }
        const BeatTickTime first = roundUp(m_position, 10000);
        const bool wraps = m_bCycleActive && !(m_position < m_cycleStart) && m_cycleEnd > m_position &&
                           m_cycleEnd < m_blockEnd;
        if (!wraps) {
            insertClocks(buffer, first, m_blockEnd, m_position, fpq, m_iFrames);
        } else {
            insertClocks(buffer, first, m_cycleEnd, m_position, fpq, m_iFrames);
            // After the wrap: from the cycle start with the remaining frames.
            const int64_t len = (m_cycleEnd - m_cycleStart).totalTicks();
            uint32_t before = frameOf(m_cycleEnd, m_position, fpq, m_iFrames);
            // Each pass covers one run through the cycle: with a cycle from 0 to 100000 and a
            // block end of 250000, the first stops at 100000 and the second at 50000.
            BeatTickTime end = fromTicks(m_blockEnd.totalTicks() - len);
            for (int guard = 0; len > 0 && guard < 64; ++guard) {
                const uint32_t rest = m_iFrames > before ? m_iFrames - before : 0;
                const BeatTickTime stop = end < m_cycleEnd ? end : m_cycleEnd;
                insertClocks(buffer, roundUp(m_cycleStart, 10000), stop, m_cycleStart, fpq, rest);
                if (!(end > m_cycleEnd)) break;
                end = fromTicks(end.totalTicks() - len);
            }
        }
    }
    // Cleared even for features the mask leaves out, so those changes are not reported later.
    m_iChangeFlags = 0;
}

}  // namespace ZT::AB
