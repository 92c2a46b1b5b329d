// The plug-in object's own answers, the instrument's start-up state and programs, and the
// time-information distributor the instrument feeds.
#include <gtest/gtest.h>

#include <cstring>

#include "EqInstance.h"
#include "SelectorControlEFK_EFK.h"
#include "TimeInfoManager_DSP.h"
#include "TimeInfo_AB.h"
#include "XYControl_EFK.h"

// Declared by hand so a test can call the plug-in's entry point directly with a callback of its
// own, without the FakeHost that EqInstance brings along.
extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

using namespace ZT::MIRELEQ::TEST;

namespace {

// The callback receives no user pointer, so the product string reaches it through this variable;
// set it before calling VSTPluginMain.
const char* s_pHostProduct = "";

// Answers just the version and the product string; every other opcode gets 0, and nothing is
// recorded.
VstIntPtr productOnlyHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), s_pHostProduct); return 1;
        default: return 0;
    }
}

}  // namespace

TEST(PlugIn, AnswersItsCapabilitiesAndVendorProperties) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    EXPECT_EQ(eq.fx->canDo("sendVstMidiEvent"), -1);
    EXPECT_EQ(eq.fx->canDo("receiveVstEvents"), 1);  // the adapter's answer
    struct Case {
        uint32_t id;
        uint64_t size;
    };
    // Size starts at 0 and writable at true, the opposite of what is expected, so the checks pass
    // only if the call wrote both. A null destination must be answered with false.
    for (const Case& c : {Case{12, 4}, Case{14, 9}, Case{18, 1}}) {
        uint64_t size = 0;
        bool writable = true;
        EXPECT_TRUE(eq.fx->getVendorSpecificPropertyInfo(c.id, size, writable)) << c.id;
        EXPECT_EQ(size, c.size);
        EXPECT_FALSE(writable);
        EXPECT_FALSE(eq.fx->getVendorSpecificProperty(c.id, nullptr));
    }
    // One byte longer than the property: eight characters and the terminator make nine, and the
    // 0xEE left in the tenth would reveal an overrun.
    uint8_t name[10];
    std::memset(name, 0xEE, sizeof name);
    ASSERT_TRUE(eq.fx->getVendorSpecificProperty(14, name));
    EXPECT_EQ(std::memcmp(name, "Mirel EQ\0", 9), 0);
    EXPECT_EQ(name[9], 0xEE);  // exactly nine bytes
    uint32_t mask = 0;
    ASSERT_TRUE(eq.fx->getVendorSpecificProperty(12, &mask));
    EXPECT_EQ(mask, 2u);
    // Starts at 7 so that the 0 read back must have been written by the call.
    uint8_t flag = 7;
    ASSERT_TRUE(eq.fx->getVendorSpecificProperty(18, &flag));
    EXPECT_EQ(flag, 0);
    char effectName[64] = {};
    eq.dispatch(effGetEffectName, 0, 0, effectName);
    EXPECT_STREQ(effectName, "Mirel EQ");
}

// The host whose product string is "REAPER" shows the cursor lower than others: an instance it
// makes moves the point where the selector and XY controls show the cursor after a hidden-cursor
// drag 26 pixels up; another host's instance leaves it alone.
TEST(PlugIn, TheReaperHostMovesTheHiddenCursorTrackingPointUp) {
    using ZT::EFK::GUI::SelectorControlEFK;
    using ZT::EFK::GUI::XYControl;
    struct Case {
        const char* product;
        int32_t x, y;
    };
    // REAPERX expects the untouched values, which shows that the whole product string has to match
    // and not just its beginning.
    for (const Case& c : {Case{"ZTHOST", 5, 5}, Case{"REAPERX", 5, 5}, Case{"REAPER", 0, -26}}) {
        SCOPED_TRACE(c.product);
        // 5 differs from both values the REAPER case expects, 0 and -26, so an offset left alone
        // can be told from one that was set.
        SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetX = XYControl::s_iHiddenCursorPosTrackingOffsetX = 5;
        SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetY = XYControl::s_iHiddenCursorPosTrackingOffsetY = 5;
        s_pHostProduct = c.product;
        AEffect* e = VSTPluginMain(&productOnlyHost);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetX, c.x);
        EXPECT_EQ(XYControl::s_iHiddenCursorPosTrackingOffsetX, c.x);
        EXPECT_EQ(SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetY, c.y);
        EXPECT_EQ(XYControl::s_iHiddenCursorPosTrackingOffsetY, c.y);
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    }
    // The offsets are static members shared by the whole process; without this the last case's -26
    // would carry over into later tests.
    SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetX = XYControl::s_iHiddenCursorPosTrackingOffsetX = 0;
    SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetY = XYControl::s_iHiddenCursorPosTrackingOffsetY = 0;
}

// 513 is the first count refused on either side. No inputs at all is accepted, while no outputs is
// not. Each temporary is destroyed at the end of its statement, so the instances never overlap.
TEST(PlugIn, RefusesBusesOfMoreThan512ChannelsOrNoOutput) {
    EXPECT_FALSE(EqInstance(false, 2, 513).ok);
    EXPECT_FALSE(EqInstance(false, 513, 2).ok);
    EXPECT_FALSE(EqInstance(false, 2, 0).ok);
    EXPECT_TRUE(EqInstance(false, 0, 2).ok);
}

TEST(Instrument, StartsWithTheFirstPresetLoadedAndQueuedParameterEvents) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    EXPECT_TRUE(eq.instrument->isFirstPresetLoaded());  // the interface's start-up sets the rate
    EXPECT_EQ(eq.fx->getEventFeatureMask(), 0xFFFFFFFFu);
    EXPECT_EQ(eq.instrument->getCapabilityFlags(), 0x10u);
    EXPECT_FALSE(eq.instrument->usesMainInputAsSidechain());
    // Kept last because FakeHost has a single current pointer: this temporary's host takes it over
    // and leaves it null when destroyed, after which callbacks from eq are answered with 0.
    EXPECT_TRUE(EqInstance(false, 2, 2, "WaveLab").instrument->usesMainInputAsSidechain());
}

TEST(Instrument, IgnoresProgramNumbersFrom128On) {
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    const uint32_t before = eq.instrument->getProgram();
    // 128 is the first number past the range and 1000 lies well beyond it; neither may move the
    // current program.
    eq.instrument->setProgram(128, ZT::AB::eThreadHost);
    eq.instrument->setProgram(1000, ZT::AB::eThreadHost);
    EXPECT_EQ(eq.instrument->getProgram(), before);
    // Filled beforehand so that the empty result proves the name was overwritten, not merely left
    // alone.
    std::string name = "x";
    eq.instrument->getProgramName(5, name);  // no preset list: more than the presets there are
    EXPECT_EQ(name, "");
    // With no preset at all the instance's own settings are its one program.
    eq.instrument->getProgramName(0, name);
    EXPECT_EQ(name, "INIT");
    EXPECT_EQ(eq.instrument->getProgramListSize(128), 1u);
}

namespace {
// Records what the manager sends. The aspects value is a bit mask: in the test below 1 brings
// tempo alone, 7 brings tempo, position and time information, and 0 brings nothing.
struct Listener : ZT::DSP::TimeInfoListener {
    explicit Listener(unsigned int aspects) : m_aspects(aspects) {}
    unsigned int getTimeInfoAspects() const override { return m_aspects; }
    void onBPMChanged(double bpm) override { m_tempi.push_back(bpm); }
    void onPositionChanged(double pos, bool) override { m_positions.push_back(pos); }
    void onTimeInfoChanged(const ZT::AB::TimeInfo*) override { ++m_infos; }
    unsigned int m_aspects;
    std::vector<double> m_tempi, m_positions;
    int m_infos = 0;
};
}  // namespace

TEST(TimeInfoManager, TellsEachListenerTheAspectsItAskedForWhenTheyChange) {
    ZT::DSP::TimeInfoManager m;
    Listener tempo(1), all(7), none(0);
    m.registerListener(&tempo);
    m.registerListener(&all);
    m.registerListener(&none);
    EXPECT_EQ(tempo.m_tempi, std::vector<double>{120.0});  // the current value at registration
    EXPECT_EQ(all.m_positions, std::vector<double>{0.0});
    EXPECT_EQ(all.m_infos, 1);  // no block is running: a null record at registration
    // The same record is passed each time, so between calls only the fields assigned here differ.
    // The tempi used are exact in float, which lets them be compared for equality with doubles.
    ZT::AB::TimeInfo t;
    t.m_fTempo = 120.f;
    m.setTimeInfo(&t);  // nothing changed: only the time-information listener hears
    EXPECT_EQ(tempo.m_tempi.size(), 1u);
    EXPECT_EQ(all.m_infos, 2);
    // Tempo and position change in one call: the tempo listener gets 90 only, the other gets both
    // values and one more time-information call.
    t.m_fTempo = 90.f;
    t.m_position.m_dPosition = 4.0;
    m.setTimeInfo(&t);
    EXPECT_EQ(tempo.m_tempi, (std::vector<double>{120.0, 90.0}));
    EXPECT_EQ(all.m_positions, (std::vector<double>{0.0, 4.0}));
    EXPECT_EQ(all.m_infos, 3);
    EXPECT_TRUE(tempo.m_positions.empty());
    EXPECT_TRUE(none.m_tempi.empty() && none.m_positions.empty() && none.m_infos == 0);
    // The 100 sent next must not reach this listener, so its tempi stay at two entries, 120 and
    // 90.
    m.unregisterListener(&all);
    t.m_fTempo = 100.f;
    m.setTimeInfo(&t);
    EXPECT_EQ(all.m_tempi.size(), 2u);
}
