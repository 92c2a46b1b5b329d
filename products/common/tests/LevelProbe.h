#pragma once
// Level automation through a whole compressor instance, as a host sends it: a steady quadrature
// sine (cosine left, sine right) at -40 dBFS played in host blocks with normalised values set
// between them, and the measures the level tests take of what comes out. Far below threshold,
// sqrt(L^2 + R^2) / amplitude is the output stage's gain on every frame.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace ZT::EFK::TEST::LEVELPROBE {

constexpr double kAmp = 0.01;
constexpr double kPi = 3.141592653589793;

struct HostValue {
    int index;
    float value;
};

struct Played {
    std::vector<float> l, r;
    double envelope(size_t i) const { return std::hypot(double(l[i]), double(r[i])) / kAmp; }
};

// Plays `frames` of the probe through a started instance in host blocks of `block`, sending each
// of `automation` (frame, host value) before the block that starts at or after its frame. The
// sidechain is silent. A louder probe (`amp`) keeps the envelope's scale: steps in dB are the same.
template <typename Instance>
Played playProbe(Instance& instance, double rate, int block,
                 const std::vector<std::pair<size_t, HostValue>>& automation, size_t frames, double amp = kAmp) {
    Played run{std::vector<float>(frames), std::vector<float>(frames)};
    const size_t len = size_t(block);
    std::vector<float> inL(len), inR(len), sc(len, 0.0f);
    size_t next = 0;
    for (size_t pos = 0; pos < frames; pos += len) {
        for (; next < automation.size() && automation[next].first <= pos; ++next)
            instance.setParameter(automation[next].second.index, automation[next].second.value);
        const size_t n = std::min(len, frames - pos);
        for (size_t i = 0; i < n; ++i) {
            const double ph = 2 * kPi * 1000.0 * double(pos + i) / rate;
            inL[i] = float(amp * std::cos(ph));
            inR[i] = float(amp * std::sin(ph));
        }
        instance.process(inL.data(), inR.data(), sc.data(), sc.data(), &run.l[pos], &run.r[pos], int(n));
    }
    return run;
}

// The largest change of the envelope between adjacent frames in [from, to), in dB; envelopes
// 80 dB below `loud` are not judged.
inline double largestStepDb(const Played& r, size_t from, size_t to, double loud) {
    double worst = 0.0;
    for (size_t i = from; i + 1 < to; ++i) {
        const double e0 = r.envelope(i), e1 = r.envelope(i + 1);
        if (std::max(e0, e1) < loud * 1e-4) continue;
        if (std::min(e0, e1) <= 0.0) return INFINITY;
        worst = std::max(worst, std::fabs(20.0 * std::log10(e1 / e0)));
    }
    return worst;
}

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace ZT::EFK::TEST::LEVELPROBE
