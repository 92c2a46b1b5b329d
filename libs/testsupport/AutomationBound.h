#pragma once
// A plug-in core automated as hosts do (a setting before each call, calls of any length), and the
// bound its output must keep: every sample finite, and no call's peak more than kAllowed over the
// largest peak that the settings heard then give, each held still, on the same input.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// Each call the preset, or (one call in two) the preset with one of its controls jumped anywhere,
// as a user on the knobs; calls of 1 to maxLength frames.
inline std::vector<Call> randomJumps(const Setting& preset, std::size_t frames, std::size_t maxLength,
                                     const std::function<float(unsigned int, float)>& hostValue, unsigned int seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> len(1, maxLength);
    std::uniform_int_distribution<unsigned int> control(0, static_cast<unsigned int>(preset.size()) - 1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    return plan(frames, [&] { return len(rng); }, [&](std::size_t, std::size_t) {
        Setting s = preset;
        if (rng() % 2) {
            const unsigned int c = control(rng);
            s[c] = hostValue(c, value(rng));
        }
        return s;
    });
}

// Every one of `controls` at random before every call, the call lengths spread evenly in octaves
// over 1 to 4096 frames.
inline std::vector<Call> everyControlRandom(std::size_t controls, std::size_t frames,
                                            const std::function<float(unsigned int, float)>& hostValue, unsigned int seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> octaves(0.0, 12.0);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    return plan(frames, [&] { return static_cast<std::size_t>(std::exp2(octaves(rng))); }, [&](std::size_t, std::size_t) {
        Setting s(controls);
        for (unsigned int c = 0; c < controls; ++c) s[c] = hostValue(c, value(rng));
        return s;
    });
}

// A kick drum: a falling 90 -> 45 Hz tone, 8 hits a second.
inline std::vector<float> kick(std::size_t frames, double rate) {
    std::vector<float> x(frames);
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = std::fmod(static_cast<double>(i) / rate, 0.125);
        phase += 6.283185307179586 * (45.0 + 45.0 * std::exp(-t * 40.0)) / rate;
        x[i] = static_cast<float>(0.9 * std::exp(-t * 25.0) * std::sin(phase));
    }
    return x;
}

// A main pair of noise at -6 dBFS peak, and a sidechain pair of other noise or a kick.
inline std::vector<std::vector<float>> withSidechain(std::size_t frames, double rate, unsigned int seed, bool kickOnSidechain) {
    auto x = noise(4, frames, 0.5f, seed);
    if (kickOnSidechain) x[2] = x[3] = kick(frames, rate);
    return x;
}

// A fuzzer's calls, read from data[pos..size): per call its length (2 bytes, 1 + value % 4096)
// and its count of changes (1 byte, % 4), then each change (control % s.size(), value / 255),
// which reaches the setting as a host sends it. At most maxFrames in maxCalls, and at most
// maxChanging calls that change something.
struct ByteLimits {
    std::size_t maxFrames;
    std::size_t maxCalls = SIZE_MAX;
    std::size_t maxChanging = SIZE_MAX;
};
inline std::vector<Call> callsFromBytes(const uint8_t* data, std::size_t size, std::size_t pos, Setting s,
                                        const ByteLimits& limits,
                                        const std::function<float(unsigned int, float)>& hostValue) {
    std::vector<Call> calls;
    std::size_t at = 0, changing = 0;
    while (at < limits.maxFrames && calls.size() < limits.maxCalls && pos + 3 <= size) {
        const std::size_t frames =
            std::min<std::size_t>(limits.maxFrames - at, 1 + ((data[pos] | data[pos + 1] << 8) & 4095));
        std::size_t changes = data[pos + 2] % 4;
        pos += 3;
        const Setting before = s;
        for (; changes > 0 && pos + 2 <= size; --changes, pos += 2) {
            const auto c = static_cast<unsigned int>(data[pos] % s.size());
            if (changing < limits.maxChanging) s[c] = hostValue(c, static_cast<float>(data[pos + 1]) / 255.0f);
        }
        if (s != before) ++changing;
        calls.push_back({at, frames, s});
        at += frames;
    }
    return calls;
}

// A triangle between lo and hi at `hz`, at frame `at`.
inline float triangle(std::size_t at, double rate, double hz, float lo, float hi) {
    const double ph = std::fmod(static_cast<double>(at) / rate * hz, 1.0);
    return lo + (hi - lo) * static_cast<float>(ph < 0.5 ? 2.0 * ph : 2.0 - 2.0 * ph);
}

}  // namespace ZT::TEST::AUTOMATION
