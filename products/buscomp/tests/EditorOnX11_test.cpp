// The bus compressor's editor in the repository's host on a private X server: it looks as it
// does headless, every knob and switch drives exactly its parameter for the host (the VU knob
// none), and the audio processed next follows.
#include <cstdio>
#include <string>
#include <vector>

#include "EditorOnX11.h"

namespace {

using ZT::EFK::TEST::EditorOnX11;

constexpr const char* kBundle = "MirelBusComp.vst";
constexpr int kThreshold = 0;
constexpr int kRatio = 2;
constexpr int kDry = 7;

// Control id, host parameter index (-1: the meter, which has none), switch.
const std::vector<ZT::EFK::TEST::BoundControl> kControls = {
    {60, kThreshold, false}, {61, 1, false}, {58, 4, false},  {59, 5, false}, {56, 2, false}, {84, -1, false},
    {64, 10, true},          {65, 8, true},  {63, 7, false},  {66, 6, false}, {62, 9, false},
};

}  // namespace

TEST_F(EditorOnX11, BusCompScreenshotEqualsTheHeadlessRender) {
    expectScreenshotEqualsHeadlessRender(kBundle);
}

TEST_F(EditorOnX11, BusCompEveryKnobAndSwitchDrivesExactlyItsParameter) {
    expectEachControlDrivesExactlyItsParameter(kBundle, kControls);
}

// The value a "param" line of ztvsthost's --list shows for this index ("-24.0 dB" gives -24).
bool listedValue(const std::string& output, int index, float& value) {
    const std::string key = "param " + std::to_string(index) + "\t";
    const size_t at = output.find(key);
    if (at == std::string::npos) return false;
    const size_t text = output.find('\t', at + key.size());
    return text != std::string::npos && std::sscanf(output.c_str() + text + 1, "%f", &value) == 1;
}

// A loud stereo tone, processed before and after "Threshold" is dragged down, with the dry
// signal muted so that the output is the compressed signal alone: the gain reduction deepens
// as the compressor's static curve says, by the threshold's fall times (1 - 1/ratio), since the
// tone stays far above both thresholds.
TEST_F(EditorOnX11, BusCompThresholdDraggedDownDeepensTheGainReduction) {
    const ZT::EFK::TEST::HeadlessEditor headless = ZT::EFK::TEST::renderHeadless();
    ASSERT_EQ(headless.bound.count(60), 1u);
    std::vector<float> tone(size_t(44100) * 2);
    for (size_t i = 0; i < tone.size() / 2; ++i)
        tone[2 * i] = tone[2 * i + 1] = float(0.9 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 44100.0));
    ZT::EFK::TEST::writeFloatWav(m_home / "tone.wav", tone, 2);
    const std::string io = " --list --in " + (m_home / "tone.wav").string() + " --out ";
    const std::string dryOff = "--set " + std::to_string(kDry) + "=0 ";

    const auto before = host(kBundle, dryOff + io + (m_home / "before.wav").string());
    ASSERT_EQ(before.status, 0) << before.output;
    const auto after = host(kBundle, dryOff + "--editor --report-input" + dragArgs(headless.bound.at(60), 40) + io +
                                         (m_home / "after.wav").string());
    ASSERT_EQ(after.status, 0) << after.output;
    const auto reports = ZT::EFK::TEST::parseReports(after.output);
    ASSERT_EQ(reports.size(), 3u) << after.output;  // settled, after the drag, after the editor closed
    const float threshold = reports[1].values.at(kThreshold);
    ASSERT_LT(threshold, headless.values.at(kThreshold));
    float thresholdBefore = 0.f, thresholdAfter = 0.f, ratio = 0.f;
    ASSERT_TRUE(listedValue(before.output, kThreshold, thresholdBefore)) << before.output;
    ASSERT_TRUE(listedValue(after.output, kThreshold, thresholdAfter)) << after.output;
    ASSERT_TRUE(listedValue(after.output, kRatio, ratio)) << after.output;
    ASSERT_LT(thresholdAfter, thresholdBefore);
    ASSERT_GT(ratio, 1.f);

    int channels = 0;
    const std::vector<float> a = ZT::EFK::TEST::readFloatWav(m_home / "before.wav", channels);
    ASSERT_EQ(channels, 2);
    const std::vector<float> b = ZT::EFK::TEST::readFloatWav(m_home / "after.wav", channels);
    ASSERT_EQ(a.size(), b.size());
    // Gain reduction: what the output lacks of the input's level (makeup and output unchanged).
    const double input = ZT::EFK::TEST::levelOfSecondHalf(tone, 2, 0);
    const double deeper = double(thresholdBefore - thresholdAfter) * (1.0 - 1.0 / double(ratio));
    for (int c : {0, 1}) {
        const double reductionBefore = input - ZT::EFK::TEST::levelOfSecondHalf(a, 2, c);
        const double reductionAfter = input - ZT::EFK::TEST::levelOfSecondHalf(b, 2, c);
        EXPECT_GT(reductionBefore, 10.0);
        EXPECT_NEAR(reductionAfter - reductionBefore, deeper, 0.3);
    }
    // And it is what an instance with that threshold gives.
    int outs = 0;
    const std::vector<float> expected =
        ZT::EFK::TEST::processInProcess(tone, 2, {{kDry, 0.f}, {kThreshold, threshold}}, outs);
    ASSERT_EQ(outs, 2);
    EXPECT_NEAR(ZT::EFK::TEST::levelOfSecondHalf(b, 2, 0), ZT::EFK::TEST::levelOfSecondHalf(expected, 2, 0), 0.01);
}

TEST_F(EditorOnX11, BusCompClosingMidDragEndsTheGesture) {
    expectClosingMidDragEndsTheGesture(kBundle, 60, kThreshold);
}

TEST_F(EditorOnX11, BusCompAboutBoxIsModalToTheEditorAlone) {
    expectAboutBoxIsModalToTheEditorAlone(kBundle, "Mirel Bus Comp", 60, kThreshold);
}

TEST_F(EditorOnX11, BusCompSavingThroughTheEntryMakesTheFolderAndGivesTheKeyboardBack) {
    expectSavingThroughTheEntryMakesTheFolderAndGivesTheKeyboardBack(kBundle, "Mirel Bus Comp");
}

TEST_F(EditorOnX11, BusCompMenuRowsDrawOnTheMenusBackground) {
    expectMenuRowsDrawOnTheMenusBackground(kBundle);
}

TEST_F(EditorOnX11, BusCompDeletingAsksAndOnlyOkRemoves) { expectDeletingAsksAndOnlyOkRemoves(kBundle, "Mirel Bus Comp"); }

TEST_F(EditorOnX11, BusCompReplacingAsksAndOnlyYesReplaces) {
    expectReplacingAsksAndOnlyYesReplaces(kBundle, "Mirel Bus Comp", 60);
}

TEST_F(EditorOnX11, BusCompAFailedSaveShowsItsReason) { expectAFailedSaveShowsItsReason(kBundle, "Mirel Bus Comp"); }

TEST_F(EditorOnX11, BusCompWheelStepsMoveAKnobInOneGesture) {
    expectWheelStepsMoveAKnobInOneGesture(kBundle, 60, kThreshold);
}

TEST_F(EditorOnX11, BusCompALostPressEndsTheGestureOnce) { expectALostPressEndsTheGestureOnce(kBundle, 60, kThreshold); }

TEST(BusCompEditorOpenedByTheHost, ShownValueTextsFollowTheHostsDisplay) {
    ZT::EFK::TEST::expectShownValueTextsFollowTheHostsDisplay();
}

TEST(BusCompEditorOpenedByTheHost, TheModifiedMarkSurvivesReopening) { ZT::EFK::TEST::expectTheModifiedMarkSurvivesReopening(); }

TEST(BusCompEditorOpenedByTheHost, HoverValuesGoWhenThePointerLeavesTheEditor) {
    const ZT::EFK::TEST::HeadlessEditor headless = ZT::EFK::TEST::renderHeadless();
    ASSERT_EQ(headless.bound.count(60), 1u);
    const ZT::GP::Rect& r = headless.bound.at(60);
    ZT::EFK::TEST::expectHoverValuesGoWhenThePointerLeavesTheEditor({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

TEST_F(EditorOnX11, BusCompBoxesOpenOverTheEditor) { expectBoxesOpenOverTheEditor(kBundle); }

TEST_F(EditorOnX11, BusCompABoxDestroyedByAnotherClientEndsAsCancel) {
    expectABoxDestroyedByAnotherClientEndsAsCancel(kBundle, "Mirel Bus Comp", 60, kThreshold);
}

TEST_F(EditorOnX11, BusCompTabInTheEntryCommitsAsReturnDoes) {
    expectTabInTheEntryCommitsAsReturnDoes(kBundle, "Mirel Bus Comp");
}

TEST_F(EditorOnX11, BusCompAMissingPresetFileIsToldInTheEditorsBox) {
    expectAMissingPresetFileIsToldInTheEditorsBox(kBundle, "Mirel Bus Comp");
}

TEST_F(EditorOnX11, BusCompNoticesNameWhatTheyMean) { expectNoticesNameWhatTheyMean("Mirel Bus Comp"); }

TEST_F(EditorOnX11, BusCompAFailedDeleteShowsItsReason) { expectAFailedDeleteShowsItsReason("Mirel Bus Comp"); }
