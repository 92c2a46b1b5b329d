/*
 * Tests single parameters: how a value set by an editor, the host or a load is converted, kept,
 * passed to the DSP and reported. The tests watch both ends, the core's values and call count on
 * one side and the gestures recorded by the test interface on the other. Which of them a change
 * reaches depends on the parameter's flags, on whether audio runs and on the calling thread.
 * Recorded gestures are cleared before the step under test, since earlier changes may have left
 * some.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CompTestSupport.h"
#include "DLVParameter_DLV.h"
#include "EventBuffer_AB.h"
#include "MemoryStream_GP.h"

#include <cstring>

using namespace ZT::EFK;
using namespace ZT::EFK::TEST;
using P = COMP::ParameterBase;

TEST(Parameter, DefaultsReachTheDspAtInitAndAutomationIndicesFollowTheFlags) {
    Instance in;
    ASSERT_TRUE(in.ok);
    EXPECT_FLOAT_EQ(in.core().gain, 1.0f);        // GAIN default 0.5 -> gain 1
    EXPECT_FLOAT_EQ(in.core().values[1], 0.25f);  // AUX
    EXPECT_EQ(in.core().values[2], 0.0f);         // NOSEND: never sent
    EXPECT_EQ(in.param("GAIN").getAutomationIndex(), 0);
    EXPECT_EQ(in.param("MODE").getAutomationIndex(), 1);
    EXPECT_EQ(in.param("AUX").getAutomationIndex(), 2);
    EXPECT_EQ(in.param("NOSEND").getAutomationIndex(), 3);
    // Indices count the automatable parameters in order; one that is not automatable gets -1 and
    // uses up no number.
    EXPECT_EQ(in.param("INTERNAL").getAutomationIndex(), -1);
}

TEST(Parameter, SettingTheCurrentValueDoesNothing) {
    Instance in;
    P& gain = in.param("GAIN");
    // The changed mark is cleared first, so that it can show whether setting the default 0.5 again
    // counts as a change.
    gain.setChanged(false);
    const int calls = in.core().setCalls;
    in.iface.gestures.clear();
    gain.setValue(0.5f);
    EXPECT_EQ(in.core().setCalls, calls);
    EXPECT_TRUE(in.iface.gestures.empty());
    EXPECT_FALSE(gain.isChanged());
}

TEST(Parameter, EditorChangeReachesTheDspAndIsReportedButHostChangeIsNotEchoed) {
    Instance in;
    P& gain = in.param("GAIN");
    in.iface.gestures.clear();
    gain.setValue(0.75f);
    EXPECT_FLOAT_EQ(in.core().gain, 1.5f);
    ASSERT_EQ(in.iface.gestures.size(), 1u);
    EXPECT_EQ(in.iface.gestures[0].kind, 'c');
    EXPECT_EQ(in.iface.gestures[0].index, 0u);
    EXPECT_FLOAT_EQ(in.iface.gestures[0].value, 0.75f);
    EXPECT_TRUE(gain.isChanged());

    // The instrument's host path: flag 8 around setNormedValue.
    in.iface.gestures.clear();
    gain.addFlags(P::eFlagNoAutomationEcho);
    gain.setNormedValue(0.2f);
    // The flag has to come off again, or later changes from the editor would not be reported to
    // the host either.
    gain.removeFlags(P::eFlagNoAutomationEcho);
    EXPECT_FLOAT_EQ(in.core().gain, 0.4f);
    EXPECT_TRUE(in.iface.gestures.empty());
    EXPECT_FLOAT_EQ(gain.getNormedValue(), 0.2f);
}

TEST(Parameter, NotSentFlagKeepsTheValueWithoutCallingTheDsp) {
    Instance in;
    P& p = in.param("NOSEND");
    const int calls = in.core().setCalls;
    p.setValue(0.6f);
    EXPECT_EQ(in.core().setCalls, calls);
    // The value is still held and readable although the DSP was not called.
    EXPECT_FLOAT_EQ(p.getNormedValue(), 0.6f);
}

TEST(Parameter, ConvertsBetweenValueTypes) {
    Instance in;
    P& mode = in.param("MODE");
    P& gain = in.param("GAIN");
    struct Case {
        float in;
        bool out;
    } boolCases[] = {{0.49f, false}, {0.51f, true}, {0.0f, false}, {1.0f, true}};
    for (const auto& c : boolCases) {
        mode.setValue(c.in);
        // Starts as the opposite of the expected result, so a getValue that wrote nothing would
        // fail.
        bool b = !c.out;
        mode.getValue(b);
        EXPECT_EQ(b, c.out) << c.in;
    }
    // A whole number other than 0 switches on, and the switch reads back as exactly 1.0, not 3.
    mode.setValue(3);
    bool b = false;
    mode.getValue(b);
    EXPECT_TRUE(b);
    float f = 0;
    mode.getValue(f);
    EXPECT_EQ(f, 1.0f);

    struct FCase {
        float v;
        bool asBool;
        int asInt;
    } floatCases[] = {{0.4999f, false, 0}, {0.5f, true, 0}, {1.0f, true, 1}, {-0.7f, false, 0}};
    // To bool, a float counts as true from 0.5 upwards, so -0.7 is false though not zero. To int
    // it is cut towards zero: 0.5 gives 0, and -0.7 gives 0 where rounding down would give -1.
    for (const auto& c : floatCases) {
        gain.setValue(c.v);
        bool gb = !c.asBool;
        int gi = 99;
        gain.getValue(gb);
        gain.getValue(gi);
        EXPECT_EQ(gb, c.asBool) << c.v;
        EXPECT_EQ(gi, c.asInt) << c.v;
    }
    // Out-of-range values are kept, but the host sees the clamped value the DSP was given.
    gain.setValue(1.7f);
    EXPECT_FLOAT_EQ(gain.getNormedValue(), 1.0f);
}

// Call i hands out bit i, from 1 up to 0x40000000. Once those 31 are gone the result is 0, which
// callers must take as having no bit of their own.
TEST(Parameter, SubscribeHandsOutThirtyOneBitsThenZero) {
    Instance in;
    P& p = in.param("GAIN");
    uint32_t all = 0;
    for (int i = 0; i < 31; ++i) {
        const uint32_t bit = p.subscribe();
        ASSERT_EQ(bit, 1u << i);
        all |= bit;
    }
    EXPECT_EQ(p.subscribe(), 0u);
    EXPECT_EQ(p.getSubscriberMask(), all);
}

TEST(Parameter, EveryChangeSetsAllPendingRefreshBitsAndPollersClearTheirOwn) {
    Instance in;
    P& p = in.param("GAIN");
    const uint32_t a = p.subscribe(), b = p.subscribe();
    // A failed exchange loads the current mask into cur and tries again, so bits set by another
    // thread in the meantime are kept and only the caller's own is cleared.
    auto clearBit = [&](uint32_t bit) {
        uint32_t cur = p.getPendingRefreshMask().load();
        while (!p.getPendingRefreshMask().compare_exchange_weak(cur, cur & ~bit)) {
        }
    };
    clearBit(a);
    clearBit(b);
    EXPECT_EQ(p.getPendingRefreshMask().load() & (a | b), 0u);
    p.setValue(0.5f);  // unchanged: no refresh
    EXPECT_EQ(p.getPendingRefreshMask().load() & (a | b), 0u);
    p.setValue(0.9f);
    // A change sets all 32 bits, handed out or not, so it need not know who has subscribed.
    EXPECT_EQ(p.getPendingRefreshMask().load(), 0xFFFFFFFFu);
    clearBit(a);
    EXPECT_EQ(p.getPendingRefreshMask().load() & (a | b), b);
}

TEST(Parameter, ModifiedMarkFollowsStoredPresetParameters) {
    struct Case {
        const char* id;
        bool modifies;
    } cases[] = {{"GAIN", true}, {"MODE", true}, {"AUX", false}, {"INTERNAL", false}};
    for (const auto& c : cases) {
        Instance in;
        in.comp.setModified(false);
        // For the switch, 0.9 converts to true, so this one value is a change for each of the four
        // parameters.
        in.param(c.id).setValue(0.9f);
        EXPECT_EQ(in.comp.isModified(), c.modifies) << c.id;
    }
}

TEST(Parameter, UpdateParameterValuePullsTheDspSideValue) {
    Instance in;
    auto& gain = static_cast<COMP::Parameter<float>&>(in.param("GAIN"));
    // Goes straight to the DSP-side value, past the parameter, which still holds its default 0.5
    // until it is told to update.
    in.au().m_gain.onValueChanged(nullptr, 0.3f, false);
    gain.setChanged(false);
    gain.setLoading(true);
    in.iface.gestures.clear();
    // The pull happens with the loading mark set. It must count as a change of the parameter, yet
    // send no gesture to the host.
    gain.updateParameterValue();
    gain.setLoading(false);
    EXPECT_FLOAT_EQ(gain.get(), 0.3f);
    EXPECT_TRUE(gain.isChanged());
    EXPECT_TRUE(in.iface.gestures.empty());
}

TEST(Parameter, StoresInStreamsAndMapsByTheirFlags) {
    Instance in;
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(64), size_t(64));
    in.param("GAIN").save(s, eChunkHost);
    in.param("MODE").save(s, eChunkHost);
    in.param("INTERNAL").save(s, eChunkHost);  // not stored: nothing
    // The float 0.5, low byte first, then one byte for the switch. A parameter writes its bare
    // value; the ids in a chunk are not its business.
    const uint8_t want[] = {0, 0, 0, 0x3F, 0};
    ASSERT_EQ(s.getDataLength(), int64_t(sizeof want));
    EXPECT_EQ(std::memcmp(s.getData(), want, sizeof want), 0);

    dlvf::DLVParameter rec;
    EXPECT_TRUE(in.param("GAIN").save(rec, eChunkHost));
    msgpackStorage::Value v;
    ASSERT_TRUE(rec.getKey("value", v));
    // 0.5 has the same exact value as float and as double, so the comparison needs no tolerance.
    EXPECT_EQ(v, msgpackStorage::Value(0.5));
    dlvf::DLVParameter none;
    EXPECT_FALSE(in.param("INTERNAL").save(none, eChunkHost));
}

TEST(Parameter, MapRecordOfTheWrongTypeFailsToLoad) {
    Instance in;
    dlvf::DLVParameter rec;
    rec.setKey("value", msgpackStorage::Value(true));
    EXPECT_FALSE(in.param("GAIN").load(rec, eChunkHost));
    rec.setKey("value", msgpackStorage::Value(0.75));
    EXPECT_FALSE(in.param("MODE").load(rec, eChunkHost));
    // The record MODE has just refused is fine for GAIN: the stored type must fit the parameter,
    // and a number is not turned into a switch.
    EXPECT_TRUE(in.param("GAIN").load(rec, eChunkHost));
    EXPECT_FLOAT_EQ(in.core().gain, 1.5f);
}

TEST(Parameter, PresetFileLoadSkipsParametersOutsideThePresetButHostChunkApplies) {
    for (ChunkType type : {eChunkPresetFile, eChunkHost}) {
        Instance in;
        ZT::GP::MemoryStream s;
        s.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(16), size_t(16));
        s.writeF32(0.9f);
        // Stands for the value of a following parameter; the load must stop before it, at position
        // 4.
        s.writeF32(0.125f);
        // Writing leaves the position at the end, so the stream is rewound before the load.
        s.m_storage.seek64(0, ZT::GP::IStorage::eSeekStart);
        ASSERT_TRUE(in.param("AUX").load(s, type));
        EXPECT_EQ(s.m_storage.getPos64(), 4);  // read in any case: the stream stays aligned
        float aux = 0;
        in.param("AUX").getValue(aux);
        EXPECT_FLOAT_EQ(aux, type == eChunkPresetFile ? 0.25f : 0.9f);
    }
}

// Off the audio thread, a change made while audio runs is the parameter's value at once (the host
// reads it back) and reaches the DSP from the audio thread at the top of the next block, once
// however many changes came; while audio is stopped it applies at once.
TEST(Parameter, ChangeOffTheAudioThreadWhileAudioRunsReachesTheDspFromTheAudioThread) {
    Instance in;
    P& gain = in.param("GAIN");
    gain.setValue(0.3f);  // audio stopped: direct
    EXPECT_FLOAT_EQ(in.core().gain, 0.6f);

    in.iface.running = true;
    in.iface.gestures.clear();
    gain.setValue(0.5f);
    gain.setHostNormedValue(0.8f);                   // from the host: no echo
    // NaN must not replace the waiting 0.8, which the checks below still find.
    gain.setHostNormedValue(std::nanf(""));          // ignored
    EXPECT_FLOAT_EQ(in.core().gain, 0.6f);           // the core is not touched here
    EXPECT_FLOAT_EQ(gain.getNormedValue(), 0.8f);    // but the host reads the new value
    ASSERT_EQ(in.iface.gestures.size(), 1u);         // the editor-side change is echoed once
    EXPECT_FLOAT_EQ(in.iface.gestures[0].value, 0.5f);

    {
        // Makes this thread count as the audio thread until the end of the block, the state in
        // which waiting values may be handed over.
        AudioThreadScope audio;
        // The slot's own float is ignored: the slot says which parameter is waiting, and the
        // parameter sends its value itself.
        const uint32_t applied = in.iface.getParameterSlots().drain([&](uint32_t index, float) {
            in.au().getAutomationParameter(index)->sendPendingValueToDSP();
        });
        // The changes to 0.5 and 0.8 share one slot, so one hand-over is counted and the last
        // value wins: 0.8 gives a gain of 1.6.
        EXPECT_EQ(applied, 1u);
        EXPECT_FLOAT_EQ(in.core().gain, 1.6f);
        // A change made on the audio thread itself goes straight in.
        gain.setValue(0.1f);
        EXPECT_FLOAT_EQ(in.core().gain, 0.2f);
    }
    EXPECT_FALSE(in.iface.getParameterSlots().hasPending());
    // The two are the plain setValue calls with 0.5 and 0.1; neither the host's changes nor the
    // hand-over to the DSP adds one.
    EXPECT_EQ(in.iface.gestures.size(), 2u);
}

TEST(ParameterConverters, WriteOnOffAndDash) {
    std::string s;
    // The switch text changes at 0.5, the same limit as the float to bool conversion, while the
    // dash is written whatever the value.
    COMP::CONV::on_off(0.49f, s, nullptr);
    EXPECT_EQ(s, "Off");
    COMP::CONV::on_off(0.5f, s, nullptr);
    EXPECT_EQ(s, "On");
    COMP::CONV::dash(0.3f, s, nullptr);
    EXPECT_EQ(s, "-");
}
