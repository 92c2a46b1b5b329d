// buscompwavtool: the bus-compressor demo's own test signal and level readings.
//   buscompwavtool signal OUT.wav SECONDS [RATE]   four channels, 32-bit float: a stereo chord
//       (channels 0, 1) at about -12 dBFS RMS throughout, and a sidechain pair (channels 2, 3)
//       that is silent for the first half and carries a kick-like 55 Hz burst every 0.5 s in
//       the second half
//   buscompwavtool levels IN.wav [SPLIT_SECONDS]   peak and RMS per channel in dBFS, for the
//       whole file or before and after the split
// Exit status 0 on success, 1 on a failed file, 2 on bad usage.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

int usage() {
    std::fprintf(stderr,
                 "usage: buscompwavtool signal OUT.wav SECONDS [RATE] | buscompwavtool levels IN.wav [SPLIT_SECONDS]\n");
    return 2;
}

int signal(const char* path, double seconds, int rate) {
    const int64_t frames = int64_t(seconds * rate);
    if (!(seconds > 0) || frames <= 0 || rate < 8000 || rate > 384000) return usage();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 4;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    if (!f) return std::fprintf(stderr, "buscompwavtool: cannot write %s\n", path), 1;
    const int64_t half = frames / 2, period = rate / 2;
    std::vector<float> buf(4 * 4096);
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min<int64_t>(4096, frames - done);
        for (int64_t i = 0; i < n; ++i) {
            const int64_t k = done + i;
            const double t = double(k) / rate;
            // A major chord, slightly different per side; three partials of 0.12 peak each.
            const double l = 0.12 * (std::sin(2 * kPi * 220.0 * t) + std::sin(2 * kPi * 277.18 * t) +
                                     std::sin(2 * kPi * 329.63 * t));
            const double r = 0.12 * (std::sin(2 * kPi * 220.5 * t) + std::sin(2 * kPi * 277.18 * t + 0.3) +
                                     std::sin(2 * kPi * 329.63 * t + 0.6));
            double sc = 0.0;
            if (k >= half) {
                const double tk = double((k - half) % period) / rate;  // time since the last burst
                sc = 0.9 * std::exp(-tk / 0.06) * std::sin(2 * kPi * 55.0 * tk);
            }
            float* fr = &buf[size_t(4 * i)];
            fr[0] = float(l), fr[1] = float(r), fr[2] = float(sc), fr[3] = float(sc);
        }
        if (sf_writef_float(f, buf.data(), n) != n) {
            sf_close(f);
            return std::fprintf(stderr, "buscompwavtool: cannot write %s\n", path), 1;
        }
        done += n;
    }
    sf_close(f);
    std::printf("wrote %s: %lld frames, main pair and sidechain pair (bursts from %.1f s) at %d Hz\n", path,
                (long long)frames, double(half) / rate, rate);
    return 0;
}

double dB(double v) { return v > 0 ? 20.0 * std::log10(v) : -INFINITY; }

int levels(const char* path, double split) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (!f) return std::fprintf(stderr, "buscompwavtool: cannot read %s\n", path), 1;
    const int ch = info.channels;
    const int64_t splitFrame = split > 0 ? int64_t(split * info.samplerate) : INT64_MAX;
    const int parts = split > 0 ? 2 : 1;
    std::vector<double> peak(size_t(2 * ch), 0.0), sum(size_t(2 * ch), 0.0);
    int64_t count[2] = {0, 0};
    std::vector<float> buf(size_t(ch) * 4096);
    int64_t total = 0;
    for (sf_count_t n; (n = sf_readf_float(f, buf.data(), 4096)) > 0; total += n)
        for (sf_count_t i = 0; i < n; ++i) {
            const int part = total + i >= splitFrame ? 1 : 0;
            ++count[part];
            for (int c = 0; c < ch; ++c) {
                const double v = buf[size_t(i * ch + c)];
                const size_t at = size_t(part * ch + c);
                peak[at] = std::max(peak[at], std::fabs(v));
                sum[at] += v * v;
            }
        }
    sf_close(f);
    std::printf("%s: %lld frames, %d channels, %d Hz\n", path, (long long)total, ch, info.samplerate);
    for (int part = 0; part < parts; ++part) {
        if (parts == 2) std::printf(part == 0 ? "  before %.1f s:\n" : "  from %.1f s:\n", split);
        for (int c = 0; c < ch; ++c) {
            const size_t at = size_t(part * ch + c);
            std::printf("  channel %d: peak %7.2f dBFS, RMS %7.2f dBFS\n", c, dB(peak[at]),
                        dB(count[part] ? std::sqrt(sum[at] / double(count[part])) : 0.0));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string cmd = argv[1];
    if (cmd == "signal" && (argc == 4 || argc == 5))
        return signal(argv[2], std::atof(argv[3]), argc == 5 ? std::atoi(argv[4]) : 44100);
    if (cmd == "levels" && (argc == 3 || argc == 4)) return levels(argv[2], argc == 4 ? std::atof(argv[3]) : 0.0);
    return usage();
}
