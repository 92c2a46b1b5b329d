#pragma once
// Musical time: quarter notes ("beats") and ticks, 240000 ticks per quarter note.
#include <cstdint>

namespace ZT::AB {

struct BeatTickTime {
    static constexpr uint32_t kTicksPerBeat = 240000;
    static constexpr int32_t kMaxBeats = 2147483647;

    int32_t m_iBeats = 0;
    uint32_t m_iTicks = 0;  // 0..239999
    double m_dPosition = 0.0;  // quarter notes

    // Ticks rounded to the nearest; positions of 2147483647 quarter notes or more clamp.
    static BeatTickTime fromQuarterNotes(double q);
    double toQuarterNotes() const { return double(m_iBeats) + double(m_iTicks) / kTicksPerBeat; }
    int64_t totalTicks() const { return int64_t(m_iBeats) * kTicksPerBeat + m_iTicks; }
    // Beats and ticks only.
    bool sameTime(const BeatTickTime& o) const { return m_iBeats == o.m_iBeats && m_iTicks == o.m_iTicks; }
    bool operator<(const BeatTickTime& o) const {
        return m_iBeats != o.m_iBeats ? m_iBeats < o.m_iBeats : m_iTicks < o.m_iTicks;
    }
    bool operator>(const BeatTickTime& o) const { return o < *this; }
    bool operator<=(const BeatTickTime& o) const { return !(o < *this); }
    bool operator>=(const BeatTickTime& o) const { return !(*this < o); }
    // Difference, borrowing one beat when the ticks underflow.
    BeatTickTime operator-(const BeatTickTime& o) const;
};

}  // namespace ZT::AB
