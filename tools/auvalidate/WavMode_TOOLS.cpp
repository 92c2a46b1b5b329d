/*
 * Runs audio files through one unit and reports what came out. readWav turns a file into one
 * vector per channel, the form in which signals are rendered, measured and written; writeWav turns
 * it back. runWavMode first loads the files, then opens the unit, applies the preset and the
 * settings, renders, and prints. Once the unit is open, failures are collected in a status instead
 * of returning, so that the unit is closed on one path. writeTestSignals stands apart and needs no
 * unit.
 */
#include "WavMode_TOOLS.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "SignalRender_TOOLS.h"

namespace ZT::TOOLS {

namespace {

constexpr UInt32 kBlock = 512;

// Sets out and rate on success only. A file that yields fewer frames than its header announces is
// accepted at the length actually read.
bool readWav(const std::string& path, Signal& out, double& rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return false;
    const int channels = info.channels;
    std::vector<float> interleaved(size_t(info.frames) * size_t(channels));
    const sf_count_t got = sf_readf_float(f, interleaved.data(), info.frames);
    sf_close(f);
    // Checked after the close, so a refusal leaves no file open.
    if (channels < 1 || got <= 0) return false;
    out.assign(size_t(channels), std::vector<float>(size_t(got)));
    // Frames lie one after another in the file: with 2 channels, channel 1 of frame 3 is at 3 * 2
    // + 1 = 7.
    for (sf_count_t k = 0; k < got; ++k)
        for (int c = 0; c < channels; ++c) out[size_t(c)][size_t(k)] = interleaved[size_t(k) * size_t(channels) + size_t(c)];
    rate = info.samplerate;
    return true;
}

bool writeWav(const std::string& path, const Signal& s, double rate) {
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = int(s.size());
    // Float samples keep output above full scale unclipped, so an overshoot survives in the file.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // The first channel sets the length, so the others must be at least as long.
    const size_t frames = s.empty() ? 0 : s[0].size();
    std::vector<float> interleaved(frames * s.size());
    for (size_t k = 0; k < frames; ++k)
        for (size_t c = 0; c < s.size(); ++c) interleaved[k * s.size() + c] = s[c][k];
    const sf_count_t put = sf_writef_float(f, interleaved.data(), sf_count_t(frames));
    sf_close(f);
    // A short write, as on a full disk, counts as failure.
    return put == sf_count_t(frames);
}

void printLevels(const char* what, const Signal& s) {
    for (size_t c = 0; c < s.size(); ++c)
        std::printf("  level %-9s ch %zu: peak %6.1f dBFS, RMS %6.1f dBFS\n", what, c, peakDb(s[c]), rmsDb(s[c]));
}

// The output's level in 10 ms windows where the sidechain sounds (above -30 dBFS RMS) and where
// it is quiet.
void printSidechainLevels(const Signal& out, const Signal& sc, double rate) {
    // At 48000 Hz a window is 480 frames, at 22050 Hz 220, as the fraction is dropped. The minimum
    // of 1 keeps the loop below advancing.
    const size_t win = std::max<size_t>(1, size_t(rate / 100));
    double loud = 0, quiet = 0;
    size_t nLoud = 0, nQuiet = 0;
    // Stops at the end of the shorter signal and drops a last partial window. Both signals are
    // judged by their first channel, which must exist.
    for (size_t pos = 0; pos + win <= out[0].size() && pos + win <= sc[0].size(); pos += win) {
        const bool on = rmsDb(sc[0], pos, pos + win) > -30.0;
        for (size_t k = pos; k < pos + win; ++k) (on ? loud : quiet) += double(out[0][k]) * double(out[0][k]);
        (on ? nLoud : nQuiet) += win;
    }
    // The sums hold squares, so the factor is 10, not 20: a mean square of 0.25 gives about -6.0
    // dB. No frames or pure silence gives minus infinity, without a division by zero or the
    // logarithm of 0.
    auto db = [](double sum, size_t n) { return n && sum > 0 ? 10 * std::log10(sum / double(n)) : -INFINITY; };
    std::printf("  output RMS while the sidechain sounds: %6.1f dBFS, while it is quiet: %6.1f dBFS\n",
                db(loud, nLoud), db(quiet, nQuiet));
}

}  // namespace

int writeTestSignals(const std::string& tonePath, const std::string& kickPath, double seconds, double rate) {
    // A failed tone file skips the kick file; a failed kick file leaves the tone file in place.
    if (!writeWav(tonePath, makeTone(rate, seconds), rate) || !writeWav(kickPath, makeKick(rate, seconds), rate)) {
        std::fprintf(stderr, "ztauvalidate: cannot write the test signal\n");
        return 1;
    }
    std::printf("test signal: %s (440 Hz tone, -12 dBFS RMS), %s (55 Hz kick every 0.5 s in the second half), %.1f s at %d Hz\n",
                tonePath.c_str(), kickPath.c_str(), seconds, int(rate));
    return 0;
}

int runWavMode(AudioComponentFactoryFunction factory, const AudioComponentDescription& desc, const WavOptions& o) {
    Signal in, sc;
    double rate = 0, scRate = 0;
    if (!readWav(o.in, in, rate)) return std::fprintf(stderr, "ztauvalidate: cannot read %s\n", o.in.c_str()), 1;
    // The rates must match because the unit renders both inputs at one rate and nothing here
    // resamples.
    if (!o.sidechain.empty() && (!readWav(o.sidechain, sc, scRate) || scRate != rate))
        return std::fprintf(stderr, "ztauvalidate: cannot read %s at %d Hz\n", o.sidechain.c_str(), int(rate)), 1;
    // Without a sidechain file, a second input bus is fed stereo silence of the input's length.
    if (sc.empty()) sc.assign(2, std::vector<float>(in[0].size(), 0.f));

    // Its address serves as a non-null instance handle; static storage keeps it valid beyond this
    // call.
    static int handle;
    Unit unit;
    unit.pi = factory(&desc);
    if (!unit.pi || unit.pi->Open(unit.pi, reinterpret_cast<AudioComponentInstance>(&handle)) != noErr)
        return std::fprintf(stderr, "ztauvalidate: the unit does not open\n"), 1;
    int status = 0;
    const auto presets = factoryPresets(unit);
    std::printf("presets:\n");
    for (const auto& p : presets)
        if (!p.second.empty()) std::printf("  %3d %s\n", int(p.first), p.second.c_str());
    if (!o.preset.empty()) {
        // A name match wins over a number, and the last of several equal names is taken.
        SInt32 number = -1;
        for (const auto& p : presets)
            if (p.second == o.preset) number = p.first;
        char* end = nullptr;
        const long asNumber = std::strtol(o.preset.c_str(), &end, 10);
        // The text counts as a number only if strtol consumed all of it: "3" gives 3, while "3
        // Bands" stops at the space and leaves -1.
        if (number < 0 && end && *end == 0) number = SInt32(asNumber);
        // A name or number not in the list selects nothing: a negative number would only name a
        // user preset and leave the sound as it was.
        if (number < 0 || !selectPreset(unit, number)) {
            std::fprintf(stderr, "ztauvalidate: no preset %s\n", o.preset.c_str());
            status = 1;
        } else {
            std::printf("preset: %s\n", o.preset.c_str());
        }
    }
    // Applied after the preset, so that a setting overrides the preset's value. A refusal does not
    // end the loop, so each refused parameter is reported.
    for (const Setting& s : o.settings)
        if (unit.setParam(s.first, s.second) != noErr) {
            std::fprintf(stderr, "ztauvalidate: parameter %u refuses %g\n", unsigned(s.first), double(s.second));
            status = 1;
        }
    const bool withSidechain = unit.busCount(kAudioUnitScope_Input) >= 2;
    Signal out;
    std::vector<const Signal*> inputs{&in};
    if (withSidechain) inputs.push_back(&sc);
    // An earlier failure skips the render, so no output is produced with a preset or setting
    // missing.
    const std::string failed = status ? "" : renderSignals(unit, rate, inputs, 2, kBlock, out);
    if (!failed.empty()) {
        std::fprintf(stderr, "ztauvalidate: %s\n", failed.c_str());
        status = 1;
    }
    if (status == 0) {
        std::printf("parameters:\n");
        // Read after the render, so the list shows the values as the run left them.
        for (AudioUnitParameterID id = 0; id < parameterCount(unit); ++id)
            std::printf("  %2u %-16s %s\n", unsigned(id), parameterName(unit, id).c_str(), parameterText(unit, id).c_str());
        std::printf("levels:\n");
        printLevels("input", in);
        if (!o.sidechain.empty()) printLevels("sidechain", sc);
        printLevels("output", out);
        if (!o.sidechain.empty()) printSidechainLevels(out, sc, rate);
        if (!o.out.empty()) {
            if (writeWav(o.out, out, rate)) std::printf("wrote %s\n", o.out.c_str());
            else std::fprintf(stderr, "ztauvalidate: cannot write %s\n", o.out.c_str()), status = 1;
        }
    }
    // Failed runs come through here too, so a new step after the opening should set status rather
    // than return.
    unit.uninitialize();
    unit.pi->Close(unit.pi);
    return status;
}

}  // namespace ZT::TOOLS
