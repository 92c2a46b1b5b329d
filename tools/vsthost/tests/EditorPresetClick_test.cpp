// The editor on a real display drives the instance: a click (XTest) on the header's next button
// loads the next factory preset, the host reads the new parameters, and the audio processed
// after it is that preset's; a drag from the preset menu button onto an entry loads that preset.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CommandRun.h"
#include "XvfbServer.h"

namespace fs = std::filesystem;

namespace {

// Where the header puts the next button in Mirel EQ's editor, as wide as its 560-pixel view: the
// preset name label (200 wide) centred, the next button 4 pixels to its right, 20 x 20, 5 from
// the top.
constexpr const char* kNextButtonCentre = "394,15";
// A press on the preset menu button (4 pixels right of the next button), a drag down into the
// menu that opens below it and a release on the row of "Telephone Voice": the menu lists the
// factory section, a separator, then the factory presets in their order, "Telephone Voice" the
// fourth of them.
constexpr const char* kPresetMenuDrag = "418,15,450,78";

using HostRun = ZT::TEST::CommandRun;

std::vector<char> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Half a second of stereo 16-bit noise at 44.1 kHz, the same every time.
void writeNoiseWav(const fs::path& path)
{
    const uint32_t frames = 22050;
    std::vector<int16_t> samples(size_t(frames) * 2);
    uint32_t state = 12345;
    for (int16_t& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = int16_t(int32_t(state >> 16) - 32768) / 4;
    }
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(dataBytes));
}

class EditorPresetClick : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.running()) << m_server.error;
        m_home = fs::temp_directory_path() / ("ztvsthost-preset-click-" + std::to_string(::getpid()));
        fs::create_directories(m_home);
        writeNoiseWav(m_home / "in.wav");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }
    // Reading the factory presets loads ICU, which keeps process-wide caches; once the host unloads
    // the module, ICU goes with it and the leak checker sees those caches as leaked (a plug-in may not
    // call ICU's clean-up: the host may use ICU too). Leaks of the editor itself are what the editor
    // host's open/close cycles check.
    HostRun host(const std::string& args)
    {
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 HOME=" + m_home.string() + " XDG_CONFIG_HOME=" + (m_home / "config").string() +
                                " XDG_DATA_HOME=" + (m_home / "data").string() +
                                " ZT_SYSTEM_DATA_DIR=" + ZT_SYSTEM_DATA_DIR_BUILD + " DISPLAY=" + m_server.display +
                                " " + ZT_VSTHOST_EXE + " " + ZT_BUNDLE_DIR + "/MirelEQ.vst " + args + " 2>&1";
        return ZT::TEST::runCommand(cmd);
    }
    // The "param" lines of a run.
    static std::string parameters(const std::string& output)
    {
        std::string lines;
        size_t at = 0;
        while ((at = output.find("param ", at)) != std::string::npos) {
            const size_t end = output.find('\n', at);
            lines += output.substr(at, end - at + 1);
            at = end;
        }
        return lines;
    }

    ZT::UIA::TEST::XvfbServer m_server;
    fs::path m_home;
};

TEST_F(EditorPresetClick, NextButtonLoadsTheNextFactoryPresetForHostAndAudio)
{
    const std::string io = " --in " + (m_home / "in.wav").string() + " --out ";
    const HostRun first = host("--program \"INIT - Mirel EQ\" --list" + io + (m_home / "first.wav").string());
    ASSERT_EQ(first.status, 0) << first.output;
    const HostRun clicked = host("--program \"INIT - Mirel EQ\" --editor --click " + std::string(kNextButtonCentre) +
                             " --list" + io + (m_home / "clicked.wav").string());
    ASSERT_EQ(clicked.status, 0) << clicked.output;
    const HostRun second = host("--program \"Vocal\" --list" + io + (m_home / "second.wav").string());
    ASSERT_EQ(second.status, 0) << second.output;

    ASSERT_FALSE(parameters(first.output).empty()) << first.output;
    EXPECT_NE(parameters(clicked.output), parameters(first.output)) << clicked.output;
    EXPECT_EQ(parameters(clicked.output), parameters(second.output)) << clicked.output;
    // The audio follows: once the parameter ramps from the preset before have settled (the
    // second half of the file) the clicked run sounds as the next preset does, not as the first.
    const std::vector<char> a = readFile(m_home / "first.wav"), b = readFile(m_home / "clicked.wav"),
                            c = readFile(m_home / "second.wav");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(b.size(), c.size());
    const size_t half = b.size() / 2;
    EXPECT_FALSE(std::equal(b.begin() + long(half), b.end(), a.begin() + long(half)));
    EXPECT_TRUE(std::equal(b.begin() + long(half), b.end(), c.begin() + long(half)));
}

TEST_F(EditorPresetClick, DragFromThePresetMenuButtonOntoAnEntryLoadsThatPreset)
{
    const HostRun dragged =
        host("--program \"INIT - Mirel EQ\" --editor --drag " + std::string(kPresetMenuDrag) + " --list");
    ASSERT_EQ(dragged.status, 0) << dragged.output;
    const HostRun chosen = host("--program \"Telephone Voice\" --list");
    ASSERT_EQ(chosen.status, 0) << chosen.output;
    ASSERT_FALSE(parameters(chosen.output).empty()) << chosen.output;
    EXPECT_EQ(parameters(dragged.output), parameters(chosen.output)) << dragged.output;
}

}  // namespace
