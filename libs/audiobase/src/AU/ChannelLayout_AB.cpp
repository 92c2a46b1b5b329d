/*
 * Turns channel counts into layout tags and host beat positions into whole beats with ticks. Both
 * tag functions read one table indexed by channel count, so a bus's list of tags and the tag of
 * its current format agree. The beat conversion splits off the whole beats, rounds the rest with
 * roundHalfEven and then carries between the two until the ticks are in range. Nothing here keeps
 * state between calls.
 */
#include "ChannelLayout_AB.h"

#include <cmath>
#include <cstdint>

namespace ZT::AB {

namespace {
constexpr AudioChannelLayoutTag kTags[9] = {0,
                                            kAudioChannelLayoutTag_Mono,
                                            kAudioChannelLayoutTag_Stereo,
                                            kAudioChannelLayoutTag_MPEG_3_0_A,
                                            kAudioChannelLayoutTag_Quadraphonic,
                                            kAudioChannelLayoutTag_MPEG_5_0_A,
                                            kAudioChannelLayoutTag_MPEG_5_1_A,
                                            kAudioChannelLayoutTag_MPEG_6_1_A,
                                            kAudioChannelLayoutTag_MPEG_7_1_A};
}  // namespace

AudioChannelLayoutTag layoutTagForChannels(UInt32 channels) { return channels <= 8 ? kTags[channels] : 0; }

UInt32 channelLayoutTagsFor(const AUChannelInfo* configs, size_t n, bool input, AudioChannelLayoutTag* out) {
    // Marks counts first and lists them afterwards, so configurations that repeat a count give its
    // tag once.
    bool wanted[9] = {};
    for (size_t i = 0; configs && i < n; ++i) {
        const int c = input ? configs[i].inChannels : configs[i].outChannels;
        if (c > 0 && c <= 8) wanted[c] = true;
        // Runs for negative counts only: -2 marks 1 and 2.
        for (int k = 1; c < 0 && k <= -c && k <= 8; ++k) wanted[k] = true;
    }
    UInt32 count = 0;
    for (int k = 1; k <= 8; ++k)
        if (wanted[k]) {
            if (out) out[count] = kTags[k];
            ++count;
        }
    return count;
}

double roundHalfEven(double x) {
    const double f = std::floor(x);
    const double d = x - f;
    if (d > 0.5) return f + 1.0;
    if (d < 0.5) return f;
    // Exactly halfway: 2.5 gives 2, 3.5 gives 4.
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

BeatTickTime beatTickTimeFromBeats(double beats) {
    BeatTickTime t;
    // Must come before the comparisons, which are all false for NaN, and the integer cast, which
    // is undefined for it.
    if (std::isnan(beats)) return t;
    t.m_dPosition = beats;
    if (beats >= double(BeatTickTime::kMaxBeats)) {
        t.m_iBeats = BeatTickTime::kMaxBeats;
        return t;
    }
    if (beats <= -double(BeatTickTime::kMaxBeats)) {
        t.m_iBeats = -BeatTickTime::kMaxBeats;
        return t;
    }
    int64_t whole = int64_t(beats);  // toward zero
    // For -1.25 the whole part is -1 and the rest -60000 ticks; the loops below borrow a beat,
    // giving -2 and 180000.
    int64_t ticks = int64_t(roundHalfEven((beats - double(whole)) * BeatTickTime::kTicksPerBeat));
    while (ticks >= int64_t(BeatTickTime::kTicksPerBeat)) ticks -= BeatTickTime::kTicksPerBeat, ++whole;
    while (ticks < 0) ticks += BeatTickTime::kTicksPerBeat, --whole;
    // Rounding can carry a position just below the limit up to it.
    if (whole >= BeatTickTime::kMaxBeats) whole = BeatTickTime::kMaxBeats, ticks = 0;
    t.m_iBeats = int32_t(whole);
    t.m_iTicks = uint32_t(ticks);
    return t;
}

}  // namespace ZT::AB
