/*
 * Runs small WAV files through plug-in modules and checks what comes out, both by calling the host
 * functions in-process and by starting the ztvsthost program. Each test that processes audio
 * writes a sine into its own temporary directory, has the host turn it into a second file and
 * reads that back to compare samples, level or length. The gain test module gives exact
 * expectations, since its default gain is 1. The tests with a third-party module can only ask for
 * sane values and a level close to the input, and they skip themselves when that module is not
 * installed.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "PluginHost_TOOLS.h"
#include "WavHost_TOOLS.h"

namespace fs = std::filesystem;
using namespace ZT::TOOLS;

namespace {

// The process id keeps test processes running at the same time apart, the counter keeps
// directories within one process apart. The directory and its contents go when the object leaves
// scope, also when an ASSERT ends the test early.
struct TempDir {
    TempDir() {
        path = fs::temp_directory_path() / ("ztvsthost-" + std::to_string(::getpid()) + "-" + std::to_string(++s_iCount));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    // Gives a string rather than a path, so the result can be joined into the command lines with
    // +.
    std::string operator/(const char* name) const { return (path / name).string(); }
    fs::path path;
    static inline int s_iCount = 0;
};

// A stereo sine WAV (1 kHz left, 250 Hz right) of `frames` frames.
void writeSine(const std::string& path, int rate, int frames, float amplitude) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    // Float samples, so that the file holds the computed values without rounding to integers.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT leaves only this function; the calling test runs on and fails at its own checks.
    ASSERT_NE(f, nullptr);
    std::vector<float> data(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        data[size_t(i) * 2] = amplitude * float(std::sin(2 * std::numbers::pi * 1000.0 * i / rate));
        data[size_t(i) * 2 + 1] = amplitude * float(std::sin(2 * std::numbers::pi * 250.0 * i / rate));
    }
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
}

std::vector<float> readWav(const std::string& path, SF_INFO& info) {
    // libsndfile wants the format field zero when opening for reading, and callers pass an
    // uninitialised SF_INFO. A file that does not open gives an empty vector.
    info = SF_INFO{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> data(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    return data;
}

// Root mean square of one channel of interleaved samples, leaving out the first `skip` frames.
// With 2 channels, channel 1 and skip 4800 it starts at index 9601 and steps by 2. If nothing is
// left after the skip the result is 0, not a division by zero.
double rms(const std::vector<float>& v, int channels, int channel, size_t skip) {
    double s = 0;
    size_t n = 0;
    for (size_t i = skip * size_t(channels) + size_t(channel); i < v.size(); i += size_t(channels), ++n) s += double(v[i]) * v[i];
    return n ? std::sqrt(s / double(n)) : 0.0;
}

// The third-party plug-in used to prove the binary interface, when its package is installed.
const char* const kThirdParty = "/usr/lib/vst/3BandEQ-vst.so";

}  // namespace

TEST(VstHost, ProcessesAWavFileThroughOurAdapterBitExactly) {
    TempDir dir;
    writeSine(dir / "in.wav", 48000, 5000, 0.5f);
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(ZT_GAINTEST_MODULE, error)) << error;
    AEffect* fx = host.createInstance();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->numInputs, 2);
    EXPECT_EQ(fx->numParams, 2);
    const auto params = listParameters(fx);
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].name, "Gain");
    EXPECT_EQ(params[0].display, "0.500000");
    ProcessStats stats;
    // 5000 is no multiple of 300, so the run also covers a short last block.
    ASSERT_TRUE(processWavFile(fx, dir / "in.wav", dir / "out.wav", 300, stats, error)) << error;
    EXPECT_EQ(stats.frames, 5000u);
    EXPECT_EQ(stats.blocks, 17u);  // 16 x 300 + 200
    SF_INFO a, b;
    const auto in = readWav(dir / "in.wav", a), out = readWav(dir / "out.wav", b);
    EXPECT_EQ(b.samplerate, 48000);
    // Exact equality holds because the untouched gain parameter of 0.5 is doubled to a factor of
    // 1.
    EXPECT_EQ(in, out);
}

TEST(VstHost, ParametersAndChunksTravelThroughTheEntryPoint) {
    TempDir dir;
    writeSine(dir / "in.wav", 44100, 2048, 0.25f);
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(ZT_GAINTEST_MODULE, error)) << error;
    AEffect* fx = host.createInstance();
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(setParameter(fx, 0, 1.0f));  // gain 2
    // Index 2 is one past the last parameter, and 1.5 on the next line lies above the normalised
    // range; both must be refused and leave the gain at 2 for the run below.
    EXPECT_FALSE(setParameter(fx, 2, 0.5f));
    EXPECT_FALSE(setParameter(fx, 0, 1.5f));
    const auto chunk = getChunk(fx, false);
    ASSERT_EQ(chunk.size(), 16u);
    ProcessStats stats;
    ASSERT_TRUE(processWavFile(fx, dir / "in.wav", dir / "out.wav", 512, stats, error)) << error;
    SF_INFO info;
    const auto out = readWav(dir / "out.wav", info);
    // The peak is 0.25 x 2 = 0.5, and a sine's RMS is its peak over the square root of 2, about
    // 0.354. The 2048 frames hold some 46.4 periods of 1 kHz, not a whole number, hence the
    // tolerance.
    EXPECT_NEAR(rms(out, 2, 0, 0), 0.5 / std::sqrt(2.0), 1e-3);

    // A new instance starts with gain parameter 0.5, so reading 1.0 from it shows that the value
    // came through the chunk.
    AEffect* other = host.createInstance();
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(setChunk(other, chunk, false));
    EXPECT_EQ(other->getParameter(other, 0), 1.0f);
}

TEST(VstHost, CommandLineListsProcessesAndSavesTheChunk) {
    TempDir dir;
    writeSine(dir / "in.wav", 44100, 1000, 0.5f);
    const std::string cmd = std::string(ZT_VSTHOST_EXE) + " " + ZT_GAINTEST_MODULE + " --list --set 1=0.25 --in " +
                            (dir / "in.wav") + " --out " + (dir / "out.wav") + " --save-chunk " + (dir / "c.bin") +
                            " > " + (dir / "log.txt");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(fs::file_size(dir / "c.bin"), 16u);
    EXPECT_TRUE(fs::exists(dir / "out.wav"));
    // Without a '=' the argument is a usage error, exit status 2, as opposed to 1 for a failed
    // step. std::system returns a wait status, from which WEXITSTATUS takes the code.
    const std::string bad = std::string(ZT_VSTHOST_EXE) + " " + ZT_GAINTEST_MODULE + " --set nonsense 2> /dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
}

TEST(VstHost, RejectsAMissingInputFile) {
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(ZT_GAINTEST_MODULE, error)) << error;
    AEffect* fx = host.createInstance();
    ProcessStats stats;
    EXPECT_FALSE(processWavFile(fx, "/nonexistent/in.wav", "/tmp/never.wav", 512, stats, error));
    EXPECT_FALSE(error.empty());
}

// A plug-in built by others against the same binary interface: our host loads it, reads its
// parameters and runs a file through it. Runs when Debian's dpf-plugins-vst is installed.
TEST(VstHost, DrivesAThirdPartyPlugin) {
    if (!fs::exists(kThirdParty)) GTEST_SKIP() << "dpf-plugins-vst is not installed";
    TempDir dir;
    writeSine(dir / "in.wav", 48000, 48000, 0.5f);
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(kThirdParty, error)) << error;
    AEffect* fx = host.createInstance();
    // The legacy entry is tried only when the module gave no instance the usual way. The pointer
    // is kept apart from fx because only an instance made like this is closed by the test itself.
    AEffect* legacy = fx ? nullptr : createInstanceFromLegacyEntry(host, 48000.f, 256);
    if (!fx) fx = legacy;
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->magic, kEffectMagic);
    EXPECT_EQ(fx->numInputs, 2);
    EXPECT_EQ(fx->numOutputs, 2);
    const auto params = listParameters(fx);
    ASSERT_GT(params.size(), 0u);
    for (const auto& p : params) EXPECT_FALSE(p.name.empty()) << p.index;
    ProcessStats stats;
    ASSERT_TRUE(processWavFile(fx, dir / "in.wav", dir / "out.wav", 256, stats, error)) << error;
    SF_INFO info;
    const auto in = readWav(dir / "in.wav", info), out = readWav(dir / "out.wav", info);
    ASSERT_EQ(out.size(), in.size());
    // ASSERT stops at the first bad sample instead of reporting up to 96000 of them, and a NaN is
    // caught here before it reaches the level check.
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
    // At its default settings the equaliser is flat: the level comes through within 1 dB.
    for (int c = 0; c < 2; ++c) {
        // Skipping 4800 frames, 0.1 s at 48 kHz, on both sides keeps the plug-in's start-up out of
        // the comparison. Within 1 dB means a ratio between about 0.89 and 1.12.
        const double ratio = rms(out, 2, c, 4800) / rms(in, 2, c, 4800);
        EXPECT_NEAR(20 * std::log10(ratio), 0.0, 1.0) << c;
    }
    closeEffect(legacy);
}

TEST(VstHost, CommandLineDrivesAThirdPartyPlugin) {
    if (!fs::exists(kThirdParty)) GTEST_SKIP() << "dpf-plugins-vst is not installed";
    TempDir dir;
    writeSine(dir / "in.wav", 44100, 4410, 0.5f);
    const std::string cmd = std::string(ZT_VSTHOST_EXE) + " " + kThirdParty + " --list --in " + (dir / "in.wav") +
                            " --out " + (dir / "out.wav") + " > " + (dir / "log.txt");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    SF_INFO info;
    // At the program's default block of 512, 4410 frames make 8 full blocks and one of 314; the
    // exact length shows that the last one is neither dropped nor padded.
    EXPECT_EQ(readWav(dir / "out.wav", info).size(), 4410u * 2);
}
