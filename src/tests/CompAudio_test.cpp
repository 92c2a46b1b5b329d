/*
 * Tests the audio side of a component: its parameter lookup, its saved state as bytes and as a
 * map, and its bypass and suspend fades. The helpers build chunks by hand, so the byte layout is
 * checked against an independent description and damaged chunks can be made at will. Driver feeds
 * audio in chosen block sizes and keeps the control ticks 128 frames apart, which the fade tests
 * rely on for exact frame positions. In these tests the core's gain is twice the GAIN parameter,
 * so a parameter value of 1 gives an output of twice the input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CompTestSupport.h"
#include "DLVParameter_DLV.h"
#include "MemoryStream_GP.h"

using namespace ZT::EFK;
using namespace ZT::EFK::TEST;
using P = COMP::ParameterBase;

namespace {

// The written bytes are copied out before the stream goes out of scope, so the result can be
// compared or edited freely.
std::vector<uint8_t> saveChunk(Instance& in, ChunkType type = eChunkHost) {
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(256), size_t(256));
    in.au().save(s, type);
    return {s.getData(), s.getData() + s.getDataLength()};
}

// The chunk is taken by value: the stream reads from this function's own copy, which lives until
// the load has returned.
bool loadChunk(Instance& in, std::vector<uint8_t> bytes, ChunkType type = eChunkHost) {
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eRead, bytes.data(), bytes.size());
    return in.au().load(s, type);
}

// Writes the character count as 32 bits, low byte first, then two bytes per character with the
// high one 0. "AUX" becomes 3 0 0 0 A 0 U 0 X 0. Only ASCII text comes out right.
void appendWString(std::vector<uint8_t>& b, const std::string& ascii) {
    const uint32_t n = uint32_t(ascii.size());
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(n >> (8 * i)));
    for (char c : ascii) b.push_back(uint8_t(c)), b.push_back(0);
}

// Copies the float's bits and writes them low byte first, so 0.5 (0x3F000000) becomes 00 00 00 3F
// on a host of either byte order.
void appendF32(std::vector<uint8_t>& b, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(u >> (8 * i)));
}

// The count is made unsigned before shifting, so negative counts can be written too: -3 becomes FD
// FF FF FF.
std::vector<uint8_t> chunkHeader(int32_t count) {
    std::vector<uint8_t> b;
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(count) >> (8 * i)));
    return b;
}

float value(Instance& in, const char* id) {
    float f = 0;
    in.param(id).getValue(f);
    return f;
}

// Runs frames through doBuffer in sub-blocks of the given sizes, ticking the control rate
// every 128 frames as the instrument does.
struct Driver {
    // The context is tied to this object's own l and r arrays, so a Driver must stay where it was
    // built; a copy's context would still refer to the first one's arrays.
    explicit Driver(Instance& in) : in(in), ctx(2, true) {
        ctx.setChannel(0, l);
        ctx.setChannel(1, r);
    }
    void run(const std::vector<float>& src, std::vector<float>& out, int step) {
        size_t p = 0;
        while (p < src.size()) {
            // A block ends at the step size, the end of the source or the next tick, whichever
            // comes first. With step 37 the lengths are 37, 37, 37, 17, then a tick. The last
            // limit also keeps len within the 128-frame arrays.
            const int len = int(std::min<size_t>({size_t(step), src.size() - p, size_t(128 - sinceTick)}));
            for (int i = 0; i < len; ++i) l[i] = r[i] = src[p + i];
            // The arrays are both input and output, so they are refilled before each call. Both
            // channels get the same signal and only the left one is collected.
            in.au().doBuffer(len, ctx);
            for (int i = 0; i < len; ++i) out.push_back(l[i]);
            // sinceTick outlives the call, so a later run with another step size carries on at the
            // same tick spacing.
            sinceTick += len;
            if (sinceTick == 128) in.au().onControlRate(), sinceTick = 0;
            p += size_t(len);
        }
    }
    Instance& in;
    AUDIO::AudioContext ctx;
    alignas(32) float l[128] = {};
    alignas(32) float r[128] = {};
    int sinceTick = 0;
};

std::vector<float> sine(size_t n, float amp = 0.5f, float hz = 1000.f) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = amp * std::sin(2.f * float(M_PI) * hz * float(i) / 44100.f);
    return v;
}

// Gives the largest jump between neighbouring samples, the measure used for clicks. It starts at
// index 1 at the earliest, since each sample is compared with the one before it.
float maxStep(const std::vector<float>& v, size_t from, size_t to) {
    float m = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i) m = std::max(m, std::fabs(v[i] - v[i - 1]));
    return m;
}

}  // namespace

TEST(ComponentAudio, FillsHostInfosFromTheParameters) {
    Instance in;
    ZT::AB::ParameterInfo info;
    in.au().getABParameterInfo(1, info);
    EXPECT_EQ(info.m_sName, "Mode");
    EXPECT_EQ(info.m_iKind, uint32_t(ZT::AB::ParameterInfo::eSwitch));
    EXPECT_EQ(info.m_iStepCount, 2u);
    EXPECT_EQ(info.m_iSwitchMarker, 1u);
    in.au().getABParameterInfo(0, info);
    EXPECT_EQ(info.m_iKind, uint32_t(ZT::AB::ParameterInfo::eContinuous));
    EXPECT_EQ(info.m_iStepCount, 0u);
    EXPECT_FLOAT_EQ(info.m_fDefault, 0.5f);
    EXPECT_TRUE(info.m_bAutomatable && info.m_bFlag3);
    ZT::AB::ParameterInfo cut;
    // A length hint of 3 cuts the name to three characters and is itself left as it was.
    cut.m_iNameLengthHint = 3;
    in.au().getABParameterInfo(3, cut);
    EXPECT_EQ(cut.m_sName, "NoS");
    EXPECT_EQ(cut.m_iNameLengthHint, 3);
    // Index 3 is the last automatable parameter. For index 4 the info must stay as the caller
    // filled it, and the lookup gives null.
    ZT::AB::ParameterInfo untouched;
    untouched.m_sName = "x";
    in.au().getABParameterInfo(4, untouched);
    EXPECT_EQ(untouched.m_sName, "x");
    EXPECT_EQ(in.au().getAutomationParameter(4), nullptr);
    EXPECT_EQ(in.au().getAutomationParameter(2), &in.param("AUX"));
}

TEST(ComponentAudio, FindsParametersByIdIgnoringCase) {
    Instance in;
    EXPECT_EQ(in.au().findParameterByID("nosend"), in.au().findParameterByID("NOSEND"));
    // Two failed lookups would also compare equal above, so this shows that the id is really
    // found. The shortened id below must not match as a prefix.
    EXPECT_NE(in.au().findParameterByID("NoSend"), nullptr);
    EXPECT_EQ(in.au().findParameterByID("NOSEN"), nullptr);
}

TEST(ComponentAudio, WritesTheChunkByteForByte) {
    Instance in;
    // The count covers all five parameters, including INTERNAL, which has an id but no value after
    // it. Floats take 4 bytes and the switch takes 1, for 87 bytes in total.
    std::vector<uint8_t> want = chunkHeader(5);
    appendWString(want, "GAIN"), appendF32(want, 0.5f);
    appendWString(want, "MODE"), want.push_back(0);
    appendWString(want, "AUX"), appendF32(want, 0.25f);
    appendWString(want, "NOSEND"), appendF32(want, 0.0f);
    appendWString(want, "INTERNAL");
    EXPECT_EQ(saveChunk(in), want);
}

TEST(ComponentAudio, ChunkRoundTripsBetweenInstances) {
    Instance a, b;
    a.param("GAIN").setValue(0.8f);
    a.param("MODE").setValue(true);
    a.param("AUX").setValue(0.6f);
    ASSERT_TRUE(loadChunk(b, saveChunk(a)));
    EXPECT_FLOAT_EQ(b.core().gain, 1.6f);
    EXPECT_TRUE(b.core().mode);
    EXPECT_FLOAT_EQ(value(b, "AUX"), 0.6f);
    // Comparing whole chunks also covers the parameters not checked one by one above.
    EXPECT_EQ(saveChunk(b), saveChunk(a));
}

TEST(ComponentAudio, RefusedChunksChangeNothing) {
    // A valid GAIN record comes before the bad one, so a loader that applied values while still
    // reading would leave 0.9 behind and be caught.
    std::vector<uint8_t> unknown = chunkHeader(2);
    appendWString(unknown, "GAIN"), appendF32(unknown, 0.9f);
    appendWString(unknown, "BOGUS"), appendF32(unknown, 0.1f);
    std::vector<uint8_t> truncated = chunkHeader(2);
    appendWString(truncated, "GAIN"), appendF32(truncated, 0.9f);
    // AUX has one byte of its four-byte value.
    appendWString(truncated, "AUX"), truncated.push_back(0);
    // The count promises 2147483647 records and one follows, so the loader must not rely on the
    // count for how much data there is.
    std::vector<uint8_t> overCount = chunkHeader(0x7FFFFFFF);
    appendWString(overCount, "GAIN"), appendF32(overCount, 0.9f);
    std::vector<uint8_t> notANumber = chunkHeader(1);
    appendWString(notANumber, "GAIN"), appendF32(notANumber, std::nanf(""));
    // A damaged id naming another parameter: that one twice, its own never.
    std::vector<uint8_t> twice = chunkHeader(2);
    appendWString(twice, "AUX"), appendF32(twice, 0.9f);
    appendWString(twice, "aux"), appendF32(twice, 0.1f);
    std::vector<std::vector<uint8_t>> cases = {chunkHeader(0), chunkHeader(-3), unknown, truncated, overCount,
                                               notANumber, {1, 0}, twice};
    for (size_t i = 0; i < cases.size(); ++i) {
        Instance in;
        in.iface.infoChanges.clear();
        const auto before = saveChunk(in);
        // The call count shows that the DSP was not even given a value that was later put back.
        const int calls = in.core().setCalls;
        EXPECT_FALSE(loadChunk(in, cases[i])) << i;
        EXPECT_EQ(saveChunk(in), before) << i;
        EXPECT_EQ(in.core().setCalls, calls) << i;
    }
}

// A stored parameter the chunk does not name takes its default, so one chunk gives every instance
// the same state whatever it held before.
TEST(ComponentAudio, ChunkListingTheBypassIdAndOnlySomeParametersLoadsWithDefaultsForTheRest) {
    Instance in;
    in.param("GAIN").setValue(0.9f);
    std::vector<uint8_t> c = chunkHeader(3);
    // The bypass id is included in the count but has no value; the next id follows at once.
    // Reading a value here would put the rest out of step.
    appendWString(c, "V3BP");
    appendWString(c, "aux"), appendF32(c, 0.75f);
    appendWString(c, "INTERNAL");
    ASSERT_TRUE(loadChunk(in, c));
    EXPECT_FLOAT_EQ(value(in, "AUX"), 0.75f);
    EXPECT_FLOAT_EQ(value(in, "GAIN"), 0.5f);
}

TEST(ComponentAudio, InfoChangeAskedForDuringALoadIsSentAfterIt) {
    // Parameters that re-register during a load (as a product may on a mode switch).
    struct Reregistering : GainAU {
        using GainAU::GainAU;
        void onParameterChanged(const COMP::ParameterBase*) override { refreshAutomationParameters(); }
    };
    struct Comp : GainComponent {
        COMP::IComponentAudio* createAudio(COMP::AutomationHelper& h) override { return new Reregistering(*this, h); }
    };
    RecordingInterface iface;
    Comp comp;
    COMP::Manager mgr(iface, comp);
    ASSERT_TRUE(comp.init(mgr));
    // Drops whatever was recorded during init, so that the final check counts the load alone.
    iface.infoChanges.clear();
    std::vector<uint8_t> c = chunkHeader(2);
    // Both values differ from the defaults 0.5 and 0.25, so there are two changes during the load,
    // yet a single -1 is expected after it.
    appendWString(c, "GAIN"), appendF32(c, 0.9f);
    appendWString(c, "AUX"), appendF32(c, 0.7f);
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eRead, c.data(), c.size());
    ASSERT_TRUE(comp.getAudio()->load(s, eChunkHost));
    EXPECT_EQ(iface.infoChanges, std::vector<long>{-1});
}

TEST(ComponentAudio, MapRoundTripsAndRefusedMapsChangeNothing) {
    Instance a, b;
    a.param("GAIN").setValue(0.7f);
    a.param("MODE").setValue(true);
    msgpackStorage::Map map;
    a.au().save(map, eChunkHost);
    ASSERT_TRUE(b.au().load(map, eChunkHost));
    EXPECT_FLOAT_EQ(b.core().gain, 1.4f);
    EXPECT_TRUE(b.core().mode);
    // Only stored parameters are written.
    const auto& params = std::get<msgpackStorage::Map>(map.at(msgpackStorage::Value("parameters")));
    // GAIN, MODE, AUX and NOSEND. INTERNAL is left out here altogether, whereas the byte chunk
    // still lists its id.
    EXPECT_EQ(params.size(), 4u);

    // Works on a copy of the good map, so each case differs from it in one entry. The map holds
    // GAIN 0.7 and MODE true, unlike a fresh instance, so a half-applied load would show.
    auto withEntry = [&](const char* id, msgpackStorage::Value v) {
        msgpackStorage::Map m = map;
        auto& ps = std::get<msgpackStorage::Map>(m.at(msgpackStorage::Value("parameters")));
        msgpackStorage::Map rec;
        rec[msgpackStorage::Value("value")] = v;
        ps[msgpackStorage::Value(id)] = rec;
        return m;
    };
    const std::vector<msgpackStorage::Map> bad = {
        withEntry("BOGUS", 0.5),        // unknown id
        withEntry("GAIN", true),        // wrong type
        withEntry("MODE", 1.0),         // wrong type
        withEntry("gain", 0.25),        // "GAIN" a second time
        msgpackStorage::Map{},          // no "parameters"
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        Instance in;
        msgpackStorage::Map before;
        in.au().save(before, eChunkHost);
        EXPECT_FALSE(in.au().load(bad[i], eChunkHost)) << i;
        msgpackStorage::Map after;
        in.au().save(after, eChunkHost);
        EXPECT_EQ(after, before) << i;
    }
}

TEST(ComponentAudio, BypassAndSuspendPassTheInputUnchanged) {
    Instance in;
    in.param("GAIN").setValue(1.0f);  // gain 2
    Driver d(in);
    const auto src = sine(256);
    std::vector<float> out;
    // A new instance starts suspended, so even with a gain of 2 the samples must come back exactly
    // equal.
    d.run(src, out, 128);  // suspended
    EXPECT_EQ(out, src);
    in.comp.resume(false);
    out.clear();
    d.run(src, out, 128);
    EXPECT_FLOAT_EQ(out[10], 2 * src[10]);
    in.au().getBypassAdaptor().onValueChanged(nullptr, true, true);
    out.clear();
    d.run(src, out, 128);
    EXPECT_EQ(out, src);
}

// The same call is made before and after resume; just the second may reach the core.
TEST(ComponentAudio, ControlRateTicksTheCoreOnlyWhileRunning) {
    Instance in;
    in.au().onControlRate();
    EXPECT_EQ(in.core().ticks, 0);
    in.comp.resume(false);
    in.au().onControlRate();
    EXPECT_EQ(in.core().ticks, 1);
}

TEST(ComponentAudio, SoftSuspendAndResumeCrossFadeWithoutClicks) {
    Instance in;
    in.param("GAIN").setValue(1.0f);  // wet = 2 x dry
    in.comp.resume(false);
    Driver d(in);
    const auto src = sine(4096);
    std::vector<float> out;
    // 512 frames are four whole control blocks, so the fade below starts right on a tick and its
    // length can be checked to the frame.
    d.run(std::vector<float>(src.begin(), src.begin() + 512), out, 128);
    ASSERT_EQ(out.size(), 512u);
    const int resetsBefore = in.core().resets;

    in.comp.suspend(true);
    EXPECT_FALSE(in.comp.isSuspended());  // fading out
    std::vector<float> fade;
    // The step of 37 does not divide 128, so the fade crosses blocks of unequal length; 7 x 128 is
    // 896 frames.
    d.run(std::vector<float>(src.begin() + 512, src.begin() + 512 + 896), fade, 37);
    // 7 control blocks at 44.1 kHz: the fade ends exactly there and the DSP stops.
    EXPECT_TRUE(in.comp.isSuspended());
    EXPECT_EQ(in.dsp().getRunState(), ZT::DSP::EffectBase::eSuspended);
    for (size_t i = 0; i < 8; ++i) {
        // With wet twice dry, the output is dry x (1 + g), where g falls from 1 by 1/896 per
        // frame. The first frame is thus still fully wet, at factor 2.
        EXPECT_NEAR(fade[i], src[512 + i] * (2.f - float(i) / 896.f), 1e-5f) << i;
        // The last frame, 895, has the factor 1 + 1/896, so the next one can be plain dry without
        // a jump.
        EXPECT_NEAR(fade[895 - i], src[512 + 895 - i] * (1.f + float(i + 1) / 896.f), 1e-5f) << i;
    }
    // The pieces are appended in source order, so out[i] always belongs to src[i] and the step
    // check at the end also spans the joins.
    out.insert(out.end(), fade.begin(), fade.end());
    std::vector<float> dry;
    d.run(std::vector<float>(src.begin() + 1408, src.begin() + 1408 + 256), dry, 128);
    EXPECT_TRUE(std::equal(dry.begin(), dry.end(), src.begin() + 1408));
    out.insert(out.end(), dry.begin(), dry.end());

    in.comp.resume(true);
    // Resuming from a full stop resets the core once, so no old signal state is heard in the
    // fade-in.
    EXPECT_EQ(in.core().resets, resetsBefore + 1);
    d.run(std::vector<float>(src.begin() + 1664, src.begin() + 1664 + 1024), out, 53);
    EXPECT_EQ(in.dsp().m_bRamping, 0);
    EXPECT_FLOAT_EQ(in.dsp().m_fRampGain[0], 1.0f);
    // Starts 4 frames after the 896-frame fade-in has ended; from there the output must be fully
    // wet.
    for (size_t i = 1664 + 900; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], 2 * src[i]) << i;

    // No step larger than the wet signal's own anywhere, ramp ends included.
    const float wetStep = 2 * maxStep(src, 0, out.size());
    EXPECT_LE(maxStep(out, 0, out.size()), wetStep * 1.001f);
}

TEST(ComponentAudio, OddSubBlocksAdvanceTheRampByExactlyTheirFrames) {
    Instance in;
    in.comp.resume(false);
    in.comp.suspend(true);
    const float g0 = in.dsp().m_fRampGain[0];
    // The ramp holds the gains of four successive frames, and its increment covers four frames, so
    // a quarter of it is the change per frame.
    const float b = in.dsp().m_fRampInc[0] / 4;
    Driver d(in);
    std::vector<float> out;
    d.run(sine(5), out, 5);
    // After 5 frames, entry k must stand at frame 5 + k. Advancing in whole groups of four would
    // put it at 8 + k.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(in.dsp().m_fRampGain[k], g0 + (5 + k) * b, 1e-6f) << k;

    // Splitting a fade differently gives the same output.
    Instance x, y;
    for (Instance* i : {&x, &y}) i->param("GAIN").setValue(1.0f), i->comp.resume(false), i->comp.resume(false);
    x.comp.suspend(true), y.comp.suspend(true);
    Driver dx(x), dy(y);
    // 1000 frames cover the whole 896-frame fade and 104 frames after it, so the stop is compared
    // as well.
    const auto src = sine(1000);
    std::vector<float> ox, oy;
    dx.run(src, ox, 128);
    // Blocks of 7 leave a remainder of 2 before each tick (18 x 7 = 126). The gains are summed in
    // different portions, hence the small tolerance.
    dy.run(src, oy, 7);
    ASSERT_EQ(ox.size(), oy.size());
    for (size_t i = 0; i < ox.size(); ++i) EXPECT_NEAR(ox[i], oy[i], 1e-5f) << i;
}
