// Both VST 2 bundles as a host sees them through VSTPluginMain while they run: values read back
// at once, values that are not numbers, the placeholder parameter, non-finite and missing input,
// and damaged chunks, which either set every stored parameter or change nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AllocatedBytes.h"
#include "PluginHost_TOOLS.h"
#include "TemporaryUserFolders.h"
#include "WavHost_TOOLS.h"

namespace {

using ZT::TOOLS::PluginHost;
using ZT::TOOLS::TEST::allocatedBytes;

struct Bundle {
    const char* name;
    int params;
    int placeholder;  // "-"
    int probe;        // a continuous parameter whose text follows its value
};

const Bundle kEQ{"MirelEQ", 16, 11, 1};          // LF Gain
const Bundle kBusComp{"MirelBusComp", 11, 3, 1};  // Makeup

class HostView : public ::testing::TestWithParam<Bundle> {
protected:
    static void SetUpTestSuite() { s_root = ZT::TOOLS::TEST::makeTemporaryUserRoot("zt_hostview_"); }
    static void TearDownTestSuite() { ZT::TOOLS::TEST::removeTemporaryRoot(s_root); }
    void SetUp() override {
        m_host = std::make_unique<PluginHost>();
        std::string error;
        ASSERT_TRUE(m_host->load(std::string(ZT_BUNDLE_DIR) + "/" + GetParam().name + ".vst", error)) << error;
    }

    // A resumed instance that has processed one block.
    AEffect* open() {
        AEffect* e = m_host->createInstance();
        if (!e) return nullptr;
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
        block(e, std::vector<float>(kFrames, 0.f));
        return e;
    }

    // One block with the same signal on every input; the outputs.
    static std::vector<std::vector<float>> block(AEffect* e, const std::vector<float>& signal) {
        std::vector<float*> ins(size_t(e->numInputs), const_cast<float*>(signal.data()));
        return block(e, ins.data(), int(signal.size()));
    }
    static std::vector<std::vector<float>> block(AEffect* e, float** ins, int frames) {
        std::vector<std::vector<float>> out(size_t(e->numOutputs), std::vector<float>(size_t(frames), 7.f));
        std::vector<float*> outs;
        for (auto& c : out) outs.push_back(c.data());
        e->processReplacing(e, ins, outs.data(), frames);
        return out;
    }

    static std::vector<float> params(AEffect* e) {
        std::vector<float> v;
        for (int i = 0; i < e->numParams; ++i) v.push_back(e->getParameter(e, i));
        return v;
    }
    static std::string display(AEffect* e, int index) {
        char text[256] = {};
        e->dispatcher(e, effGetParamDisplay, index, 0, text, 0.f);
        return text;
    }
    static void setAll(AEffect* e, float base) {
        for (int i = 0; i < e->numParams; ++i) e->setParameter(e, i, base + 0.01f * float(i));
    }
    static bool allFinite(const std::vector<std::vector<float>>& out) {
        for (const auto& c : out)
            for (float v : c)
                if (!std::isfinite(v)) return false;
        return true;
    }

    static constexpr int kFrames = 256;
    static inline std::filesystem::path s_root;
    std::unique_ptr<PluginHost> m_host;
};

TEST_P(HostView, ReadsBackValueTextAndChunkOfASetRightAwayWhileResumed) {
    const int p = GetParam().probe;
    // What the instance shows for 0.2 once a block has passed.
    AEffect* settled = open();
    ASSERT_NE(settled, nullptr);
    settled->setParameter(settled, p, 0.2f);
    block(settled, std::vector<float>(kFrames, 0.f));
    const std::string text02 = display(settled, p);

    AEffect* a = open();
    ASSERT_NE(a, nullptr);
    a->setParameter(a, p, 0.8f);
    block(a, std::vector<float>(kFrames, 0.f));
    const std::string text08 = display(a, p);
    ASSERT_NE(text08, text02);

    a->setParameter(a, p, 0.2f);  // no block from here on
    EXPECT_FLOAT_EQ(a->getParameter(a, p), 0.2f);
    EXPECT_EQ(display(a, p), text02);
    const auto chunk = ZT::TOOLS::getChunk(a, false);
    AEffect* b = open();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(ZT::TOOLS::setChunk(b, chunk, false));
    EXPECT_FLOAT_EQ(b->getParameter(b, p), 0.2f);
    EXPECT_EQ(params(b), params(a));
}

// Host changes made while audio runs wait as one pending change per parameter: a million calls
// take no memory, and the next block leaves every parameter at the last value set.
TEST_P(HostView, AMillionSetCallsWhileRunningTakeNoMemory) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    const int n = e->numParams;
    for (int i = 0; i < 1000; ++i) e->setParameter(e, i % n, 0.25f + 0.001f * float(i % 100));
    block(e, std::vector<float>(kFrames, 0.f));
    const size_t before = allocatedBytes();
    for (int i = 0; i < 1000000; ++i) e->setParameter(e, i % n, 0.25f + 0.001f * float(i % 100));
    const size_t after = allocatedBytes();
    EXPECT_LT(after, before + 64 * 1024) << "grew by " << (after - before) << " bytes";
    setAll(e, 0.4f);
    const auto want = params(e);
    block(e, std::vector<float>(kFrames, 0.f));
    EXPECT_EQ(params(e), want);
}

TEST_P(HostView, AValueThatIsNotANumberLeavesTheParameterAsItWas) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    const int p = GetParam().probe;
    e->setParameter(e, p, 0.3f);
    const std::string text = display(e, p);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        e->setParameter(e, p, bad);
        EXPECT_FLOAT_EQ(e->getParameter(e, p), 0.3f);
        EXPECT_EQ(display(e, p), text);
        block(e, std::vector<float>(kFrames, 0.1f));
        EXPECT_FLOAT_EQ(e->getParameter(e, p), 0.3f);
    }
}

// Decision: the placeholder ignores host writes and always reads its default, so no host write
// can make a state that a chunk does not keep.
TEST_P(HostView, PlaceholderKeepsItsDefaultAndLeavesTheChunkAsItWas) {
    const int dash = GetParam().placeholder;
    AEffect* a = open();
    ASSERT_NE(a, nullptr);
    const float def = a->getParameter(a, dash);
    EXPECT_EQ(def, 0.f);
    const auto before = ZT::TOOLS::getChunk(a, false);
    a->setParameter(a, dash, 0.9f);
    EXPECT_EQ(a->getParameter(a, dash), def);
    EXPECT_EQ(display(a, dash), "-");
    block(a, std::vector<float>(kFrames, 0.f));
    EXPECT_EQ(a->getParameter(a, dash), def);
    const auto after = ZT::TOOLS::getChunk(a, false);
    EXPECT_EQ(after, before);

    AEffect* b = open();
    ASSERT_NE(b, nullptr);
    b->setParameter(b, dash, 1.0f);
    ASSERT_TRUE(ZT::TOOLS::setChunk(b, after, false));
    EXPECT_EQ(params(b), params(a));
}

TEST_P(HostView, OutputIsFiniteAgainOneBlockAfterANonFiniteBurst) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    setAll(e, 0.3f);
    std::vector<float> tone(kFrames);
    for (int i = 0; i < kFrames; ++i) tone[size_t(i)] = 0.3f * float(std::sin(0.07 * i));
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        for (int b = 0; b < 4; ++b) ASSERT_TRUE(allFinite(block(e, tone)));
        auto burst = tone;
        for (int i = 100; i < 164; ++i) burst[size_t(i)] = bad;  // 64 samples
        block(e, burst);
        for (int b = 0; b < 8; ++b) EXPECT_TRUE(allFinite(block(e, tone))) << "block " << b << " after " << bad;
    }
}

TEST_P(HostView, AMissingInputChannelReadsAsSilence) {
    AEffect* e = open();
    AEffect* reference = open();  // the same instance fed real silence
    ASSERT_TRUE(e && reference);
    std::vector<float> tone(kFrames), zeros(kFrames, 0.f);
    for (int i = 0; i < kFrames; ++i) tone[size_t(i)] = 0.3f * float(std::sin(0.07 * i));
    // Main right channel missing: it is processed as silence.
    std::vector<float*> ins(size_t(e->numInputs), tone.data()), silent(size_t(e->numInputs), tone.data());
    ins[1] = nullptr;
    silent[1] = zeros.data();
    for (int b = 0; b < 4; ++b) {
        const auto out = block(e, ins.data(), kFrames);
        EXPECT_TRUE(allFinite(out));
        EXPECT_EQ(out, block(reference, silent.data(), kFrames)) << "block " << b;
    }
    // No input pointers at all: all inputs silent.
    std::vector<float*> none(size_t(e->numInputs), zeros.data());
    for (int b = 0; b < 4; ++b) EXPECT_EQ(block(e, nullptr, kFrames), block(reference, none.data(), kFrames)) << b;
}

// Two instances in different states load the same damaged chunk: it either changes neither or
// leaves both in the same state (every stored parameter set from the chunk, the same program),
// and the program either reads is one of its slots.
TEST_P(HostView, EverySingleByteMutationOfAChunkSetsAllOrNothing) {
    const auto program = [](AEffect* e) { return e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.f); };
    AEffect* source = open();
    ASSERT_NE(source, nullptr);
    setAll(source, 0.35f);
    const auto good = ZT::TOOLS::getChunk(source, false);
    ASSERT_GT(good.size(), 16u);
    AEffect* b = open();
    AEffect* c = open();
    ASSERT_TRUE(b && c);
    int accepted = 0, refused = 0;
    for (size_t offset = 8; offset < good.size(); ++offset) {
        setAll(b, 0.1f);
        setAll(c, 0.6f);
        const auto b0 = params(b), c0 = params(c);
        const VstIntPtr pb0 = program(b), pc0 = program(c);
        auto bad = good;
        bad[offset] = uint8_t(bad[offset] - 1);
        ZT::TOOLS::setChunk(b, bad, false);
        ZT::TOOLS::setChunk(c, bad, false);
        const auto b1 = params(b), c1 = params(c);
        const VstIntPtr pb1 = program(b), pc1 = program(c);
        const bool unchanged = b1 == b0 && c1 == c0 && pb1 == pb0 && pc1 == pc0;
        EXPECT_TRUE(unchanged || (b1 == c1 && pb1 == pc1)) << "offset " << offset;
        EXPECT_TRUE(pb1 >= 0 && pb1 < b->numPrograms) << "offset " << offset << ": program " << pb1;
        ++(unchanged ? refused : accepted);
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Bundles, HostView, ::testing::Values(kEQ, kBusComp),
                         [](const ::testing::TestParamInfo<Bundle>& info) { return std::string(info.param.name); });

// The damaged Mirel EQ bank chunk hosts met: one byte of the packed sound-container data turns the
// id of "LF Gain" ("L3") into that of "LF Freq" ("L2"), so the chunk names "LF Freq" twice and
// "LF Gain" never. It used to be accepted, setting the other parameters and leaving "LF Gain" as
// each instance had it. Now it changes nothing.
TEST(HostViewChunk, ALFGainIdTurnedIntoLFFreqIsRefusedAndChangesNothing) {
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(std::string(ZT_BUNDLE_DIR) + "/MirelEQ.vst", error)) << error;
    AEffect* a = host.createInstance();
    ASSERT_NE(a, nullptr);
    a->dispatcher(a, effMainsChanged, 0, 1, nullptr, 0.f);
    auto chunk = ZT::TOOLS::getChunk(a, false);
    size_t at = 0;
    for (size_t i = 0; i + 2 < chunk.size(); ++i)
        if (chunk[i] == 'L' && chunk[i + 1] == 0 && chunk[i + 2] == '3') at = i + 2;
    ASSERT_NE(at, 0u) << "no literal \"L3\" id in the chunk";
    EXPECT_EQ(chunk[at], 0x33);
    chunk[at] = 0x32;

    for (float lfGain : {0.1f, 0.9f}) {
        AEffect* b = host.createInstance();
        ASSERT_NE(b, nullptr);
        b->dispatcher(b, effMainsChanged, 0, 1, nullptr, 0.f);
        b->setParameter(b, 1, lfGain);
        b->setParameter(b, 2, 0.7f);  // LF Freq
        std::vector<float> before;
        for (int i = 0; i < b->numParams; ++i) before.push_back(b->getParameter(b, i));
        ZT::TOOLS::setChunk(b, chunk, false);
        for (int i = 0; i < b->numParams; ++i) EXPECT_EQ(b->getParameter(b, i), before[size_t(i)]) << i;
        host.closeInstance(b);
    }
}

}  // namespace

namespace {

constexpr VstInt32 vendorSelector(uint32_t high, uint32_t id) { return VstInt32(high << 16 | id); }

// A read passes no size in the plain protocol; a host that passes one bounds the call by it.
TEST(HostViewVendor, AReadOrInfoWithASizeTooSmallForItsRecordIsRefusedUntouched) {
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(std::string(ZT_BUNDLE_DIR) + "/MirelEQ.vst", error)) << error;
    AEffect* e = host.createInstance();
    ASSERT_NE(e, nullptr);
    auto vendor = [&](VstInt32 index, VstIntPtr value, void* ptr) {
        return e->dispatcher(e, effVendorSpecific, index, value, ptr, 0.f);
    };
    constexpr uint32_t kGet = 0x5A54, kInfo = 0x5A74;
    struct Case {
        uint32_t selector, id;
        size_t record;
    };
    // Product name (9), flag (1), view-mode mask (4), container chunk read (24), info answer (9).
    for (const Case& c : {Case{kGet, 14, 9}, Case{kGet, 18, 1}, Case{kGet, 12, 4}, Case{kGet, 9, 24},
                          Case{kInfo, 14, 9}}) {
        SCOPED_TRACE(c.id);
        std::vector<uint8_t> buffer(32, 0xEE);
        if (c.record > 1) {
            EXPECT_EQ(vendor(vendorSelector(c.selector, c.id), VstIntPtr(c.record - 1), buffer.data()), 0);
            EXPECT_EQ(buffer, std::vector<uint8_t>(32, 0xEE));
        }
        EXPECT_EQ(vendor(vendorSelector(c.selector, c.id), VstIntPtr(c.record), buffer.data()), 1);
        EXPECT_EQ(buffer[c.record], 0xEE);  // nothing past the record
        EXPECT_EQ(vendor(vendorSelector(c.selector, c.id), 0, buffer.data()), 1);  // no size: the plain form
    }
    uint8_t unknown[8] = {};
    EXPECT_EQ(vendor(vendorSelector(kGet, 77), 8, unknown), 0);
}

}  // namespace
