/*
 * Loads the plug-in into a new host for each test and drives instances through their raw effect
 * calls. The user folders are redirected once per suite, before the first load, and open() then
 * hands out an instance ready to process. Measurements push blocks through that instance, so its
 * parameters and filter history carry over from one helper call to the next. For preset chunks,
 * reference() serialises a file name, zts() puts a header before it and setPresetChunk() sends the
 * result.
 */
#pragma once
// A fixture for the shipped Mirel EQ bundle as a host sees it, through VSTPluginMain of the built
// module. Preferences and user folders go to a temporary folder; the factory presets are read
// from the build tree's system data folder, where the build installed them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FileName_GP.h"
#include "MemoryStream_GP.h"
#include "PluginHost_TOOLS.h"
#include "TemporaryUserFolders.h"
#include "WavHost_TOOLS.h"

using ZT::TOOLS::PluginHost;

namespace ZT::TOOLS::TEST {

inline const std::string kBundle = std::string(ZT_BUNDLE_DIR) + "/MirelEQ.vst";
inline const std::filesystem::path kFactoryDir =
    std::filesystem::path(ZT_SYSTEM_DATA_DIR_BUILD) / "Velmora Audioworks" / "Mirel EQ FX";
constexpr int kParams = 16;
constexpr int kDummy = 11;  // "-": never stored
constexpr double kRate = 44100.0;

// The position is the program number: tests compare the front of the instance's list with this and
// take entry 0 as the flat reference.
inline const std::vector<std::string> kFactoryOrder = {
    "INIT - Mirel EQ", "Vocal", "Stereo Bus Shimmer", "Telephone Voice", "Kick",
    "Aggressive Rock Kick", "Snare", "Floor Tom", "Rack Tom", "Overheads",
    "Clean Guitar", "Distorted Guitar", "Rock Bass", "Piano", "Acoustic Guitar",
};

// The id must fit in 16 bits, or it would alter the high half: selector(kSet, 8) gives 0x7A740008.
constexpr VstInt32 selector(uint32_t high, uint32_t id) { return VstInt32(high << 16 | id); }
constexpr uint32_t kGet = 0x5A54, kSet = 0x7A74, kInfo = 0x5A74;

class MirelEQBundle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = std::filesystem::temp_directory_path() / ("mireleq_bundle_" + std::to_string(::getpid()));
        useUserFoldersBelow(s_root);
    }
    static void TearDownTestSuite() { removeTemporaryRoot(s_root); }

    void SetUp() override {
        m_host = std::make_unique<PluginHost>();
        std::string error;
        ASSERT_TRUE(m_host->load(kBundle, error)) << error;
    }

    // Processing is switched on here because VST 2 expects that before processReplacing. A null
    // instance is passed on for the test to assert.
    AEffect* open() {
        AEffect* e = m_host->createInstance();
        if (e) e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
        return e;
    }

    static VstIntPtr vendor(AEffect* e, VstInt32 index, VstIntPtr value, void* ptr) {
        return e->dispatcher(e, effVendorSpecific, index, value, ptr, 0.f);
    }

    static std::vector<float> params(AEffect* e) {
        std::vector<float> v;
        for (int i = 0; i < kParams; ++i) v.push_back(e->getParameter(e, i));
        return v;
    }

    // Host changes made while the instance runs reach it in the next block.
    static void runBlock(AEffect* e) {
        std::vector<float> in(64, 0.f), outL(64), outR(64);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {outL.data(), outR.data()};
        e->processReplacing(e, ins, outs, 64);
    }

    static std::string programName(AEffect* e) {
        // The call carries no buffer size, so the array is roomy and zeroed.
        char name[256] = {};
        e->dispatcher(e, effGetProgramName, 0, 0, name, 0.f);
        return name;
    }

    // Takes the first entry of that name, and succeeds only if the instance then reports the name
    // as current.
    static bool selectProgram(AEffect* e, const std::string& name) {
        const auto names = ZT::TOOLS::listPrograms(e);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) {
                e->dispatcher(e, effSetProgram, 0, VstIntPtr(i), nullptr, 0.f);
                return programName(e) == name;
            }
        return false;
    }

    // Steady-state gain of a sine through the instance, in dB (both channels fed alike).
    static double gainDb(AEffect* e, double hz) {
        // The first 30 blocks, 15360 samples or about 0.35 s, let the filters settle and are not
        // measured.
        const int block = 512, blocks = 60, settle = 30;
        std::vector<float> inL(block), inR(block), outL(block), outR(block);
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        double in = 0, out = 0;
        for (int b = 0; b < blocks; ++b) {
            // The phase counts on across blocks; restarting it would add a click at each block
            // edge.
            for (int i = 0; i < block; ++i)
                inL[size_t(i)] = inR[size_t(i)] =
                    0.25f * float(std::sin(2 * M_PI * hz * double(b * block + i) / kRate));
            e->processReplacing(e, ins, outs, block);
            if (b >= settle)
                for (int i = 0; i < block; ++i) in += double(inL[size_t(i)]) * inL[size_t(i)],
                                               out += double(outL[size_t(i)]) * outL[size_t(i)];
        }
        // These are energies, hence 10 and not 20: doubled amplitude gives 10 * log10(4), about 6
        // dB. The floor keeps silent output finite.
        return 10 * std::log10(std::max(out, 1e-30) / in);
    }

    // Version 2 gives 01 00 00 00 02 00 00 00 before the reference; only the version's low byte is
    // kept.
    static std::vector<uint8_t> zts(uint32_t headerVersion, const std::vector<uint8_t>& reference) {
        std::vector<uint8_t> bytes(8 + reference.size());
        bytes[0] = 1;
        bytes[4] = uint8_t(headerVersion);
        std::copy(reference.begin(), reference.end(), bytes.begin() + 8);
        return bytes;
    }

    // The file need not exist, so tests can also refer to missing ones.
    static std::vector<uint8_t> reference(const std::filesystem::path& file) {
        ZT::GP::MemoryStream s;
        s.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(4096), size_t(4096));
        s.writeU32(1);
        ZT::GP::FileName(file).write(s);
        const uint8_t uuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        s.writeRaw(uuid, 16);
        // Copied out before deInit() gives up the storage.
        std::vector<uint8_t> out(s.getData(), s.getData() + s.getDataLength());
        s.m_storage.deInit();
        return out;
    }

    struct ZTSRecord {
        void* data;
        int64_t size;
        uint32_t result;
    };

    // The instrument's result code for a container-format preset chunk (vendor property 8).
    static uint32_t setPresetChunk(AEffect* e, std::vector<uint8_t> bytes) {
        // The preset result 0xDEAD shows a call that was accepted but wrote no code, while 0xFFFF
        // means the call itself was refused.
        ZTSRecord r{bytes.data(), int64_t(bytes.size()), 0xDEAD};
        if (vendor(e, selector(kSet, 8), sizeof r, &r) != 1) return 0xFFFF;
        return r.result;
    }

    static inline std::filesystem::path s_root;
    std::unique_ptr<PluginHost> m_host;
};

}  // namespace ZT::TOOLS::TEST
