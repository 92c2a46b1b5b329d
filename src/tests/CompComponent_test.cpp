#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "CompTestSupport.h"
#include "MemoryStream_GP.h"
#include "PresetManager_EFK.h"

using namespace ZT::EFK;
using namespace ZT::EFK::TEST;

namespace {

std::vector<uint8_t> presetChunk(Instance& in, ChunkType type = eChunkHost) {
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(256), size_t(256));
    EXPECT_TRUE(in.comp.savePresetChunk(s, type));
    return {s.getData(), s.getData() + s.getDataLength()};
}

bool loadPresetChunk(Instance& in, std::vector<uint8_t> bytes, ChunkType type = eChunkHost) {
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eRead, bytes.data(), bytes.size());
    return in.comp.loadPresetChunk(s, bytes.size(), type);
}

}  // namespace

TEST(Component, InitFailsWithoutAnAudioSide) {
    RecordingInterface iface;
    GainComponent comp;
    comp.failAudio = true;
    COMP::Manager mgr(iface, comp);
    EXPECT_FALSE(comp.init(mgr));
    EXPECT_FALSE(comp.isInitialised());
    EXPECT_TRUE(mgr.getPresetManager() != nullptr);
}

namespace {
// An audio side whose shut-down fails.
class ThrowingAU : public GainAU {
public:
    using GainAU::GainAU;
    void deInit() override {
        GainAU::deInit();
        throw std::runtime_error("shut-down failed");
    }
};
class ThrowingComponent : public GainComponent {
public:
    COMP::IComponentAudio* createAudio(COMP::AutomationHelper& helper) override {
        return new ThrowingAU(*this, helper);
    }
};
}  // namespace

TEST(Component, DestructionOutlivesAnAudioSideWhoseShutDownThrows) {
    bool destroyed = false;
    {
        RecordingInterface iface;
        ThrowingComponent comp;
        COMP::Manager mgr(iface, comp);
        ASSERT_TRUE(comp.init(mgr));
        destroyed = true;
    }  // the host's close: the process goes on
    EXPECT_TRUE(destroyed);
}

TEST(Component, PresetChunkStartsWithVersionReservedAndSuspendedState) {
    Instance in;
    const auto c = presetChunk(in);
    ASSERT_GE(c.size(), 9u);
    const std::vector<uint8_t> head(c.begin(), c.begin() + 9);
    EXPECT_EQ(head, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(Component, PresetChunkRestoresTheSuspendedState) {
    Instance running, suspended;
    running.comp.resume(false);
    const auto runningChunk = presetChunk(running);
    const auto suspendedChunk = presetChunk(suspended);
    ASSERT_TRUE(loadPresetChunk(suspended, runningChunk));
    EXPECT_FALSE(suspended.comp.isSuspended());
    ASSERT_TRUE(loadPresetChunk(running, suspendedChunk));
    EXPECT_TRUE(running.comp.isSuspended());
}

// The run state is the host's: a chunk loaded while the audio runs does not stop it, and a host
// that starts or stops the instance after a load changes nothing it saves. The flag saved is the
// one the last chunk loaded carried; an instance that loaded none saves its own run state.
TEST(Component, APresetChunkSavesTheSuspendedFlagItWasLoadedWith) {
    Instance stopped, playing;
    const std::vector<uint8_t> suspendedChunk = presetChunk(stopped);
    ASSERT_EQ(suspendedChunk[8], 1);
    playing.comp.resume(false);
    playing.iface.running = true;
    std::vector<uint8_t> runningChunk = presetChunk(playing);
    ASSERT_EQ(runningChunk[8], 0);
    runningChunk.resize(9);
    EXPECT_EQ(runningChunk, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(loadPresetChunk(playing, suspendedChunk));
    EXPECT_FALSE(playing.comp.isSuspended());
    EXPECT_EQ(presetChunk(playing), suspendedChunk);
    playing.iface.running = false;
    playing.comp.suspend(false);
    playing.comp.resume(false);
    EXPECT_EQ(presetChunk(playing), suspendedChunk);

    // Loaded while stopped, as hosts reopen a session, then started.
    Instance reopened;
    ASSERT_TRUE(loadPresetChunk(reopened, suspendedChunk));
    EXPECT_TRUE(reopened.comp.isSuspended());
    reopened.comp.resume(false);
    reopened.iface.running = true;
    EXPECT_EQ(presetChunk(reopened), suspendedChunk);
}

// A value loaded within the comparison's threshold of the one held (a -0 beside a 0, a value
// below 1e-20) tells the DSP nothing, but is the value held and saved, bit for bit: what an
// instance saves after a load does not depend on what it held before.
TEST(Component, AValueLoadedBesideTheOneHeldIsSavedBitForBit) {
    Instance source;
    source.param("GAIN").setValue(0.0f);
    const std::vector<uint8_t> chunk = presetChunk(source);
    // u32 1, u32 0, suspended, s32 count, then "GAIN" (u32 4 and its units) and its f32.
    const std::vector<uint8_t> gain{4, 0, 0, 0, 'G', 0, 'A', 0, 'I', 0, 'N', 0};
    ASSERT_TRUE(std::equal(gain.begin(), gain.end(), chunk.begin() + 13));
    const size_t value = 13 + gain.size();
    for (const uint32_t bits : {0x80000000u, 0x00000001u, 0x1E000000u, 0x0A000000u}) {
        SCOPED_TRACE(bits);
        std::vector<uint8_t> changed = chunk;
        std::memcpy(&changed[value], &bits, 4);
        Instance in;
        in.param("GAIN").setValue(0.0f);
        const int calls = in.core().setCalls;
        ASSERT_TRUE(loadPresetChunk(in, changed));
        EXPECT_EQ(presetChunk(in), changed);
        EXPECT_EQ(in.core().setCalls, calls) << "nothing the DSP hears";
    }
}

TEST(Component, PresetChunkOfAnotherVersionIsRefusedBeforeAnyChange) {
    Instance a, b;
    a.param("GAIN").setValue(0.9f);
    auto c = presetChunk(a);
    c[0] = 2;
    EXPECT_FALSE(loadPresetChunk(b, c));
    EXPECT_FLOAT_EQ(b.core().gain, 1.0f);
}

TEST(Component, OnlyPresetFileLoadsClearTheModifiedMark) {
    Instance src;
    const auto chunk = presetChunk(src);
    msgpackStorage::Value state;
    ASSERT_TRUE(src.comp.save(state, eChunkHost));
    for (ChunkType type : {eChunkHost, eChunkPresetFile, eChunkPresetCache}) {
        Instance in;
        in.comp.setModified(true);
        ASSERT_TRUE(loadPresetChunk(in, chunk, type));
        EXPECT_EQ(in.comp.isModified(), type != eChunkPresetFile) << type;
        in.comp.setModified(true);
        ASSERT_TRUE(in.comp.load(state, type));
        EXPECT_EQ(in.comp.isModified(), type != eChunkPresetFile) << type;
    }
}

TEST(Component, StateMapRoundTripsAndNonMapsAreRefused) {
    Instance a, b;
    a.param("GAIN").setValue(0.65f);
    msgpackStorage::Value state = 3;
    ASSERT_TRUE(a.comp.save(state, eChunkHost));
    ASSERT_EQ(state.index(), size_t(msgpackStorage::Value::eMap));
    ASSERT_TRUE(b.comp.load(state, eChunkHost));
    EXPECT_FLOAT_EQ(b.core().gain, 1.3f);
    EXPECT_FALSE(b.comp.load(msgpackStorage::Value(1.0), eChunkHost));
}

TEST(Component, HostChunkRoundTripsThroughThePresetManager) {
    Instance a, b;
    a.param("GAIN").setValue(0.3f);
    a.comp.resume(false);
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(0x40000), size_t(0x40000));
    ASSERT_TRUE(a.mgr.getPresetManager()->save(s));
    std::vector<uint8_t> bytes(s.getData(), s.getData() + s.getDataLength());
    ZT::GP::MemoryStream r;
    r.m_storage.init(ZT::GP::IStorage::eRead, bytes.data(), bytes.size());
    ASSERT_TRUE(b.mgr.getPresetManager()->load(r));
    EXPECT_FLOAT_EQ(b.core().gain, 0.6f);
    EXPECT_FALSE(b.comp.isSuspended());
    EXPECT_FALSE(b.mgr.getPresetManager()->save());  // no preset file after a host chunk
}
