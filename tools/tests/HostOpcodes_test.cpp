// Both VST 2 bundles through VSTPluginMain under a host or validator that sends every opcode with
// hostile arguments: indexes out of range, null and empty records, extreme and non-finite values.
// Each call is answered without harm; one that cannot be served answers 0 and changes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AEffEditor_VST2.h"
#include "AEffectX_VST2.h"
#include "AllocatedBytes.h"
#include "PluginHost_TOOLS.h"
#include "TemporaryUserFolders.h"
#include "WavHost_TOOLS.h"

namespace {

using ZT::TOOLS::PluginHost;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class HostOpcodes : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { s_root = ZT::TOOLS::TEST::makeTemporaryUserRoot("zt_hostopcodes_"); }
    static void TearDownTestSuite() { ZT::TOOLS::TEST::removeTemporaryRoot(s_root); }
    void SetUp() override {
        m_host = std::make_unique<PluginHost>();
        std::string error;
        ASSERT_TRUE(m_host->load(std::string(ZT_BUNDLE_DIR) + "/" + GetParam() + ".vst", error)) << error;
    }

    // Created, set up, resumed, and one block processed (which settles what a chunk stores).
    AEffect* open() {
        AEffect* e = m_host->createInstance();
        if (!e) return nullptr;
        call(e, effMainsChanged, 0, 1);
        blockIsFinite(e);
        return e;
    }
    static VstIntPtr call(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                          float opt = 0.f) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }

    // What a host saves and shows of an instance.
    struct State {
        std::vector<float> params;
        VstIntPtr program = 0;
        std::string name;
        std::vector<uint8_t> chunk;
    };
    static State state(AEffect* e) {
        State s;
        for (int i = 0; i < e->numParams; ++i) s.params.push_back(e->getParameter(e, i));
        s.program = call(e, effGetProgram);
        char name[256] = {};
        call(e, effGetProgramName, 0, 0, name);
        s.name = name;
        s.chunk = ZT::TOOLS::getChunk(e, false);
        return s;
    }
    static void expectSameState(const State& a, const State& b) {
        EXPECT_EQ(a.params, b.params);
        EXPECT_EQ(a.program, b.program);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.chunk, b.chunk);
    }

    // One block of a quiet signal; false when an output sample is not finite. Null outputs when
    // asked for.
    static bool blockIsFinite(AEffect* e, bool nullOutputs = false) {
        constexpr int kFrames = 256;
        std::vector<float> in(kFrames, 0.1f);
        std::vector<float*> ins(size_t(e->numInputs), in.data());
        std::vector<std::vector<float>> out(size_t(e->numOutputs), std::vector<float>(kFrames, 7.f));
        std::vector<float*> outs;
        for (auto& c : out) outs.push_back(nullOutputs ? nullptr : c.data());
        e->processReplacing(e, ins.data(), outs.data(), kFrames);
        for (auto& c : out)
            for (float v : c)
                if (!std::isfinite(v)) return false;
        return true;
    }

    static inline std::filesystem::path s_root;
    std::unique_ptr<PluginHost> m_host;
};

// A validator's sweep: every opcode number, a few beyond and negative ones, with hostile indexes,
// values and floats, a null pointer and a zeroed record.
TEST_P(HostOpcodes, EveryOpcodeWithHostileArgumentsKeepsTheInstanceWhole) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    const State before = state(e);
    std::vector<VstInt32> opcodes{INT_MIN, -1000, -1, 1000, INT_MAX};
    for (VstInt32 op = 0; op <= 100; ++op) opcodes.push_back(op);
    struct Args {
        VstInt32 index;
        VstIntPtr value;
        float opt;
    };
    const Args hostile[] = {{-1, -1, kNaN},
                            {INT_MIN, INTPTR_MIN, -kInf},
                            {INT_MAX, INTPTR_MAX, kInf},
                            {e->numParams, e->numPrograms, -1.f},
                            {e->numPrograms, 0, 1e38f}};
    for (VstInt32 op : opcodes) {
        // Closing, starting or stopping the processing and renaming the program do what they say
        // whatever the arguments; a window id that is not one is for the editor's own tests.
        if (op == effClose || op == effStartProcess || op == effStopProcess) continue;
        for (const Args& a : hostile) call(e, op, a.index, a.value, nullptr, a.opt);
        if (op == effSetProgramName || op == effEditOpen) continue;
        for (const Args& a : hostile) {
            auto record = std::make_unique<char[]>(512);  // zeroed
            call(e, op, a.index, 0, record.get(), a.opt);
        }
    }
    EXPECT_TRUE(blockIsFinite(e));
    EXPECT_TRUE(blockIsFinite(e, true));
    call(e, effMainsChanged, 0, 0);
    call(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    call(e, effSetBlockSize, 0, 512);
    call(e, effMainsChanged, 0, 1);
    EXPECT_TRUE(blockIsFinite(e));
    expectSameState(state(e), before);
}

// A parameter, program or pin index outside the instance's counts is refused: the answer is 0, a
// record the host passed is left as it was (a text at most emptied), and nothing changes.
TEST_P(HostOpcodes, OutOfRangeIndexesAreRefusedAndChangeNothing) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    const State before = state(e);
    auto outside = [](VstInt32 count) { return std::vector<VstInt32>{-1, -2, INT_MIN, count, count + 1, INT_MAX}; };
    constexpr uint8_t kFill = 0x5A;
    auto untouched = [&](const void* record, size_t bytes, bool textMayBeEmptied) {
        const auto* p = static_cast<const uint8_t*>(record);
        for (size_t i = 0; i < bytes; ++i)
            if (p[i] != kFill && !(textMayBeEmptied && i == 0 && p[i] == 0)) return false;
        return true;
    };
    struct Case {
        VstInt32 opcode;
        VstInt32 count;
        size_t bytes;
        bool text;
    };
    const Case cases[] = {
        {effGetParamName, e->numParams, 64, true},
        {effGetParamLabel, e->numParams, 64, true},
        {effGetParamDisplay, e->numParams, 64, true},
        {effString2Parameter, e->numParams, 0, false},
        {effCanBeAutomated, e->numParams, 0, false},
        {effGetParameterProperties, e->numParams, sizeof(VstParameterProperties), false},
        {effGetProgramNameIndexed, e->numPrograms, 64, false},
        {effGetInputProperties, e->numInputs, sizeof(VstPinProperties), false},
        {effGetOutputProperties, e->numOutputs, sizeof(VstPinProperties), false},
    };
    for (const Case& c : cases)
        for (VstInt32 index : outside(c.count)) {
            std::vector<uint8_t> record(std::max<size_t>(c.bytes, 8), kFill);
            if (c.opcode == effString2Parameter) std::memcpy(record.data(), "0.5", 4);
            EXPECT_EQ(call(e, c.opcode, index, 0, record.data()), 0) << "opcode " << c.opcode << " index " << index;
            if (c.bytes) {
                EXPECT_TRUE(untouched(record.data(), c.bytes, c.text)) << "opcode " << c.opcode << " index " << index;
            }
        }
    for (VstInt32 index : outside(e->numParams)) {
        e->setParameter(e, index, 0.9f);
        EXPECT_EQ(e->getParameter(e, index), 0.f) << index;
    }
    for (VstInt32 program : outside(e->numPrograms)) call(e, effSetProgram, 0, program);
    call(e, effSetProgram, 0, VstIntPtr(1) << 32);  // 0 when cut to 32 bits
    expectSameState(state(e), before);
}

// Texts and records are written within the sizes hosts give for them: names of programs (24 bytes),
// of the effect (32), vendor and product (64), unit labels (8), parameter names and value texts
// (17 and 16, as hosts' parameter text buffers allow), and the property records. Each buffer is a
// heap block of exactly that size, so the address sanitizer sees any byte written past it.
TEST_P(HostOpcodes, TextsAndRecordsStayWithinTheirBuffers) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    auto fits = [&](VstInt32 opcode, VstInt32 index, size_t bytes) {
        auto buffer = std::make_unique<char[]>(bytes);
        call(e, opcode, index, 0, buffer.get());
        return strnlen(buffer.get(), bytes) < bytes;  // terminated within
    };
    EXPECT_TRUE(fits(effGetEffectName, 0, kVstMaxEffectNameLen));
    EXPECT_TRUE(fits(effGetVendorString, 0, kVstMaxVendorStrLen));
    EXPECT_TRUE(fits(effGetProductString, 0, kVstMaxProductStrLen));
    for (VstInt32 p = 0; p < e->numParams; ++p) {
        EXPECT_TRUE(fits(effGetParamName, p, 17)) << p;
        EXPECT_TRUE(fits(effGetParamLabel, p, kVstMaxParamStrLen)) << p;
        EXPECT_TRUE(fits(effGetParamDisplay, p, 16)) << p;
        auto props = std::make_unique<VstParameterProperties>();
        EXPECT_EQ(call(e, effGetParameterProperties, p, 0, props.get()), 1) << p;
    }
    for (VstInt32 pin = 0; pin < std::max(e->numInputs, e->numOutputs); ++pin) {
        auto props = std::make_unique<VstPinProperties>();
        call(e, effGetInputProperties, pin, 0, props.get());
        call(e, effGetOutputProperties, pin, 0, props.get());
    }
    for (VstInt32 program = 0; program < e->numPrograms; ++program) {
        EXPECT_TRUE(fits(effGetProgramNameIndexed, program, kVstMaxProgNameLen)) << program;
        call(e, effSetProgram, 0, program);
        EXPECT_TRUE(fits(effGetProgramName, 0, kVstMaxProgNameLen)) << program;
    }
    // The editor's rectangle without a display: a null pointer is refused, a pointer answered.
    EXPECT_EQ(call(e, effEditGetRect), 0);
    ERect* rect = nullptr;
    call(e, effEditGetRect, 0, 0, &rect);
    EXPECT_EQ(call(e, effEditOpen), 0);
    call(e, effEditClose);
    EXPECT_TRUE(blockIsFinite(e));
}

// A block size no host uses (beyond 2^20 frames) is not taken for the instance's scratch buffers,
// which would otherwise be gigabytes of zeroed memory; the instance goes on with those it has.
TEST_P(HostOpcodes, AHugeBlockSizeTakesNoMemory) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    call(e, effMainsChanged, 0, 0);
    for (VstIntPtr frames : {VstIntPtr((1 << 20) + 1), VstIntPtr(1) << 24, VstIntPtr(1) << 27, VstIntPtr(INT_MAX)}) {
        const size_t before = ZT::TOOLS::TEST::allocatedBytes();
        call(e, effSetBlockSize, 0, frames);
        const size_t after = ZT::TOOLS::TEST::allocatedBytes();
        EXPECT_LT(after, before + (1 << 20)) << frames << " frames took " << (after - before) << " bytes";
    }
    call(e, effMainsChanged, 0, 1);
    EXPECT_TRUE(blockIsFinite(e));
    EXPECT_TRUE(blockIsFinite(e, true));
}

INSTANTIATE_TEST_SUITE_P(Bundles, HostOpcodes, ::testing::Values("MirelEQ", "MirelBusComp"));

}  // namespace
