#pragma once

#include <array>

namespace ZT::AB {

// Decibel-to-gain table: 2401 {value, slope} pairs, value(k) = 2^(k/60 - 20) (60 steps per
// octave of amplitude, about 0.1 dB), slope(k) = value(k+1) - value(k), slope(2400) = 0.
// Constant-initialised, so it is complete before any static constructor of the module runs and
// the audio thread never calls a power function.
struct ExpTable {
    static constexpr int kEntries = 2401;
    static constexpr int kUnity = 1200;             // value(1200) = 1
    static constexpr float kStepsPerDb = 9.965784f; // 60 / (20 log10 2)

    using tTable = std::array<std::array<float, 2>, kEntries>;
    static const tTable m_fExpTable;

    // Gain for d dB by linear interpolation at d * 9.965784 + 1200. At or beyond the top entry
    // the gain is 2^20, below the first entry (and for NaN) it is 0.
    static float dBToGain(float dB);
};

} // namespace ZT::AB
