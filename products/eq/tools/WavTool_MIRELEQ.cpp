// eqwavtool: the demo's own test signals and level readings.
//   eqwavtool pink OUT.wav SECONDS [RATE]   stereo pink noise at about -20 dBFS RMS, 32-bit float
//   eqwavtool levels IN.wav                 peak and RMS per channel, in dBFS
// Exit status 0 on success, 1 on a failed file, 2 on bad usage.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: eqwavtool pink OUT.wav SECONDS [RATE] | eqwavtool levels IN.wav\n");
    return 2;
}

// Pink noise from white noise through Kellet's economy filter (three poles, within 0.5 dB of a
// -3 dB/octave slope over the audio band); a fixed seed makes the file the same on every run.
int pink(const char* path, double seconds, int rate) {
    const int64_t frames = int64_t(seconds * rate);
    if (frames <= 0 || rate < 8000 || rate > 384000) return usage();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    if (!f) return std::fprintf(stderr, "eqwavtool: cannot write %s\n", path), 1;
    uint32_t seed = 0x2545F491u;
    auto white = [&] {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        return float(seed) / 2147483648.0f - 1.0f;
    };
    float b[2][3] = {};
    std::vector<float> buf(2 * 4096);
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min<int64_t>(4096, frames - done);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c) {
                const float w = white();
                b[c][0] = 0.99765f * b[c][0] + w * 0.0990460f;
                b[c][1] = 0.96300f * b[c][1] + w * 0.2965164f;
                b[c][2] = 0.57000f * b[c][2] + w * 1.0526913f;
                buf[size_t(2 * i + c)] = 0.05f * (b[c][0] + b[c][1] + b[c][2] + w * 0.1848f);
            }
        if (sf_writef_float(f, buf.data(), n) != n) {
            sf_close(f);
            return std::fprintf(stderr, "eqwavtool: cannot write %s\n", path), 1;
        }
        done += n;
    }
    sf_close(f);
    std::printf("wrote %s: %lld frames of stereo pink noise at %d Hz\n", path, (long long)frames, rate);
    return 0;
}

double dB(double v) { return v > 0 ? 20.0 * std::log10(v) : -INFINITY; }

int levels(const char* path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (!f) return std::fprintf(stderr, "eqwavtool: cannot read %s\n", path), 1;
    const int ch = info.channels;
    std::vector<double> peak(size_t(ch), 0.0), sum(size_t(ch), 0.0);
    std::vector<float> buf(size_t(ch) * 4096);
    int64_t total = 0;
    for (sf_count_t n; (n = sf_readf_float(f, buf.data(), 4096)) > 0; total += n)
        for (sf_count_t i = 0; i < n; ++i)
            for (int c = 0; c < ch; ++c) {
                const double v = buf[size_t(i * ch + c)];
                peak[size_t(c)] = std::max(peak[size_t(c)], std::fabs(v));
                sum[size_t(c)] += v * v;
            }
    sf_close(f);
    std::printf("%s: %lld frames, %d channels, %d Hz\n", path, (long long)total, ch, info.samplerate);
    for (int c = 0; c < ch; ++c)
        std::printf("  channel %d: peak %7.2f dBFS, RMS %7.2f dBFS\n", c, dB(peak[size_t(c)]),
                    dB(total ? std::sqrt(sum[size_t(c)] / double(total)) : 0.0));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string cmd = argv[1];
    if (cmd == "pink" && (argc == 4 || argc == 5))
        return pink(argv[2], std::atof(argv[3]), argc == 5 ? std::atoi(argv[4]) : 44100);
    if (cmd == "levels" && argc == 3) return levels(argv[2]);
    return usage();
}
