#pragma once
// Program material for the tests that hold a core to its reference implementation: noise bursts,
// a kick-and-tone mix and a sine sweep, four channels each (a main pair and a sidechain pair),
// built in double from fixed seeds so that every build sees the same samples. Also a reader for
// the products' factory preset files ("preset <name>" then "<id> <value>" lines).
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace program {

constexpr double kPi = 3.14159265358979323846;

struct Material {
    std::string name;
    std::vector<std::vector<float>> ch; // 4 channels
};

// Deterministic white noise in -1..1 (64-bit LCG, upper bits).
struct Noise {
    std::uint64_t s;
    explicit Noise(std::uint64_t seed) : s(seed) {}
    double next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) / 4503599627370496.0 - 1.0;
    }
};

inline std::vector<Material> all(double rate, double seconds) {
    const std::size_t n = static_cast<std::size_t>(rate * seconds);
    std::vector<Material> out;
    auto make = [&](const char* name) -> Material& {
        out.push_back({name, std::vector<std::vector<float>>(4, std::vector<float>(n))});
        return out.back();
    };
    {
        // 50 ms bursts at three levels with quiet gaps; the sidechain hears other bursts.
        Material& m = make("noise bursts");
        Noise a(1), b(2), c(3);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            const int slot = static_cast<int>(t / 0.1);
            const double level = (t - slot * 0.1) < 0.05 ? (slot % 3 == 0 ? 0.9 : slot % 3 == 1 ? 0.3 : 0.05) : 0.002;
            m.ch[0][i] = static_cast<float>(level * a.next());
            m.ch[1][i] = static_cast<float>(level * b.next());
            const double sc = std::fmod(t + 0.03, 0.2) < 0.06 ? 0.8 : 0.001;
            m.ch[2][i] = m.ch[3][i] = static_cast<float>(sc * c.next());
        }
    }
    {
        // A decaying 55 Hz kick on every beat (120 bpm) over a steady two-tone chord.
        Material& m = make("kick and tone");
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double beat = std::fmod(t, 0.5);
            const double kick = 0.8 * std::exp(-beat * 14.0) * std::sin(2 * kPi * 55.0 * beat * (1.0 + 1.5 * std::exp(-beat * 40.0)));
            m.ch[0][i] = static_cast<float>(kick + 0.25 * std::sin(2 * kPi * 330.0 * t));
            m.ch[1][i] = static_cast<float>(0.9 * kick + 0.2 * std::sin(2 * kPi * 495.0 * t + 0.3));
            m.ch[2][i] = m.ch[3][i] = static_cast<float>(kick);
        }
    }
    {
        // A logarithmic sweep 20 Hz .. 20 kHz at -6 dBFS with a level ramp, sidechain in quadrature.
        Material& m = make("sine sweep");
        const double k = std::log(1000.0) / seconds;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double phase = 2 * kPi * 20.0 * (std::exp(k * t) - 1.0) / k;
            const double level = 0.5 * (0.05 + 0.95 * t / seconds);
            m.ch[0][i] = static_cast<float>(level * std::sin(phase));
            m.ch[1][i] = static_cast<float>(level * std::sin(phase + 0.7));
            m.ch[2][i] = static_cast<float>(0.5 * std::cos(phase));
            m.ch[3][i] = static_cast<float>(0.5 * std::sin(phase));
        }
    }
    return out;
}

// One factory preset: its name and its (id, value) pairs in file order.
struct Preset {
    std::string name;
    std::vector<std::pair<std::string, float>> values;
};

// Empty when the file cannot be read; the caller's test fails on that.
inline std::vector<Preset> readPresets(const std::string& path) {
    std::vector<Preset> out;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.rfind("preset ", 0) == 0) {
            std::string name = line.substr(7);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
            out.push_back({name, {}});
            continue;
        }
        std::istringstream in(line);
        std::string id;
        float v;
        if (in >> id >> v && !out.empty()) out.back().values.emplace_back(id, v);
    }
    return out;
}

} // namespace program
