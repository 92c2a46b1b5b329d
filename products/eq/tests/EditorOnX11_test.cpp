// The equaliser's editor in the repository's host on a private X server: it looks as it does
// headless, every knob and switch drives exactly its parameter for the host, and the audio
// processed next follows.
#include <cstdio>
#include <string>
#include <vector>

#include "EditorOnX11.h"

namespace {

using ZT::EFK::TEST::EditorOnX11;

constexpr const char* kBundle = "MirelEQ.vst";
constexpr int kHfGain = 12;
constexpr int kHfFreq = 13;

// Control id, host parameter index, switch.
const std::vector<ZT::EFK::TEST::BoundControl> kControls = {
    {54, kHfGain, false}, {55, kHfFreq, false}, {65, 14, true}, {56, 8, false},  {57, 9, false},
    {15, 10, false},      {58, 4, false},       {59, 5, false}, {16, 6, false},  {60, 1, false},
    {61, 2, false},       {64, 3, true},        {17, 0, false}, {18, 15, false}, {12, 7, true},
};

// The value a "param" line of ztvsthost's --list shows for this index ("3.5 dB" gives 3.5).
bool listedValue(const std::string& output, int index, float& value) {
    const std::string key = "param " + std::to_string(index) + "\t";
    const size_t at = output.find(key);
    if (at == std::string::npos) return false;
    const size_t text = output.find('\t', at + key.size());
    return text != std::string::npos && std::sscanf(output.c_str() + text + 1, "%f", &value) == 1;
}

}  // namespace

TEST_F(EditorOnX11, EqScreenshotEqualsTheHeadlessRender) {
    expectScreenshotEqualsHeadlessRender(kBundle);
}

TEST_F(EditorOnX11, EqEveryKnobAndSwitchDrivesExactlyItsParameter) {
    expectEachControlDrivesExactlyItsParameter(kBundle, kControls);
}

// A sine at the HF band's frequency, processed before and after "HF Gain" is dragged up.
TEST_F(EditorOnX11, EqHfGainDraggedUpRaisesTheLevelAtTheBandsFrequency) {
    const ZT::EFK::TEST::HeadlessEditor headless = ZT::EFK::TEST::renderHeadless();
    ASSERT_EQ(headless.bound.count(54), 1u);
    float kHz = 0.f;
    ASSERT_EQ(std::sscanf(headless.displays.at(kHfFreq).c_str(), "%f", &kHz), 1) << headless.displays.at(kHfFreq);
    const double hz = kHz * 1000.0;
    std::vector<float> sine(44100);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = float(0.25 * std::sin(2.0 * M_PI * hz * double(i) / 44100.0));
    ZT::EFK::TEST::writeFloatWav(m_home / "sine.wav", sine, 1);
    const std::string in = " --in " + (m_home / "sine.wav").string() + " --out ";

    const auto before = host(kBundle, "--list" + in + (m_home / "before.wav").string());
    ASSERT_EQ(before.status, 0) << before.output;
    const auto after = host(kBundle, "--editor --report-input" + dragArgs(headless.bound.at(54), -100) + " --list" + in +
                                         (m_home / "after.wav").string());
    ASSERT_EQ(after.status, 0) << after.output;
    const auto reports = ZT::EFK::TEST::parseReports(after.output);
    ASSERT_EQ(reports.size(), 3u) << after.output;  // settled, after the drag, after the editor closed
    const float gain = reports[1].values.at(kHfGain);
    ASSERT_GT(gain, 0.5f);
    float gainDb = 0.f;
    ASSERT_TRUE(listedValue(after.output, kHfGain, gainDb)) << after.output;

    int channels = 0;
    const std::vector<float> a = ZT::EFK::TEST::readFloatWav(m_home / "before.wav", channels);
    ASSERT_EQ(channels, 2);
    const std::vector<float> b = ZT::EFK::TEST::readFloatWav(m_home / "after.wav", channels);
    ASSERT_EQ(a.size(), b.size());
    // At its own frequency the band at default gain leaves the level as it was: -15 dB RMS for a
    // sine of amplitude 0.25.
    const double levelBefore = ZT::EFK::TEST::levelOfSecondHalf(a, 2, 0);
    EXPECT_NEAR(levelBefore, 20 * std::log10(0.25 / std::sqrt(2.0)), 0.05);
    // The boost raises it, by no more than the band's gain.
    for (int c : {0, 1}) {
        const double rise = ZT::EFK::TEST::levelOfSecondHalf(b, 2, c) - levelBefore;
        EXPECT_GT(rise, 1.0);
        EXPECT_LE(rise, gainDb + 0.05);
    }
    // And it is the level an instance with that gain gives.
    int outs = 0;
    const std::vector<float> expected = ZT::EFK::TEST::processInProcess(sine, 1, {{kHfGain, gain}}, outs);
    ASSERT_EQ(outs, 2);
    EXPECT_NEAR(ZT::EFK::TEST::levelOfSecondHalf(b, 2, 0), ZT::EFK::TEST::levelOfSecondHalf(expected, 2, 0), 0.01);
}

TEST_F(EditorOnX11, EqClosingMidDragEndsTheGesture) {
    expectClosingMidDragEndsTheGesture(kBundle, 54, kHfGain);
}

TEST_F(EditorOnX11, EqAboutBoxIsModalToTheEditorAlone) {
    expectAboutBoxIsModalToTheEditorAlone(kBundle, "Mirel EQ", 54, kHfGain);
}

TEST_F(EditorOnX11, EqSavingThroughTheEntryMakesTheFolderAndGivesTheKeyboardBack) {
    expectSavingThroughTheEntryMakesTheFolderAndGivesTheKeyboardBack(kBundle, "Mirel EQ");
}

TEST_F(EditorOnX11, EqDropsOnTheNameEntryArriveFromTheFirst) { expectDropsOnTheNameEntryArriveFromTheFirst(kBundle); }

TEST_F(EditorOnX11, EqMenuRowsDrawOnTheMenusBackground) {
    expectMenuRowsDrawOnTheMenusBackground(kBundle);
}

TEST_F(EditorOnX11, EqDeletingAsksAndOnlyOkRemoves) { expectDeletingAsksAndOnlyOkRemoves(kBundle, "Mirel EQ"); }

TEST_F(EditorOnX11, EqReplacingAsksAndOnlyYesReplaces) { expectReplacingAsksAndOnlyYesReplaces(kBundle, "Mirel EQ", 54); }

TEST_F(EditorOnX11, EqAFailedSaveShowsItsReason) { expectAFailedSaveShowsItsReason(kBundle, "Mirel EQ"); }

TEST_F(EditorOnX11, EqWheelStepsMoveAKnobInOneGesture) { expectWheelStepsMoveAKnobInOneGesture(kBundle, 54, kHfGain); }

TEST_F(EditorOnX11, EqALostPressEndsTheGestureOnce) { expectALostPressEndsTheGestureOnce(kBundle, 54, kHfGain); }

// HMF Gain's and LF Freq's texts depend on HMF Q and LF Gain.
TEST(EqEditorOpenedByTheHost, ShownValueTextsFollowTheHostsDisplay) { ZT::EFK::TEST::expectShownValueTextsFollowTheHostsDisplay(); }

TEST(EqEditorOpenedByTheHost, TheModifiedMarkSurvivesReopening) { ZT::EFK::TEST::expectTheModifiedMarkSurvivesReopening(); }

TEST_F(EditorOnX11, EqBoxesOpenOverTheEditor) { expectBoxesOpenOverTheEditor(kBundle); }

TEST_F(EditorOnX11, EqABoxDestroyedByAnotherClientEndsAsCancel) {
    expectABoxDestroyedByAnotherClientEndsAsCancel(kBundle, "Mirel EQ", 54, kHfGain);
}

TEST_F(EditorOnX11, EqTabInTheEntryCommitsAsReturnDoes) { expectTabInTheEntryCommitsAsReturnDoes(kBundle, "Mirel EQ"); }

TEST_F(EditorOnX11, EqAMissingPresetFileIsToldInTheEditorsBox) {
    expectAMissingPresetFileIsToldInTheEditorsBox(kBundle, "Mirel EQ");
}

TEST_F(EditorOnX11, EqNoticesNameWhatTheyMean) { expectNoticesNameWhatTheyMean("Mirel EQ"); }

TEST_F(EditorOnX11, EqAFailedDeleteShowsItsReason) { expectAFailedDeleteShowsItsReason("Mirel EQ"); }

TEST_F(EditorOnX11, EqAMissingProgramPickedByTheHostIsToldInTheEditorsBox) {
    expectAMissingProgramPickedByTheHostIsToldInTheEditorsBox("Mirel EQ");
}

TEST_F(EditorOnX11, EqAMissingPresetLoadedRemotelyIsToldInTheEditorsBox) {
    expectAMissingPresetLoadedRemotelyIsToldInTheEditorsBox("Mirel EQ");
}
