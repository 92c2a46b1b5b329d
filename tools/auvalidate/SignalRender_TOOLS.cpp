/*
 * Makes the test signals, plays them through a unit block by block and measures the output in dB.
 * renderSignals sets the unit up and calls render, during which the unit pulls its input through
 * SignalSource::proc. makeKick and duckingDb share the burst period and length, so the measurement
 * covers just the frames where the kick can sound. That holds only while the output is counted
 * from the same frame 0 as the input.
 */
#include "SignalRender_TOOLS.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZT::TOOLS {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kKickPeriod = 0.5;
constexpr double kKickLength = 0.12;
}  // namespace

// Ignores the time stamp and hands out the next frames in order, so each bus must be pulled once
// per block. Past the signal's end it gives zeros.
OSStatus SignalSource::proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                            AudioBufferList* abl) {
    auto* s = static_cast<SignalSource*>(refCon);
    if (!abl || !s->signal || s->signal->empty()) return kAudio_ParamError;
    for (UInt32 c = 0; c < abl->mNumberBuffers; ++c) {
        // A request for more channels than the signal has repeats the last one: a mono signal
        // fills both buffers of a stereo request.
        const std::vector<float>& ch = (*s->signal)[std::min<size_t>(c, s->signal->size() - 1)];
        auto* p = static_cast<float*>(abl->mBuffers[c].mData);
        if (!p || abl->mBuffers[c].mDataByteSize < frames * sizeof(float)) return kAudio_ParamError;
        for (UInt32 k = 0; k < frames; ++k) p[k] = s->position + k < ch.size() ? ch[s->position + k] : 0.f;
    }
    s->position += frames;
    return noErr;
}

std::string renderSignals(const Unit& unit, double rate, const std::vector<const Signal*>& inputs, UInt32 outChannels,
                          UInt32 blockSize, Signal& out) {
    // An earlier run may have left the unit initialised, and a unit may refuse a new format or
    // maximum slice in that state.
    unit.uninitialize();
    // Sized once and never grown, because the unit is given the addresses of the elements.
    std::vector<SignalSource> sources(inputs.size());
    size_t frames = 0;
    for (size_t b = 0; b < inputs.size(); ++b) {
        if (!inputs[b] || inputs[b]->empty()) return "input bus " + std::to_string(b) + " has no signal";
        if (setFormat(unit, kAudioUnitScope_Input, UInt32(b), rate, UInt32(inputs[b]->size())) != noErr)
            return "input bus " + std::to_string(b) + " refuses " + std::to_string(inputs[b]->size()) + " channels";
        sources[b].signal = inputs[b];
        if (unit.set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, UInt32(b),
                     AURenderCallbackStruct{&SignalSource::proc, &sources[b]}) != noErr)
            return "input bus " + std::to_string(b) + " refuses the render callback";
        // The longest input sets the length of the render; proc fills the shorter ones up with
        // zeros.
        frames = std::max(frames, (*inputs[b])[0].size());
    }
    if (setFormat(unit, kAudioUnitScope_Output, 0, rate, outChannels) != noErr) return "the output refuses its format";
    if (unit.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, blockSize) != noErr)
        return "the maximum slice is refused";
    const OSStatus init = unit.initialize();
    if (init != noErr) return "initialisation: status " + std::to_string(init);

    out.assign(outChannels, std::vector<float>(frames, 0.f));
    std::vector<std::vector<float>> block(outChannels, std::vector<float>(blockSize));
    std::vector<unsigned char> storage(audioBufferListSize(outChannels));
    auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
    for (size_t pos = 0; pos < frames; pos += blockSize) {
        // The last block takes what is left: 44100 frames in blocks of 512 are 86 full blocks and
        // one of 68.
        const UInt32 n = UInt32(std::min<size_t>(blockSize, frames - pos));
        // Filled in again for each block, because a unit may point mData at a buffer of its own
        // while rendering. For the same reason the samples are read back through abl and not from
        // block.
        abl->mNumberBuffers = outChannels;
        for (UInt32 c = 0; c < outChannels; ++c) abl->mBuffers[c] = {1, n * UInt32(sizeof(float)), block[c].data()};
        AudioTimeStamp ts{};
        ts.mSampleTime = double(pos);
        ts.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus s = unit.render(flags, ts, n, *abl);
        if (s != noErr) return "render at frame " + std::to_string(pos) + ": status " + std::to_string(s);
        for (UInt32 c = 0; c < outChannels; ++c) {
            const auto* data = static_cast<const float*>(abl->mBuffers[c].mData);
            for (UInt32 k = 0; k < n; ++k) {
                if (!std::isfinite(data[k])) return "output not finite at frame " + std::to_string(pos + k);
                out[c][pos + k] = data[k];
            }
        }
    }
    return {};
}

// Silence or an empty range gives minus infinity; a peak of 0.5 gives about -6.0.
double peakDb(const std::vector<float>& x, size_t from, size_t to) {
    if (to == 0 || to > x.size()) to = x.size();
    float peak = 0.f;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(x[i]));
    return peak > 0.f ? 20.0 * std::log10(double(peak)) : -std::numeric_limits<double>::infinity();
}

// The factor is 10, as sum / n is already a square: a sine with a peak of 0.355 has a mean square
// of 0.063, which is -12.0 dB.
double rmsDb(const std::vector<float>& x, size_t from, size_t to) {
    if (to == 0 || to > x.size()) to = x.size();
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(x[i]) * double(x[i]);
    const double n = double(to > from ? to - from : 1);
    return sum > 0.0 ? 10.0 * std::log10(sum / n) : -std::numeric_limits<double>::infinity();
}

Signal makeTone(double rate, double seconds) {
    const size_t n = size_t(seconds * rate);
    Signal s(2, std::vector<float>(n));
    // A sine's peak is the square root of 2 times its RMS: 0.251 * 1.414 = 0.355.
    const double amplitude = std::pow(10.0, -12.0 / 20.0) * std::sqrt(2.0);
    for (size_t k = 0; k < n; ++k) s[0][k] = s[1][k] = float(amplitude * std::sin(2 * kPi * 440.0 * double(k) / rate));
    return s;
}

Signal makeKick(double rate, double seconds) {
    const size_t n = size_t(seconds * rate);
    Signal s(2, std::vector<float>(n, 0.f));
    // Bursts sit on multiples of 0.5 s from the signal's start, not from its middle: 2 s hold
    // bursts at 1.0 and 1.5 s, 1 s holds one at 0.5 s.
    for (size_t k = size_t(seconds / 2 * rate); k < n; ++k) {
        const double t = std::fmod(double(k) / rate, kKickPeriod);
        if (t >= kKickLength) continue;
        // A falling 55 Hz burst with a quick decay, peaking near 0 dBFS.
        const double v = 0.9 * std::exp(-t / 0.05) * std::sin(2 * kPi * 55.0 * t);
        s[0][k] = s[1][k] = float(v);
    }
    return s;
}

double duckingDb(const std::vector<float>& out, double rate) {
    const size_t half = out.size() / 2;
    // Leaves out the first 0.25 s, where the unit may still be settling, unless the half is no
    // longer than that.
    const double before = rmsDb(out, size_t(0.25 * rate) < half ? size_t(0.25 * rate) : 0, half);
    double sum = 0.0;
    size_t count = 0;
    for (size_t k = half; k < out.size(); ++k) {
        // The same test as in makeKick: at 44100 Hz it keeps the first 5292 frames of each 22050.
        if (std::fmod(double(k) / rate, kKickPeriod) >= kKickLength) continue;
        sum += double(out[k]) * double(out[k]);
        ++count;
    }
    if (count == 0 || sum <= 0.0) return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(sum / double(count)) - before;
}

}  // namespace ZT::TOOLS
