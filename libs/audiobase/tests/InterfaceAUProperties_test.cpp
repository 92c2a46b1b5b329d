// The unit's properties, parameters, presets and state, through the SDK's entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "AUTestUnit.h"
#include "CFArray_LINUX.h"
#include "CFData_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFNumber_LINUX.h"
#include "DebugTrace_GP.h"
#include "MemoryStream_GP.h"

using namespace ZT::AB;
using namespace ZT::AB::TEST;
using namespace ZT::MACOS;

namespace {

constexpr uint32_t kParams = 3;
// Passed to the unit as its number of program slots; the instrument may list fewer through
// m_iListed.
constexpr uint32_t kPrograms = 8;

// Three parameters (the gain 0..2, a plain one, a frequency 20..20000 Hz with a long
// multi-byte name), eight named programs, and counters of what the unit asked.
class PropInstrument : public AUInstrument {
public:
    explicit PropInstrument(InterfaceBase* iface) : AUInstrument(iface) {}
    // The name has 53 bytes: 50 letters, two for the accented character, one for the b. The
    // literal is split before the b, since "\xA9b" would be read as one longer hex escape.
    static inline const std::string kLongName = std::string(50, 'a') + "\xC3\xA9" "b";  // é straddles byte 51

    void getParameterName(uint32_t index, int, std::string& name) const override {
        name = index == 2 ? kLongName : "P" + std::to_string(index);
    }
    void getParameterInfo(uint32_t index, ParameterInfo& info) const override {
        // The base fills the whole record first, so parameter 0 keeps the gain's range and label,
        // and the lines below change only what differs.
        AUInstrument::getParameterInfo(index, info);
        if (index == 1) info.m_iKind = ParameterInfo::eSwitch;
        if (index == 2) info.m_fMin = 20.f, info.m_fMax = 20000.f, info.m_fDefault = 1000.f;
    }
    // The base instrument stores two parameters, so the third has its own field here and must be
    // caught before the base is asked.
    float getParameterValue(uint32_t i) const override { return i == 2 ? m_fFreq : AUInstrument::getParameterValue(i); }
    void setParameterValue(uint32_t i, float v, eThread t) override {
        if (i == 2) m_fFreq = v;
        else AUInstrument::setParameterValue(i, v, t);
    }
    bool getParameterAsString(uint32_t index, float value, std::string& text) const override {
        // The index and the value times 100 make the text show what the unit passed on: parameter
        // 2 at 0.5 gives "#2=50".
        text = "#" + std::to_string(index) + "=" + std::to_string(int(value * 100.f));
        return true;
    }
    void onProcessModeChanged(eProcessMode m) override { m_modes.push_back(m); }
    uint32_t getProgram() const override { return m_iProgram; }
    bool setProgram(uint32_t p, eThread) override {
        // A failed selection returns before m_iProgram changes, so the tests can see that the old
        // program is still in place.
        if (!m_bSelects) return false;
        m_iProgram = p;
        // The announcement comes after the new number is stored but before setProgram returns, so
        // the unit receives it in the middle of its own selection.
        if (m_bAnnounces) m_pInterface->onProgramChange();
        return true;
    }
    void getProgramName(int i, std::string& name) const override {
        // -1 asks for the current program's name. Programs from 3 on have an empty name, which
        // lets the tests tell an unnamed program from a missing one.
        if (i == -1) i = int(m_iProgram);
        name = i < 3 ? "Prog " + std::to_string(i) : "";
    }
    uint32_t getProgramListSize(uint32_t slots) const override { return std::min(m_iListed, slots); }
    uint32_t getPresetChunkZTS(ZT::GP::MemoryStream& s) const override {
        // Request n writes n words. If the unit failed to empty its stream between requests, the
        // second chunk would hold three words and not two.
        ++m_iChunkRequests;
        for (uint32_t k = 0; k < m_iChunkRequests; ++k) s.writeU32(0xC0DE0000u + k);
        return 0;
    }
    uint32_t setPresetChunkZTS(ZT::GP::MemoryStream& s) override {
        m_iZTSRead = s.readU32();
        // An arbitrary result that the vendor property test looks for in the host's record.
        return 7;
    }

    float m_fFreq = 0.f;
    uint32_t m_iProgram = 0;
    uint32_t m_iListed = kPrograms;  // programs the instrument holds, from the first
    bool m_bAnnounces = true;  // a host-set program announces itself
    bool m_bSelects = true;    // false: every program fails to load (its file has gone)
    std::vector<eProcessMode> m_modes;
    mutable uint32_t m_iChunkRequests = 0;
    uint32_t m_iZTSRead = 0;
};

class PropUnit : public InterfaceAU {
public:
    // PostConstructor runs before the unit is configured, and the instrument is set before init.
    // Without an instrument init is not called and ok stays false, which is how the tests build a
    // bare unit.
    explicit PropUnit(bool withInstrument = true) : InterfaceAU(nullptr, kAudioUnitType_Effect, kTestSubtype, 2, 2, kPrograms) {
        PostConstructor();
        setParametersGeneric();
        setParameterCount(kParams);
        if (withInstrument) {
            instrument = new PropInstrument(this);
            setInstrument(instrument);
            ok = init();
        }
    }
    // PreDestructor is the counterpart of PostConstructor and runs here, while the derived unit is
    // still whole.
    ~PropUnit() override { PreDestructor(); }
    PropInstrument* instrument = nullptr;
    bool ok = false;
};

// Records property changes in the order they arrive, with the element but without the scope. The
// unit is given this object's address, so it must stay in place while changes are announced.
struct Listener {
    std::vector<std::pair<AudioUnitPropertyID, AudioUnitElement>> seen;
    static void proc(void* u, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement e) {
        static_cast<Listener*>(u)->seen.push_back({id, e});
    }
    void listen(InterfaceAU& unit, std::initializer_list<AudioUnitPropertyID> ids) {
        for (AudioUnitPropertyID id : ids) unit.AddPropertyListener(id, &proc, this);
    }
};

// A null string gives an empty result, so an empty text alone does not prove that a string object
// was returned. The reference stays with the caller.
std::string utf8(CFStringRef s) {
    std::string out;
    if (s) s->getBytes(eCFEncodingUTF8, '?', out);
    return out;
}

// Reads from the global scope. No size is passed along, so T has to be the exact record type that
// the property writes.
template <typename T>
OSStatus get(InterfaceAU& u, AudioUnitPropertyID id, T& record, AudioUnitElement element = 0) {
    return u.DispatchGetProperty(id, kAudioUnitScope_Global, element, &record);
}
// Writes to element 0 of the global scope with the size of T. Tests that need another element or a
// wrong size call DispatchSetProperty themselves.
template <typename T>
OSStatus set(InterfaceAU& u, AudioUnitPropertyID id, const T& record) {
    return u.DispatchSetProperty(id, kAudioUnitScope_Global, 0, &record, sizeof record);
}

}  // namespace

// ---- parameters ----

TEST(InterfaceAUParameters, ListAndInfoPublishGenericRangesWithNamesAndUnits) {
    PropUnit u;
    ASSERT_TRUE(u.ok);
    UInt32 n = 0;
    // Pre-filled with 9, which is no parameter's number, so an entry the unit did not write would
    // show.
    AudioUnitParameterID ids[kParams] = {9, 9, 9};
    ASSERT_EQ(u.GetParameterList(kAudioUnitScope_Global, ids, n), 0);
    EXPECT_EQ(n, kParams);
    EXPECT_EQ(std::vector<AudioUnitParameterID>(ids, ids + 3), (std::vector<AudioUnitParameterID>{0, 1, 2}));
    EXPECT_EQ(u.GetParameterList(kAudioUnitScope_Input, nullptr, n), -10851);

    AudioUnitParameterInfo info;
    ASSERT_EQ(u.GetParameterInfo(kAudioUnitScope_Global, 2, info), 0);
    EXPECT_EQ(info.minValue, 0.f);
    EXPECT_EQ(info.maxValue, 1.f);
    // The 20 to 20000 Hz range is published as 0 to 1, so the default of 1000 Hz becomes (1000 -
    // 20) / 19980, about 0.049.
    EXPECT_FLOAT_EQ(info.defaultValue, 980.f / 19980.f);
    EXPECT_EQ(info.flags, 0xC8200010u);
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Generic);
    // 50 letters fit; the two-byte character at bytes 51 and 52 does not, and is not split.
    EXPECT_EQ(std::string(info.name), std::string(50, 'a'));
    // The string object has no length limit and carries the full name that the fixed character
    // array had to cut.
    EXPECT_EQ(utf8(info.cfNameString), PropInstrument::kLongName);
    // The name string belongs to the caller after each successful call. Parameter 0 hands out a
    // second one, the unit label, released separately below.
    info.cfNameString->release();

    ASSERT_EQ(u.GetParameterInfo(kAudioUnitScope_Global, 1, info), 0);
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Boolean);
    EXPECT_STREQ(info.name, "P1");
    info.cfNameString->release();
    // The gain's unit label makes a custom unit.
    ASSERT_EQ(u.GetParameterInfo(kAudioUnitScope_Global, 0, info), 0);
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_CustomUnit);
    EXPECT_EQ(utf8(info.unitName), "x");
    info.cfNameString->release();
    info.unitName->release();

    // kParams is the first index past the end. Parameters exist in the global scope only, so a
    // valid index in the output scope is refused with the same status.
    EXPECT_EQ(u.GetParameterInfo(kAudioUnitScope_Global, kParams, info), -10878);
    EXPECT_EQ(u.GetParameterInfo(kAudioUnitScope_Output, 0, info), -10878);
    // Without an instrument the list succeeds with no entries, while asking about any single
    // parameter is an error.
    PropUnit bare(false);
    EXPECT_EQ(bare.GetParameterInfo(kAudioUnitScope_Global, 0, info), -10878);
    EXPECT_EQ(bare.GetParameterList(kAudioUnitScope_Global, nullptr, n), 0);
    EXPECT_EQ(n, 0u);
}

TEST(InterfaceAUParameters, ValuesPassUnchangedAndHostChangesBecomeTimedEvents) {
    PropUnit u;
    // Written straight into the instrument, so the read shows that the unit hands the value on as
    // it is and does not rescale it to the 20 to 20000 range.
    u.instrument->m_fFreq = 0.25f;
    AudioUnitParameterValue v = -1.f;
    ASSERT_EQ(u.GetParameter(2, kAudioUnitScope_Global, 0, v), 0);
    EXPECT_EQ(v, 0.25f);
    // Element 1 does not exist for parameters, although parameter 2 itself does.
    EXPECT_EQ(u.GetParameter(2, kAudioUnitScope_Global, 1, v), -10878);
    EXPECT_EQ(u.GetParameter(kParams, kAudioUnitScope_Global, 0, v), -10878);
    EXPECT_EQ(u.SetParameter(1, kAudioUnitScope_Input, 0, 0.5f, 0), -10878);

    // Both events address parameter 1. The immediate one sets 0.75 at frame 17 of the coming
    // block, the ramped one would run from 0 to 1 over 10 frames.
    const AudioUnitParameterEvent events[] = {
        {kAudioUnitScope_Global, 0, 1, kParameterEvent_Immediate, {.immediate = {17, 0.75f}}},
        {kAudioUnitScope_Global, 0, 1, kParameterEvent_Ramped, {.ramp = {0, 10, 0.f, 1.f}}},
    };
    EXPECT_TRUE(u.CanScheduleParameters());
    ASSERT_EQ(u.ScheduleParameter(events, 2), 0);
    EventBuffer& buffer = u.getInputEventBuffer();
    // Preparing a block makes the scheduled changes visible in the input buffer. Frame 17 lies
    // inside the 64 frames, so the event keeps its offset.
    u.prepareProcessAudio(64);
    size_t count = 0;
    for (BufferedEvent* e = buffer.getFirst(); e; e = e->m_pNext, ++count) {
        EXPECT_EQ(e->m_event.m_iType, uint32_t(Event::eParameter));
        EXPECT_EQ(e->m_event.m_iSize, 40u);
        EXPECT_EQ(e->m_event.m_iFrame, 17u);
        EXPECT_EQ(e->m_event.m_param.m_iIndex, 1u);
        EXPECT_EQ(e->m_event.m_param.m_fValue, 0.75f);
    }
    EXPECT_EQ(count, 1u);  // the ramp is not followed
}

// ---- properties ----

TEST(InterfaceAUProperties, OfflineRenderSwitchesTheProcessModeOnlyOnChange) {
    PropUnit u;
    UInt32 on = 1, off = 0, read = 9;
    UInt32 size = 0;
    Boolean writable = false;
    ASSERT_EQ(u.DispatchGetPropertyInfo(kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, size, writable), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_TRUE(writable);
    ASSERT_EQ(set(u, kAudioUnitProperty_OfflineRender, on), 0);
    // The same value again succeeds, but must not reach the instrument: the mode list at the end
    // holds two entries, one for offline and one for back to realtime.
    ASSERT_EQ(set(u, kAudioUnitProperty_OfflineRender, on), 0);
    ASSERT_EQ(get(u, kAudioUnitProperty_OfflineRender, read), 0);
    EXPECT_EQ(read, 1u);
    ASSERT_EQ(set(u, kAudioUnitProperty_OfflineRender, off), 0);
    EXPECT_EQ(u.instrument->m_modes, (std::vector<eProcessMode>{eProcessOffline, eProcessRealtime}));
}

TEST(InterfaceAUProperties, TextsNamesAndValuesFromTextsGoThroughTheInstrument) {
    PropUnit u;
    const float value = 0.5f;
    AudioUnitParameterStringFromValue text{2, &value, nullptr};
    ASSERT_EQ(get(u, kAudioUnitProperty_ParameterStringFromValue, text), 0);
    EXPECT_EQ(utf8(text.outString), "#2=50");
    text.outString->release();

    AudioUnitParameterNameInfo name{1, 10, nullptr};
    ASSERT_EQ(get(u, kAudioUnitProperty_ParameterIDName, name), 0);
    EXPECT_EQ(utf8(name.outName), "P1");
    name.outName->release();

    // The host learns what the text means; the parameter keeps its value.
    u.instrument->m_fFreq = 0.1f;
    // The text is in the instrument's own range while the answer is generic: 10010 Hz gives (10010
    // - 20) / 19980 = 0.5.
    CFStringRef s = CFStringObject::createWithBytes("10010", 5, eCFEncodingUTF8);
    AudioUnitParameterValueFromString fromText{2, s, -1.f};
    ASSERT_EQ(get(u, kAudioUnitProperty_ParameterValueFromString, fromText), 0);
    EXPECT_FLOAT_EQ(fromText.outValue, 9990.f / 19980.f);
    EXPECT_EQ(u.instrument->m_fFreq, 0.1f);
    // The input string is still the test's own after the call and is released here.
    s->release();
}

TEST(InterfaceAUProperties, HostIdentifierLiveModeMidiOutputAndTheInterfaceAddress) {
    PropUnit u;
    CFStringRef host = CFStringObject::createWithBytes("Some Host", 9, eCFEncodingUTF8);
    // The version is packed as one byte and two half bytes, 0x0A, 4 and 5. The unit widens each
    // part to a byte of its own: 0x0A0405.
    const AUHostVersionIdentifier id{host, 0x0A450000u};  // 10.4.5
    ASSERT_EQ(set(u, kAudioUnitProperty_AUHostIdentifier, id), 0);
    // Released before the name is read back, so the unit cannot depend on the host's reference to
    // keep the text.
    host->release();
    EXPECT_EQ(u.getHostIdentifierName(), "Some Host");
    EXPECT_EQ(u.getHostIdentifierVersion(), 0x0A0405u);
    EXPECT_EQ(u.DispatchSetProperty(kAudioUnitProperty_AUHostIdentifier, kAudioUnitScope_Global, 0, nullptr, 0), -10851);

    const uint64_t callback[2] = {1, 2};
    // MIDI output is not offered: both the older and the newer callback property are refused as a
    // whole.
    EXPECT_EQ(set(u, kAudioUnitProperty_MIDIOutputCallback, callback), -10879);
    EXPECT_EQ(set(u, kAudioUnitProperty_MIDIOutputCallbackInfo, callback[0]), -10879);

    Listener l;
    l.listen(u, {InterfaceAU::kPropertyLiveMode});
    UInt32 size = 0;
    Boolean writable = true;
    ASSERT_EQ(u.DispatchGetPropertyInfo(InterfaceAU::kPropertyLiveMode, kAudioUnitScope_Global, 0, size, writable), 0);
    // The property reports itself as not writable, yet the set below succeeds.
    EXPECT_FALSE(writable);
    const UInt32 live = 1;
    // Set on element 3 to show that the listener is told the element the host used, while the
    // value reads back from element 0.
    ASSERT_EQ(u.DispatchSetProperty(InterfaceAU::kPropertyLiveMode, kAudioUnitScope_Global, 3, &live, 4), 0);
    UInt32 read = 0;
    ASSERT_EQ(get(u, InterfaceAU::kPropertyLiveMode, read), 0);
    EXPECT_EQ(read, 1u);
    ASSERT_EQ(l.seen.size(), 1u);
    EXPECT_EQ(l.seen[0].second, 3u);

    void* self = nullptr;
    ASSERT_EQ(get(u, InterfaceAU::kPropertyInterface, self), 0);
    // The cast pins down which pointer the property returns: that of the InterfaceAU part, which a
    // caller can use directly.
    EXPECT_EQ(self, static_cast<InterfaceAU*>(&u));
}

// Every instance enables the live-mode property's trace group, but the property's gets and sets
// print under the interface's group only, and only when the mode lets that group through: not in
// the start mode, not for the instance's own group, and no longer once the set is cleared.
TEST(InterfaceAUProperties, LiveModeTraceLinesPrintOnlyUnderTheInterfacesEnabledGroup) {
    using ZT::GP::DebugTrace;
    // Mode, group filter and output file are global and outlive a test, so this one starts from a
    // known state and puts mode and filter back at the end.
    DebugTrace::clearGroupFilter();
    DebugTrace::s_theMode = DebugTrace::eModeNone;
    // Trace output goes to a temporary file, from which it is read back below.
    ZT::GP::s_fErr = std::tmpfile();
    ASSERT_NE(ZT::GP::s_fErr, nullptr);
    std::string expected;
    {
        PropUnit u;
        EXPECT_EQ(ZT::GP::s_setDebugTraceGroups, std::set<std::string>{InterfaceAU::kLiveModeTraceGroup});
        // Builds the expected line with this unit's address, so it has to run while the unit
        // exists.
        auto line = [&](const char* verb, int value) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "ZT.AB.InterfaceAU: %p: %s <kLogicCustomAudioUnitProperty_LogicLiveMode> = %d\n",
                          static_cast<const void*>(static_cast<InterfaceAU*>(&u)), verb, value);
            return std::string(text);
        };
        UInt32 live = 1, read = 0;
        // The property must work the same whether or not a line is printed, hence the value checks
        // in every mode. A failing ASSERT leaves only the lambda, not the test.
        auto setAndGet = [&](UInt32 value) {
            live = value;
            ASSERT_EQ(set(u, InterfaceAU::kPropertyLiveMode, live), 0);
            ASSERT_EQ(get(u, InterfaceAU::kPropertyLiveMode, read), 0);
            EXPECT_EQ(read, value);
        };
        setAndGet(1);  // the start mode
        DebugTrace::s_theMode = DebugTrace::eModeListed;
        setAndGet(2);  // only the instance's own group is listed
        // Enabling "ZT.AB" is enough to let through lines that start with "ZT.AB.InterfaceAU".
        DebugTrace::enableGroup("ZT.AB");
        setAndGet(3);
        expected += line("SetProperty", 3) + line("GetProperty", 3);
        // Clearing the filter in listed mode silences value 4, while the mode for all groups
        // prints 5 with the filter still empty. Of the five values only 3 and 5 are expected in
        // the file.
        DebugTrace::clearGroupFilter();
        setAndGet(4);
        DebugTrace::s_theMode = DebugTrace::eModeAll;
        setAndGet(5);
        expected += line("SetProperty", 5) + line("GetProperty", 5);
    }
    std::string traced;
    std::rewind(ZT::GP::s_fErr);
    for (int c; (c = std::fgetc(ZT::GP::s_fErr)) != EOF;) traced.push_back(char(c));
    ZT::GP::fcloseall();
    // Restored before the comparison, so that later tests find the start mode even when this one
    // fails.
    DebugTrace::s_theMode = DebugTrace::eModeNone;
    DebugTrace::clearGroupFilter();
    EXPECT_EQ(traced, expected);
}

TEST(InterfaceAUProperties, VendorRangeReachesTheChunkAccessorsAndTheAudioBase) {
    PropUnit u;
    // A vendor property is the range bits with a command number in the low bits; 9 fetches the
    // chunk and 8 below hands one in.
    const AudioUnitPropertyID get9 = InterfaceAU::kVendorPropertyRange | 9;
    InterfaceAU::PresetChunkRecord first{}, second{};
    // The first request leaves one word in the stream. The second writes two, so 8 bytes prove a
    // fresh start where 12 would mean that the old word was kept.
    ASSERT_EQ(get(u, get9, first), 0);
    ASSERT_EQ(get(u, get9, second), 0);
    // The second request empties the stream: it holds only the second chunk.
    EXPECT_EQ(second.m_iSize, 8);
    EXPECT_EQ(second.m_iResult, 0u);
    uint32_t words[2];
    std::memcpy(words, second.m_pData, 8);
    EXPECT_EQ(words[0], 0xC0DE0000u);
    EXPECT_EQ(words[1], 0xC0DE0001u);

    uint32_t bytes = 0xFEEDu;
    // 99 is a placeholder result: the unit writes the instrument's 7 over it in the host's own
    // record.
    InterfaceAU::PresetChunkRecord in{&bytes, 4, 99};
    ASSERT_EQ(set(u, InterfaceAU::kVendorPropertyRange | 8, in), 0);
    EXPECT_EQ(in.m_iResult, 7u);
    EXPECT_EQ(u.instrument->m_iZTSRead, 0xFEEDu);

    uint32_t unknown = 0;
    // A number inside the vendor range that names no command is refused for reading and writing
    // alike.
    EXPECT_EQ(get(u, InterfaceAU::kVendorPropertyRange | 0x7777, unknown), -10879);
    EXPECT_EQ(set(u, InterfaceAU::kVendorPropertyRange | 0x7777, unknown), -10879);
}

// ---- presets ----

TEST(InterfaceAUPresets, EveryProgramIsListedAndSelectingOneChecksTheRange) {
    PropUnit u;
    Listener l;
    l.listen(u, {kAudioUnitProperty_CurrentPreset, kAudioUnitProperty_PresentPreset});
    // With a null pointer the call only answers whether there are presets, and builds no list.
    EXPECT_EQ(u.GetPresets(nullptr), 0);
    CFArrayRef presets = nullptr;
    ASSERT_EQ(get(u, kAudioUnitProperty_FactoryPresets, presets), 0);
    ASSERT_EQ(presets->count(), kPrograms);
    for (uint32_t i = 0; i < kPrograms; ++i) {
        // The array holds pointers to AUPreset records. Records and names are read before the
        // array is released and are not released one by one.
        const auto* p = static_cast<const AUPreset*>(presets->valueAt(i));
        EXPECT_EQ(p->presetNumber, SInt32(i));
        EXPECT_EQ(utf8(p->presetName), i < 3 ? "Prog " + std::to_string(i) : "");
    }
    presets->release();

    ASSERT_EQ(u.NewFactoryPresetSet({5, nullptr}), 0);
    EXPECT_EQ(u.instrument->m_iProgram, 5u);
    EXPECT_EQ(u.GetCurrentPreset().presetNumber, 5);
    // The instrument's program change announces the current, then the present preset.
    ASSERT_EQ(l.seen.size(), 2u);
    EXPECT_EQ(l.seen[0].first, kAudioUnitProperty_CurrentPreset);
    EXPECT_EQ(l.seen[1].first, kAudioUnitProperty_PresentPreset);
    // kPrograms is one past the last number and -1 lies before the first; both are refused.
    EXPECT_EQ(u.NewFactoryPresetSet({SInt32(kPrograms), nullptr}), -10851);
    EXPECT_EQ(u.NewFactoryPresetSet({-1, nullptr}), -10851);
    PropUnit bare(false);
    EXPECT_EQ(bare.NewFactoryPresetSet({0, nullptr}), -10851);

    // An instrument holding fewer programs than slots: exactly those are listed, with their
    // names, and a number past them is refused without touching the program.
    u.instrument->m_iListed = 3;
    ASSERT_EQ(get(u, kAudioUnitProperty_FactoryPresets, presets), 0);
    ASSERT_EQ(presets->count(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(utf8(static_cast<const AUPreset*>(presets->valueAt(i))->presetName), "Prog " + std::to_string(i));
    presets->release();
    // Emptied so that the check below sees only what the two refused selections announce, which
    // must be nothing.
    l.seen.clear();
    EXPECT_EQ(u.NewFactoryPresetSet({3, nullptr}), -10851);
    EXPECT_EQ(set(u, kAudioUnitProperty_PresentPreset, AUPreset{3, nullptr}), -10851);
    EXPECT_EQ(u.instrument->m_iProgram, 5u);
    EXPECT_TRUE(l.seen.empty());
    // 2 is the last of the three listed programs and still valid, which fixes the limit exactly
    // between 2 and 3.
    ASSERT_EQ(u.NewFactoryPresetSet({2, nullptr}), 0);
    EXPECT_EQ(u.instrument->m_iProgram, 2u);
}

// A host selects a factory preset by setting the current or the present preset: either way the
// listeners hear the current, then the present preset, once, whether or not the instrument
// announces its own program change; a rejected number announces nothing.
TEST(InterfaceAUPresets, SelectionThroughThePresetPropertiesAnnouncesCurrentThenPresentOnce) {
    // Both properties are tried with an instrument that announces its change and one that stays
    // silent. The unit has to announce by itself in the second case and must not repeat the news
    // in the first.
    const struct {
        AudioUnitPropertyID id;
        bool instrumentAnnounces;
    } cases[] = {{kAudioUnitProperty_PresentPreset, false},
                 {kAudioUnitProperty_PresentPreset, true},
                 {kAudioUnitProperty_CurrentPreset, false},
                 {kAudioUnitProperty_CurrentPreset, true}};
    using Seen = std::vector<std::pair<AudioUnitPropertyID, AudioUnitElement>>;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << (c.instrumentAnnounces ? " announcing" : " silent"));
        PropUnit u;
        u.instrument->m_bAnnounces = c.instrumentAnnounces;
        Listener l;
        l.listen(u, {kAudioUnitProperty_CurrentPreset, kAudioUnitProperty_PresentPreset});
        ASSERT_EQ(set(u, c.id, AUPreset{5, nullptr}), 0);
        EXPECT_EQ(u.instrument->m_iProgram, 5u);
        EXPECT_EQ(l.seen, (Seen{{kAudioUnitProperty_CurrentPreset, 0}, {kAudioUnitProperty_PresentPreset, 0}}));
        AUPreset present{};
        ASSERT_EQ(get(u, kAudioUnitProperty_PresentPreset, present), 0);
        EXPECT_EQ(present.presetNumber, 5);
        EXPECT_EQ(utf8(present.presetName), "");  // program 5 has no name
        // An unnamed program still yields a string object, which the caller releases like any
        // other.
        present.presetName->release();

        l.seen.clear();
        EXPECT_EQ(set(u, c.id, AUPreset{SInt32(kPrograms), nullptr}), -10851);
        EXPECT_EQ(u.instrument->m_iProgram, 5u);
        EXPECT_TRUE(l.seen.empty());
        // A short record is refused before anything changes.
        const SInt32 number = 2;
        // The four bytes hold a valid program number but not the whole AUPreset, so the size
        // decides before the number is looked at.
        EXPECT_EQ(u.DispatchSetProperty(c.id, kAudioUnitScope_Global, 0, &number, sizeof number), kAudio_ParamError);
        EXPECT_TRUE(l.seen.empty());
    }
    // A user preset keeps its name and selects no program.
    PropUnit u;
    Listener l;
    l.listen(u, {kAudioUnitProperty_CurrentPreset, kAudioUnitProperty_PresentPreset});
    CFStringRef name = CFStringObject::createWithBytes("Mine", 4, eCFEncodingUTF8);
    ASSERT_EQ(set(u, kAudioUnitProperty_PresentPreset, AUPreset{-1, name}), 0);
    // The unit must hold its own reference, because the name is read back after this release.
    name->release();
    EXPECT_EQ(u.instrument->m_iProgram, 0u);
    EXPECT_EQ(u.GetCurrentPreset().presetNumber, -1);
    EXPECT_EQ(utf8(u.GetCurrentPreset().presetName), "Mine");
    // Only the present preset is announced here, since no factory program was selected.
    EXPECT_EQ(l.seen, (Seen{{kAudioUnitProperty_PresentPreset, 0}}));
}

// ---- state ----

namespace {
// Returns the saved state with a reference the caller must release, or null when the property
// holds something other than a dictionary.
CFDictionaryObject* savedState(PropUnit& u) {
    CFPropertyListRef state = nullptr;
    EXPECT_EQ(get(u, kAudioUnitProperty_ClassInfo, state), 0);
    return cfCast<CFDictionaryObject>(state);
}
void put(CFDictionaryObject* d, const char* key, const void* bytes, size_t n) {
    CFDataRef data = CFDataObject::create(bytes, n);
    d->setValue(key, data);
    // The dictionary keeps its own reference, so the local one is given up here.
    data->release();
}
}  // namespace

TEST(InterfaceAUState, TheHostChunkTravelsUnderVstdataIntoAFreshInstance) {
    PropUnit a;
    a.instrument->m_params = {0.25f, 0.75f};
    CFDictionaryObject* state = savedState(a);
    ASSERT_NE(state, nullptr);
    CFDataRef chunk = cfCast<CFDataObject>(state->getValue("vstdata"));
    ASSERT_NE(chunk, nullptr);
    // The four bytes checked below leave eight, the size of the two floats in m_params.
    ASSERT_EQ(chunk->length(), 12u);
    const uint8_t magic[4] = {0x38, 0x24, 0x74, 0x5A};
    EXPECT_EQ(std::memcmp(chunk->bytes(), magic, 4), 0);

    PropUnit b;
    const int32_t program = 5;
    // Program 5 is valid and would be selected if it stood alone. Program 0 afterwards shows that
    // the chunk took precedence.
    put(state, "program num", &program, 4);  // ignored beside a chunk
    ASSERT_EQ(b.DispatchSetProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof state), 0);
    EXPECT_EQ(b.instrument->m_params, (std::array<float, 2>{0.25f, 0.75f}));
    EXPECT_EQ(b.instrument->m_iProgram, 0u);

    PropUnit bare(false);
    // A unit without an instrument refuses even a valid state, with a status of its own that
    // differs from that of a bad record.
    EXPECT_EQ(bare.RestoreState(state), -10847);
    state->release();
}

// Without a chunk the record selects a listed program; one that names none, or a program the
// instrument does not select, loads nothing and is refused with the present preset as it was.
TEST(InterfaceAUState, DataAndProgramNumberSelectAProgramInRangeOrAreRefused) {
    struct Case {
        int32_t program;
        size_t bytes;  // of the program number
        uint32_t listed;
        OSStatus status;
        uint32_t expected;
    };
    // Only the first case loads. The others fail on a number one past the slots, a negative one,
    // one past a shorter list of two, a number cut to three bytes, and no number at all.
    const Case cases[] = {{5, 4, kPrograms, 0, 5},
                          {int32_t(kPrograms), 4, kPrograms, -10851, 0},
                          {-1, 4, kPrograms, -10851, 0},
                          {2, 4, 2, -10851, 0},
                          {5, 3, kPrograms, -10851, 0},
                          {5, 0, kPrograms, -10851, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.program << " in " << c.bytes << " bytes of " << c.listed);
        PropUnit u;
        u.instrument->m_iListed = c.listed;
        CFDictionaryObject* state = savedState(u);
        // Setting null takes the chunk out; otherwise it would win and the program number would
        // not be looked at.
        state->setValue("vstdata", nullptr);
        if (c.bytes) put(state, "program num", &c.program, c.bytes);
        const AUPreset before = u.GetCurrentPreset();
        ASSERT_EQ(u.RestoreState(state), c.status);
        EXPECT_EQ(u.instrument->m_iProgram, c.expected);
        if (c.status != 0) {
            // A refused record must leave the present preset alone as well as the program, so the
            // host does not show a preset that was not loaded.
            EXPECT_EQ(u.GetCurrentPreset().presetNumber, before.presetNumber);
        }
        state->release();
    }
    // A wrong type under "vstdata" is no chunk.
    {
        PropUnit u;
        CFDictionaryObject* state = savedState(u);
        // A number object under the chunk's key. It must be treated as absent, and as there is no
        // program number to fall back on, the state is refused.
        CFNumberRef n = CFNumberObject::createInteger(1);
        state->setValue("vstdata", n);
        n->release();
        EXPECT_EQ(u.RestoreState(state), -10851);
        state->release();
    }
    // A program the instrument fails to select refuses the record, and a host's selection.
    {
        PropUnit u;
        // Program 3 is listed and in range, so the refusals below can only come from the
        // instrument's own failure to select it.
        u.instrument->m_bSelects = false;
        CFDictionaryObject* state = savedState(u);
        state->setValue("vstdata", nullptr);
        const int32_t program = 3;
        put(state, "program num", &program, 4);
        EXPECT_EQ(u.RestoreState(state), -10851);
        state->release();
        EXPECT_EQ(u.NewFactoryPresetSet(AUPreset{3, nullptr}), -10851);
        // The preset number may change only after the instrument has accepted the program, so it
        // is still 0 after both failed attempts.
        EXPECT_EQ(u.GetCurrentPreset().presetNumber, 0);
    }
    // Neither key: the state is refused.
    PropUnit u;
    CFDictionaryObject* state = savedState(u);
    state->setValue("vstdata", nullptr);
    state->setValue("data", nullptr);
    EXPECT_EQ(u.RestoreState(state), -10851);
    state->release();
}
