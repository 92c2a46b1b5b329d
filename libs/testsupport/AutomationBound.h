#pragma once
// A plug-in core automated as hosts do (a setting before each call, calls of any length), and the
// bound its output must keep: every sample finite, and no call's peak more than kAllowed over the
// largest peak that the settings heard then give, each held still, on the same input.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace ZT::TEST::AUTOMATION {

using Setting = std::vector<float>;  // every parameter's value, in the core's own order

// One instance of the core under test.
struct Core {
    virtual ~Core() = default;
    // Applies a setting as a host does before a call: the values that changed.
    virtual void set(const Setting& s) = 0;
    // Processes `frames` of every channel in place.
    virtual void process(float* const* io, unsigned int frames) = 0;
};

// Makes an instance at `rate` holding `s`, reset, as a host starts one (`live`), or as the
// settled reference: the same setting held still, with nothing eased in on change.
using CoreMaker = std::function<std::unique_ptr<Core>(const Setting& s, bool live)>;

struct Call {
    std::size_t at, frames;
    Setting setting;
};

struct Verdict {
    bool finite = true;
    double worstRatio = 0;       // the largest call peak over its bound
    std::size_t worstCall = 0;
};

constexpr double kAllowed = 2.0;  // 6 dB

struct Options {
    double heardSeconds = 0.025;  // a change is heard through a fade; changes during one wait for its end
    double peakSeconds = 0.02;    // the settled peaks span the call and at least this much before its end
    double leadSeconds = 0.1;     // of the same input, for a reference to settle on
    std::size_t stride = 1;       // every call is checked finite; every stride-th against the bound
    std::size_t maxSettings = 0;  // settings heard per bound, spread evenly (0: all)
};

// Runs `calls` through a live instance over `input` (channels of equal length; the calls cover
// it), then bounds each call by the settled peaks of the settings made within heardSeconds before
// it, each held still on the same input.
inline Verdict run(const CoreMaker& make, const std::vector<std::vector<float>>& input, const std::vector<Call>& calls,
                   double rate, const Options& o = {}) {
    Verdict v;
    const std::size_t channels = input.size();
    std::vector<std::vector<float>> out(input);
    {
        auto live = make(calls.empty() ? Setting{} : calls.front().setting, true);
        std::vector<float*> io(channels);
        for (const Call& c : calls) {
            live->set(c.setting);
            for (std::size_t ch = 0; ch < channels; ++ch) io[ch] = out[ch].data() + c.at;
            live->process(io.data(), static_cast<unsigned int>(c.frames));
        }
    }
    const auto frames = [rate](double s) { return static_cast<std::size_t>(s * rate); };
    const std::size_t heard = frames(o.heardSeconds), peakSpan = frames(o.peakSeconds), lead = frames(o.leadSeconds);
    std::vector<std::vector<float>> ref(channels);
    std::vector<float*> io(channels);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        double peak = 0;
        for (std::size_t ch = 0; ch < channels; ++ch)
            for (std::size_t f = c.at; f < c.at + c.frames; ++f) {
                const float y = out[ch][f];
                if (!std::isfinite(y)) {
                    v.finite = false;
                    v.worstCall = i;
                    return v;
                }
                peak = std::max(peak, static_cast<double>(std::fabs(y)));
            }
        if (i % o.stride != 0) continue;
        std::size_t first = i;
        while (first > 0 && calls[first].at + heard > c.at) --first;
        const std::size_t end = c.at + c.frames;
        const std::size_t peakFrom = end - std::min(end, std::max(peakSpan, c.frames));
        const std::size_t from = peakFrom - std::min(peakFrom, lead);
        double bound = 0;
        const Setting* last = nullptr;
        const std::size_t count = i - first + 1;
        const std::size_t picks = o.maxSettings == 0 ? count : std::min(count, o.maxSettings);
        for (std::size_t p = 0; p < picks; ++p) {
            const std::size_t k = picks == 1 ? i : first + p * (count - 1) / (picks - 1);
            if (last && *last == calls[k].setting) continue;
            last = &calls[k].setting;
            auto still = make(calls[k].setting, false);
            for (std::size_t ch = 0; ch < channels; ++ch) {
                ref[ch].assign(input[ch].begin() + static_cast<std::ptrdiff_t>(from), input[ch].begin() + static_cast<std::ptrdiff_t>(end));
                io[ch] = ref[ch].data();
            }
            for (std::size_t done = 0; done < end - from;) {
                const std::size_t n = std::min<std::size_t>(4096, end - from - done);
                for (std::size_t ch = 0; ch < channels; ++ch) io[ch] = ref[ch].data() + done;
                still->process(io.data(), static_cast<unsigned int>(n));
                done += n;
            }
            for (std::size_t ch = 0; ch < channels; ++ch)
                for (std::size_t f = peakFrom - from; f < end - from; ++f)
                    bound = std::max(bound, static_cast<double>(std::fabs(ref[ch][f])));
        }
        // A silent reference bounds nothing but finiteness (a muted output, a closed gate).
        const double ratio = bound > 1e-6 ? peak / bound : (peak > 1e-3 ? 1e9 : 0.0);
        if (ratio > v.worstRatio) v.worstRatio = ratio, v.worstCall = i;
    }
    return v;
}

// White noise at `peak` on `channels` channels.
inline std::vector<std::vector<float>> noise(std::size_t channels, std::size_t frames, float peak, unsigned int seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-peak, peak);
    std::vector<std::vector<float>> x(channels, std::vector<float>(frames));
    for (auto& ch : x)
        for (float& f : ch) f = u(rng);
    return x;
}

// Call lengths from `nextLength` until `frames` are covered, each with the setting `settingAt`
// gives for the call's start frame and index.
inline std::vector<Call> plan(std::size_t frames, const std::function<std::size_t()>& nextLength,
                              const std::function<Setting(std::size_t at, std::size_t index)>& settingAt) {
    std::vector<Call> calls;
    for (std::size_t at = 0; at < frames;) {
        const std::size_t n = std::min(frames - at, std::max<std::size_t>(1, nextLength()));
        calls.push_back({at, n, settingAt(at, calls.size())});
        at += n;
    }
    return calls;
}

// A triangle between lo and hi at `hz`, at frame `at`.
inline float triangle(std::size_t at, double rate, double hz, float lo, float hi) {
    const double ph = std::fmod(static_cast<double>(at) / rate * hz, 1.0);
    return lo + (hi - lo) * static_cast<float>(ph < 0.5 ? 2.0 * ph : 2.0 - 2.0 * ph);
}

}  // namespace ZT::TEST::AUTOMATION
