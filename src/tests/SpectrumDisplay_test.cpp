// Spectrum analysers and the real-time spectrum display: spectra against a direct DFT, the
// lock-free hand-over from the audio side, and the display's frame steps against plain
// reference forms of the same arithmetic.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "HeadlessWindowSystem_LINUX.h"
#include "Init_UIA.h"
#include "PictureColumns_EFK.h"
#include "Picture_UIA.h"
#include "RealtimeAudioDisplayControl_EFK.h"
#include "Region_GP.h"
#include "RealtimeAudioSpectrumAnalyzer_EFK.h"
#include "SpectrumAnalyzer_EFK.h"
// This binary's operator new (beside the usage-tracking tests) allocates through malloc, which
// the support header counts.
#define ZT_ALLOC_COUNT_C_ONLY
#include "support/AllocationCounting.h"

using namespace ZT::EFK;
using COMP::RealtimeAudioSpectrumAnalyzer;
using COMP::SpectrumAnalyzer;
using GUI::RealtimeAudioDisplayControl;

namespace {

// Magnitudes of bins 0 .. n/2 - 1 of n samples (the rest zero), by the definition.
std::vector<double> dftMagnitudes(const float* x, int available, int n, double gain)
{
    std::vector<double> out(static_cast<size_t>(n / 2));
    for (int k = 0; k < n / 2; ++k) {
        double re = 0, im = 0;
        // Samples past the available ones count as zero, so the sum may stop early, while the
        // phase still divides by the full n. That is exactly zero padding.
        for (int t = 0; t < std::min(available, n); ++t) {
            const double a = 2.0 * std::numbers::pi * k * t / n;
            re += x[t] * std::cos(a);
            im -= x[t] * std::sin(a);
        }
        // For a sine of amplitude A on a whole bin the sum has magnitude A * n / 2, so a gain of 2
        // / n returns A.
        out[static_cast<size_t>(k)] = std::hypot(re, im) * gain;
    }
    return out;
}

// The phase offset of 0.3 gives the spectrum both a real and an imaginary part, so an analyser
// that lost one of them would show a wrong magnitude.
std::vector<float> sine(int count, double cyclesPerSample, float amplitude)
{
    std::vector<float> x(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        x[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * cyclesPerSample * i + 0.3));
    return x;
}

// One block of memory with a pointer to the start of each frame, the form analyze() takes. The
// pointers refer to this object's own store, so a copy would still point into the original.
struct Outputs {
    Outputs(int frames, int bins, float fill) : store(static_cast<size_t>(frames * bins), fill)
    {
        for (int i = 0; i < frames; ++i)
            ptrs.push_back(store.data() + i * bins);
    }
    std::vector<float> store;
    std::vector<float*> ptrs;
};

}  // namespace

TEST(SpectrumAnalyzer, ScaledSinePeaksInItsBinWithItsAmplitude)
{
    const int n = 256;
    for (const auto& [bin, amplitude] : {std::pair{8, 1.0f}, {37, 0.25f}, {100, 0.5f}}) {
        SpectrumAnalyzer analyzer;
        ASSERT_TRUE(analyzer.setup(3, n, false));
        // The frequency is a whole number of periods per frame, for example 8 in 256 samples, so
        // all the energy belongs in one bin and any other bin has to stay near zero.
        const auto x = sine(3 * n, static_cast<double>(bin) / n, amplitude);
        // The fill of -1 cannot be a magnitude, so a bin that was never written fails the checks.
        Outputs out(3, n / 2, -1.0f);
        ASSERT_EQ(analyzer.analyze(x.data(), out.ptrs.data(), 3 * n, true), 3);
        for (int f = 0; f < 3; ++f) {
            const float* m = out.ptrs[static_cast<size_t>(f)];
            EXPECT_NEAR(m[bin], amplitude, 1e-4f) << bin;
            for (int k = 0; k < n / 2; ++k) {
                if (k != bin) {
                    EXPECT_LT(m[k], 1e-4f) << bin << " leaks into " << k;
                }
            }
        }
    }
}

TEST(SpectrumAnalyzer, FramesMatchTheDefinitionAndShortInputIsZeroPadded)
{
    const int n = 64;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(150);
    for (float& v : x)
        v = d(rng);
    // Hop 50: frame 0 has all its samples, frame 1 reaches past the data by 14, frame 2 by 64.
    SpectrumAnalyzer analyzer;
    ASSERT_TRUE(analyzer.setup(3, n, false));
    Outputs out(3, n / 2, -1.0f);
    ASSERT_EQ(analyzer.analyze(x.data(), out.ptrs.data(), 150, false), 3);
    for (int f = 0; f < 3; ++f) {
        // The reference starts f * 50 samples in and sees 150, 100 and 50 remaining samples. The
        // last frame therefore has 50 of its 64 and is padded with 14 zeros.
        const auto ref = dftMagnitudes(x.data() + f * 50, 150 - f * 50, n, 1.0);
        for (int k = 0; k < n / 2; ++k)
            EXPECT_NEAR(out.ptrs[static_cast<size_t>(f)][k], ref[static_cast<size_t>(k)], 2e-4) << f << "/" << k;
    }
    // An input shorter than one frame.
    ASSERT_TRUE(analyzer.setup(1, n, false));
    Outputs one(1, n / 2, -1.0f);
    ASSERT_EQ(analyzer.analyze(x.data(), one.ptrs.data(), 10, true), 1);
    // Scaling uses the frame size of 64 and not the 10 samples supplied, so a short input gives
    // proportionally lower levels.
    const auto ref = dftMagnitudes(x.data(), 10, n, 2.0 / n);
    for (int k = 0; k < n / 2; ++k)
        EXPECT_NEAR(one.store[static_cast<size_t>(k)], ref[static_cast<size_t>(k)], 1e-5) << k;
}

TEST(SpectrumAnalyzer, NoFramesReturnsZeroAndWritesNothing)
{
    // A frame count of zero or less has to be refused by setup(), and a later analyze() must then
    // return 0 without touching its output.
    for (int frames : {0, -3}) {
        SpectrumAnalyzer analyzer;
        EXPECT_FALSE(analyzer.setup(frames, 64, true));
        float out = 42.0f;
        float* outputs[] = {&out};
        const float x[4] = {1, 2, 3, 4};
        EXPECT_EQ(analyzer.analyze(x, outputs, 4, true), 0);
        EXPECT_EQ(out, 42.0f);
    }
}

TEST(RealtimeAudioSpectrumAnalyzer, HandsSpectraOverInOrderAndDropsWhenFull)
{
    const int n = 64;
    RealtimeAudioSpectrumAnalyzer rt;
    ASSERT_TRUE(rt.setupRealtime(n, false, 3));
    std::vector<float> dest(n / 2, 7.0f);
    // With nothing queued the call returns false and leaves the destination as it was, so a caller
    // can keep showing its last spectrum.
    EXPECT_FALSE(rt.getCurrentSpectrum(dest.data()));
    EXPECT_EQ(dest, std::vector<float>(n / 2, 7.0f));
    EXPECT_EQ(rt.getPendingCount(), 0);

    std::vector<std::vector<float>> blocks;
    // The four blocks peak in bins 4, 7, 10 and 13, so a spectrum handed over out of order cannot
    // match its reference.
    for (int i = 0; i < 4; ++i)
        blocks.push_back(sine(n, (4.0 + 3 * i) / n, 0.5f));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rt.pushSpectrum(blocks[static_cast<size_t>(i)].data(), n));
    EXPECT_FALSE(rt.pushSpectrum(blocks[3].data(), n));  // no free buffer: dropped
    EXPECT_EQ(rt.getPendingCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The oldest spectrum comes out first, and each read lowers the pending count by one: 2,
        // 1, 0.
        ASSERT_TRUE(rt.getCurrentSpectrum(dest.data()));
        EXPECT_EQ(rt.getPendingCount(), 2 - i);
        const auto ref = dftMagnitudes(blocks[static_cast<size_t>(i)].data(), n, n, 2.0 / n);
        for (int k = 0; k < n / 2; ++k)
            EXPECT_NEAR(dest[static_cast<size_t>(k)], ref[static_cast<size_t>(k)], 1e-5) << i << "/" << k;
    }
    EXPECT_FALSE(rt.getCurrentSpectrum(dest.data()));
    EXPECT_TRUE(rt.pushSpectrum(blocks[3].data(), n));  // buffers came back
}

TEST(RealtimeAudioSpectrumAnalyzer, TheAudioSideAllocatesNothing)
{
    const int n = 512;
    {
        // Proves that the counter works at all; without this, a count of zero further down would
        // mean nothing.
        zt_alloc_test::Counting counting;  // the counter sees what set-up takes
        RealtimeAudioSpectrumAnalyzer other;
        ASSERT_TRUE(other.setupRealtime(64, false, 2));
        EXPECT_GT(counting.count(), 2u);
    }
    RealtimeAudioSpectrumAnalyzer rt;
    ASSERT_TRUE(rt.setupRealtime(n, true, 8));
    // The block and the destination are allocated before counting starts, so only the analyser's
    // own calls are measured.
    const auto block = sine(n, 0.01, 0.5f);
    std::vector<float> dest(n / 2);
    int pushed = 0, taken = 0;
    uint64_t allocations = 0;
    {
        zt_alloc_test::Counting counting;
        // Five groups of 20 pushes, each followed by a full drain. With 8 buffers a group gets 8
        // through and drops 12, which gives 40 pushed and 40 taken.
        for (int i = 0; i < 100; ++i) {
            pushed += rt.pushSpectrum(block.data(), n) ? 1 : 0;  // full queue from the 9th on
            if (i % 20 == 19)
                while (rt.getCurrentSpectrum(dest.data()))
                    ++taken;
        }
        // Read before the EXPECT macros run, so nothing they allocate can enter the count.
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(pushed, 5 * 8);
    EXPECT_EQ(taken, 5 * 8);
}

namespace {

// A sample source that can hold a caller inside fillSampleBuffer(), which lets a test act while a
// frame is known to be in progress.
class TestSource : public GUI::IDisplaySampleSource {
public:
    void fillSampleBuffer(float* buffer, int capacity) override
    {
        m_iCount = std::min(capacity, static_cast<int>(m_samples.size()));
        std::copy(m_samples.begin(), m_samples.begin() + m_iCount, buffer);
        // Raised after the copy and before the wait, so whoever sees it knows that the caller is
        // inside this method and stays there while m_bHold is set.
        m_bInFill.store(true);
        while (m_bHold.load())
            std::this_thread::yield();
    }
    // Reports what the last fill delivered, after the cut to the capacity, and not the size of the
    // stored samples.
    int getSampleCount() const override { return m_iCount; }
    // Reading the flag clears it, so one set() is reported as one change.
    bool hasChanged() override { return m_bChanged.exchange(false); }
    void set(std::vector<float> samples)
    {
        // The samples are stored before the flag is raised, so a reader that sees the change finds
        // the new data. Nothing guards the vector itself, so no fill may be running during this
        // call.
        m_samples = std::move(samples);
        m_bChanged = true;
    }

    std::vector<float> m_samples;
    int m_iCount = 0;
    std::atomic<bool> m_bChanged{false};
    std::atomic<bool> m_bInFill{false};
    std::atomic<bool> m_bHold{false};
};

class TestDisplay : public RealtimeAudioDisplayControl {
public:
    TestDisplay(int width, int height)
    {
        // No view hosts the control here, so the constructor sets the rectangle and then calls
        // onInit() by hand.
        setPosition(ZT::GP::Rect(0, 0, width, height));
        onInit(nullptr);
    }
    using RealtimeAudioDisplayControl::doThreadWork;
    uint32_t pixel(int x, int y) const { return getOffscreenPicture().getData()[y * getImageWidth() + x]; }
};

// Bins 1..height of a 2*height-point FFT, one per row, identity gains.
RealtimeAudioDisplayControl::tSetup simpleSetup(int height)
{
    RealtimeAudioDisplayControl::tSetup s;
    // For height 8 this gives 32 points and 16 magnitude bins, of which rows 0 to 7 take bins 1 to
    // 8.
    s.fftSize = 4 * height;
    s.window = false;
    s.sampleCapacity = 4096;
    s.firstBin = 1;
    for (int r = 0; r < height; ++r)
        s.binToRow.push_back(r);
    s.colourGains = {0.5f, 1.0f, 0.25f};
    return s;
}

}  // namespace

TEST(RealtimeAudioDisplay, SetUpRefusesMappingsOutsideThePicture)
{
    const int h = 8;
    TestSource source;
    RealtimeAudioSpectrumAnalyzer rt;
    // A 64-point analyser has 32 bins, numbered 0 to 31. With eight rows, a first bin of 30 would
    // reach bin 37, which is the case refused below.
    ASSERT_TRUE(rt.setupRealtime(64, false, 4));
    TestDisplay display(12, h);
    using Edit = void (*)(RealtimeAudioDisplayControl::tSetup&);
    const struct {
        const char* what;
        Edit edit;
        bool ok;
    } cases[] = {
        {"valid", [](auto&) {}, true},
        {"row = height", [](auto& s) { s.binToRow[3] = 8; }, false},
        {"negative row", [](auto& s) { s.binToRow[0] = -1; }, false},
        {"gap past the bottom", [](auto& s) { s.gaps = {{2, 8}}; }, false},
        {"gap inside", [](auto& s) { s.gaps = {{2, 7}}; }, true},
        {"bins past the real-time spectrum", [](auto& s) { s.firstBin = 30; }, false},
        {"row gains of the wrong length", [](auto& s) { s.rowGains = {1.0f}; }, false},
        {"empty level range", [](auto& s) { s.rtRange = {0.0f, 0.0f}; }, false},
        {"undefined colour mode", [](auto& s) { s.colourMode = 3; }, false},
    };
    for (const auto& c : cases) {
        // Every case edits a fresh valid set-up, so a refusal can only come from that one edit.
        auto s = simpleSetup(h);
        c.edit(s);
        EXPECT_EQ(display.configure(s, &source, &rt), c.ok) << c.what;
        // The display was ready after the first, valid case, so this also checks that a refused
        // set-up takes readiness away again.
        EXPECT_EQ(display.isReady(), c.ok) << c.what;
    }
    EXPECT_FALSE(display.configure(simpleSetup(h), &source, nullptr));
}

TEST(RealtimeAudioDisplay, KeepsItsBackgroundUntilSetUpAndActive)
{
    TestSource source;
    source.set(sine(512, 0.1, 1.0f));
    RealtimeAudioSpectrumAnalyzer rt;
    ASSERT_TRUE(rt.setupRealtime(64, false, 4));
    TestDisplay display(12, 8);
    auto s = simpleSetup(8);
    s.colourGains = {1, 1, 1};
    auto allBackground = [&] {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                if (display.pixel(x, y) != 0xFF101215u)
                    return false;
        return true;
    };
    EXPECT_TRUE(allBackground());
    // The return value stays true even when there is nothing to draw.
    EXPECT_TRUE(display.doThreadWork());
    EXPECT_TRUE(allBackground()) << "no set-up";
    ASSERT_TRUE(display.configure(s, &source, &rt));
    EXPECT_TRUE(display.doThreadWork());
    EXPECT_TRUE(allBackground()) << "set up, not active";
    display.setActive(true);
    EXPECT_TRUE(display.doThreadWork());
    EXPECT_FALSE(allBackground()) << "active";
}

TEST(PictureColumns, ScrollNewestFirstAndTransposeRowByRow)
{
    GUI::PictureColumns<float> columns;
    const int count = 3, height = 21;  // more rows than one transposing block
    columns.resize(count, height);
    // Four steps into three columns, so the last one pushes the first out. The column handed back
    // has to be zeroed at that point too, which the assertion inside checks.
    for (int step = 1; step <= 4; ++step) {
        float* c = columns.proceed();
        for (int r = 0; r < height; ++r) {
            ASSERT_EQ(c[r], 0.0f);
            c[r] = static_cast<float>(100 * step + r);
        }
    }
    std::vector<float> image(static_cast<size_t>(count * height), -1.0f);
    columns.transposeInto(image.data());
    // Column 0 is the newest: x = 0 holds step 4 with 400 + r, x = 2 holds step 2 with 200 + r,
    // and step 1 has scrolled away.
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < count; ++x)
            EXPECT_EQ(image[static_cast<size_t>(r * count + x)], static_cast<float>(100 * (4 - x) + r)) << r << "," << x;
}

TEST(PictureControl, DrawingCopiesThePictureIntoTheRegionWithinTheTargetsClip)
{
    TestDisplay display(12, 8);
    // The size stays 12 by 8; the offset shows whether drawing maps target coordinates back to the
    // picture correctly.
    display.setPosition(ZT::GP::Rect(5, 3, 17, 11));
    display.onInit(nullptr);
    const uint32_t bg = 0xFF101215u, black = 0xFF000000u;
    const struct {
        bool clip;
        int firstColumn;
    } cases[] = {{false, 5}, {true, 7}};
    for (const auto& c : cases) {
        ZT::UIA::Picture target;
        ASSERT_TRUE(target.setSize(30, 20, true));
        target.clear(black);
        if (c.clip)
            target.setClipRect(ZT::GP::Rect(7, 0, 30, 20));
        // The region ends at x = 10, so of the control's columns 5 to 16 only 5 to 9 may be drawn.
        // The clip at 7 narrows that to 7 to 9.
        const ZT::GP::Region region(ZT::GP::Rect(0, 0, 10, 20));
        EXPECT_TRUE(display.onDraw(target, region));
        // Drawing must leave the target's clip state as it found it.
        EXPECT_EQ(target.isClipActive(), c.clip);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool inside = x >= c.firstColumn && x < 10 && y >= 3 && y < 11;
                ASSERT_EQ(target.getPixelUC(x, y), inside ? bg : black) << x << "," << y << " clip " << c.clip;
            }
    }
}

TEST(RealtimeAudioDisplay, AFrameAsksTheMainThreadForARedraw)
{
    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
    ASSERT_TRUE(ZT::UIA::Lib::init());
    {
        // This inner block destroys the display and its analyser before the library is shut down.
        TestSource source;
        source.set(sine(512, 0.1, 1.0f));
        RealtimeAudioSpectrumAnalyzer rt;
        ASSERT_TRUE(rt.setupRealtime(64, false, 4));
        TestDisplay display(12, 8);
        ASSERT_TRUE(display.configure(simpleSetup(8), &source, &rt));
        display.setActive(true);
        // Set-up may already have asked for a redraw; clearing that leaves only what the frame
        // itself causes.
        display.resetInvalidAspects();
        std::thread worker([&] { display.doThreadWork(); });  // as the display's own worker
        worker.join();
        EXPECT_EQ(display.getInvalidAspects(), 0u);  // never touched off the main thread
        // Runs the work queued for the main thread, which is where the redraw request has to take
        // effect.
        ws.runUntilIdle();
        EXPECT_NE(display.getInvalidAspects(), 0u);
    }
    ZT::UIA::Lib::deInit();
}

TEST(RealtimeAudioDisplay, CrossFadesFivePercentThenSettlesOnAnExactCopy)
{
    const int w = 8, h = 8;
    TestSource source;
    RealtimeAudioSpectrumAnalyzer rt;
    ASSERT_TRUE(rt.setupRealtime(64, false, 4));
    TestDisplay display(w, h);
    auto s = simpleSetup(h);  // blur is the identity: neighbour 0, edge and gain 1
    s.irRange = {-60.0f, 0.0f};
    ASSERT_TRUE(display.configure(s, &source, &rt));
    display.setActive(true);
    // With 32 points this is bin 3, shown in row 2; the second signal below is bin 7, in row 6, so
    // the two images are bound to differ.
    source.set(sine(1024, 3.0 / 32, 1.0f));
    // The cap of 2000 frames turns a fade that never completes into a failed check instead of an
    // endless loop.
    auto settle = [&] {
        for (int i = 0; i < 2000 && display.getCrossFade() < 1.0f; ++i)
            display.renderFrame();
    };
    display.renderFrame();
    settle();
    ASSERT_EQ(display.getCrossFade(), 1.0f);
    // Copied, because later frames overwrite the shown image in place.
    const std::vector<float> a(display.getShownImage(), display.getShownImage() + w * h);

    source.set(sine(1024, 7.0 / 32, 0.5f));
    // The fade still stands at 1 from the first image, so settle() alone would return at once.
    // This frame picks up the new samples and starts the next fade at 0.05.
    display.renderFrame();
    const float* b = display.getNewImage();
    ASSERT_NE(std::memcmp(a.data(), b, sizeof(float) * w * h), 0);
    EXPECT_FLOAT_EQ(display.getCrossFade(), 0.05f);
    for (int i = 0; i < w * h; ++i)
        EXPECT_NEAR(display.getShownImage()[i], 0.95f * a[static_cast<size_t>(i)] + 0.05f * b[i], 1e-6f) << i;
    settle();
    EXPECT_EQ(display.getCrossFade(), 1.0f);
    // Compared bit for bit: the end of the fade has to be a true copy, as a sum of weighted values
    // could differ in the last bits.
    EXPECT_EQ(std::memcmp(display.getShownImage(), b, sizeof(float) * w * h), 0);
}

TEST(RealtimeAudioDisplay, ColumnsMapLevelsToTheirRangeAndHoldRealtimeFalls)
{
    const int h = 4;
    TestSource source;
    RealtimeAudioSpectrumAnalyzer rt;
    ASSERT_TRUE(rt.setupRealtime(64, false, 4));
    TestDisplay display(4, h);
    auto s = simpleSetup(h);
    s.firstBin = 0;
    // Bins 0 to 4 go to rows 0, 1, 2, 2 and 3.
    s.binToRow = {0, 1, 2, 2, 3};  // two bins add up in row 2
    ASSERT_TRUE(display.configure(s, &source, &rt));
    auto level = [](float db) { return std::pow(10.0f, db / 20.0f); };
    float out[h];
    // Long-term column in (-140, 0): silence is -120 dB.
    std::vector<float> spectrum(32, 0.0f);
    // Bin 0 stays silent and is taken as -120 dB, which maps to 20 / 140 in row 0. The two -40 dB
    // bins add as amplitudes, giving about -34 dB, or 106 / 140, in row 2. The +10 dB bin is
    // clamped to 1.
    spectrum[1] = level(-20.0f);
    spectrum[2] = level(-40.0f);
    spectrum[3] = level(-40.0f);
    spectrum[4] = level(10.0f);
    display.renderColumn(spectrum.data(), out, false, -140.0f, 0.0f);
    // Row 0 at the bottom: out[3] is row 0.
    EXPECT_NEAR(out[3], 20.0f / 140.0f, 1e-6f);
    EXPECT_NEAR(out[2], 120.0f / 140.0f, 1e-5f);
    EXPECT_NEAR(out[1], (140.0f - 40.0f + 20.0f * std::log10(2.0f)) / 140.0f, 1e-5f);
    EXPECT_EQ(out[0], 1.0f);  // above the ceiling

    // Real-time column of one row: a falling level shows the previous one minus 10 dB.
    const struct {
        float db;
        float shown;
    } steps[] = {{-30, -30}, {-35, -40}, {-60, -45}, {-50, -50}, {-50, -60}, {-20, -20}};
    std::vector<float> rtSpectrum(32, 0.0f);
    for (const auto& st : steps) {
        rtSpectrum[1] = level(st.db);
        display.renderColumn(rtSpectrum.data(), out, true, -100.0f, 0.0f);
        EXPECT_NEAR(out[2], (st.shown + 100.0f) / 100.0f, 1e-5f) << st.db;
    }
}

TEST(RealtimeAudioDisplay, GapsAreFilledOnAStraightLine)
{
    const int h = 6;
    TestSource source;
    RealtimeAudioSpectrumAnalyzer rt;
    ASSERT_TRUE(rt.setupRealtime(64, false, 4));
    TestDisplay display(4, h);
    auto s = simpleSetup(h);
    s.firstBin = 0;
    // Two bins set rows 0 and 4 and leave rows 1 to 3 for the gap to fill.
    s.binToRow = {0, 4};
    s.gaps = {{0, 4}, {5, 5}};
    ASSERT_TRUE(display.configure(s, &source, &rt));
    std::vector<float> spectrum(32, 0.0f);
    spectrum[0] = 1.0f;               // 0 dB
    spectrum[1] = std::pow(10.f, -2); // -40 dB
    float out[h];
    display.renderColumn(spectrum.data(), out, false, -120.0f, 0.0f);
    // The line is straight in decibels, not in amplitude: row 2 lies at -20 dB, while the mean of
    // the amplitudes 1 and 0.01 would be about -6 dB. Row 5 gets no bin, and its gap of a single
    // row leaves it at the silence level.
    const float dB[h] = {0, -10, -20, -30, -40, -120};
    for (int r = 0; r < h; ++r)
        EXPECT_NEAR(out[h - 1 - r], (dB[r] + 120.0f) / 120.0f, 1e-5f) << r;
}

namespace {

// The blur as its definition reads, one value at a time.
void referenceBlur(std::vector<float>& x, int w, int h, float n, float e, float g)
{
    auto at = [&](int r, int c) -> float& { return x[static_cast<size_t>(r * w + c)]; };
    for (int r = 0; r < h; ++r) {
        at(r, 0) = at(r, 0) * e;
        for (int c = 1; c < w; ++c)
            at(r, c) = at(r, c) + n * at(r, c - 1);
        at(r, w - 1) = at(r, w - 1) * e;
        for (int c = w - 2; c >= 0; --c)
            at(r, c) = at(r, c) + n * at(r, c + 1);
    }
    for (int c = 0; c < w; ++c) {
        at(0, c) = at(0, c) * e;
        for (int r = 1; r < h; ++r)
            at(r, c) = at(r, c) + n * at(r - 1, c);
        // With a height of 1 this is the same cell as above, so it is scaled by the edge factor
        // twice.
        at(h - 1, c) = at(h - 1, c) * e;
        for (int r = h - 2; r >= 0; --r)
            at(r, c) = at(r, c) + n * at(r + 1, c);
    }
    for (float& v : x)
        v = v * g;
}

uint32_t referencePixel(float x, int mode, const float gains[3], float brightness)
{
    // The same colour as the 0xFF101215 that the other tests expect of an untouched picture.
    const float background[3] = {16, 18, 21};
    float c[3];
    c[mode] = gains[mode] * brightness * x;
    // The other two channels derive from the main one, so that has to be computed first. In mode
    // 1, channel 2 is gains[2] * c[1] and channel 0 is gains[0] * c[1], both from the value before
    // any clamping.
    for (int k = 1; k < 3; ++k)
        c[(mode + k) % 3] = gains[(mode + k) % 3] * c[mode];
    uint32_t p = 0xFF000000u;
    // A negative value is raised to 0 before the background is added, and the sum is cut at 255
    // afterwards, so a pixel never gets darker than the background. The cast drops the fraction.
    // Channel 0 lands in bits 16 to 23 and channel 2 in the lowest byte.
    for (int k = 0; k < 3; ++k)
        p += static_cast<uint32_t>(std::min(255.0f, std::max(0.0f, c[k] * 255.0f) + background[k])) << (16 - 8 * k);
    return p;
}

}  // namespace

TEST(RealtimeAudioDisplay, BlurAndColourEqualTheirReferenceAtAnyWidth)
{
    TestSource source;
    RealtimeAudioSpectrumAnalyzer rt;
    ASSERT_TRUE(rt.setupRealtime(64, false, 4));
    std::mt19937 rng(3);
    // Reaches below 0 and above 1 so that both clamps in the colouring are exercised.
    std::uniform_real_distribution<float> d(-0.2f, 1.3f);
    // 512 divides evenly by any small power of two, while 510 leaves a remainder of 2 after groups
    // of four. A height of 1 makes the first and last row the same.
    for (int w : {510, 512})
        for (int h : {11, 1}) {
            TestDisplay display(w, h);
            // One mapped row fits either height; the blur and the colouring get their image
            // directly, so the mapping plays no part.
            auto s = simpleSetup(1);
            s.blurNeighbour = 0.45f;
            s.blurEdge = 0.7f;
            s.blurGain = 0.35f;
            ASSERT_TRUE(display.configure(s, &source, &rt));
            std::vector<float> image(static_cast<size_t>(w * h));
            for (float& v : image)
                v = d(rng);
            std::vector<float> ref = image;
            std::copy(image.begin(), image.end(), display.getShownImage());
            display.blurImage(display.getShownImage());
            referenceBlur(ref, w, h, 0.45f, 0.7f, 0.35f);
            // Bitwise equality means that the blur has to keep the reference's order of
            // operations; a regrouped sum that is equal on paper may round differently.
            EXPECT_EQ(std::memcmp(ref.data(), display.getShownImage(), sizeof(float) * ref.size()), 0) << w << "x" << h;

            for (int mode : {0, 1, 2}) {
                const float gains[3] = {0.9f, 0.6f, 1.4f};
                s.colourMode = mode;
                s.colourGains = {gains[0], gains[1], gains[2]};
                // The colour settings take effect through a set-up, so each mode needs its own.
                ASSERT_TRUE(display.configure(s, &source, &rt));
                display.colorizeToOffscreenPicture(image.data(), 0.8f);
                // Mismatches are counted and checked once, so a broken mode gives one message and
                // not thousands.
                int wrong = 0;
                for (int i = 0; i < w * h; ++i)
                    wrong += display.pixel(i % w, i / w) != referencePixel(image[static_cast<size_t>(i)], mode, gains, 0.8f);
                EXPECT_EQ(wrong, 0) << w << "x" << h << " mode " << mode;
            }
        }
}

TEST(RealtimeAudioDisplay, ARealtimeFrameLightsOnlyWhereTheLongTermImageHasEnergy)
{
    const int w = 4, h = 4;
    TestSource source;
    source.set(sine(2048, 2.0 / 16, 1.0f));  // bin 2 of 16: row 1
    RealtimeAudioSpectrumAnalyzer rt;
    ASSERT_TRUE(rt.setupRealtime(16, false, 4));
    TestDisplay display(w, h);
    auto s = simpleSetup(h);
    s.firstBin = 1;
    s.binToRow = {0, 1, 2, 3};
    s.fftSize = 16;
    s.irRange = {-40.0f, 30.0f};
    s.rtRange = {-40.0f, 0.0f};
    ASSERT_TRUE(display.configure(s, &source, &rt));
    display.setActive(true);
    // Lets the long-term image settle first, so that the frame under test is not mixed with a
    // running fade.
    for (int i = 0; i < 200 && display.getCrossFade() < 1.0f; ++i)
        display.renderFrame();
    const auto block = sine(16, 2.0 / 16, 1.0f);
    ASSERT_TRUE(rt.pushSpectrum(block.data(), 16));
    display.renderFrame();
    EXPECT_EQ(rt.getPendingCount(), 0);
    // The newest spectrum is column 0; the others are still silent.
    const float* rtImage = display.getRTImage();
    EXPECT_GT(rtImage[(h - 1 - 1) * w + 0], 0.9f);
    EXPECT_EQ(rtImage[(h - 1 - 1) * w + 1], 0.0f);
    const float* shown = display.getShownImage();
    const float* out = display.getOutputImage();
    // The real-time part is multiplied by the shown image, so where that is 0 the output is 0
    // however loud the live signal is. With both at 1 the output is 0.3 + 0.5 = 0.8.
    for (int i = 0; i < w * h; ++i)
        EXPECT_NEAR(out[i], shown[i] * 0.3f + rtImage[i] * 0.5f * shown[i], 1e-6f) << i;
}

TEST(RealtimeAudioDisplay, DestroyedInTheMiddleOfAFrame)
{
    TestSource source;
    source.set(sine(4096, 0.05, 1.0f));
    RealtimeAudioSpectrumAnalyzer rt;
    ASSERT_TRUE(rt.setupRealtime(256, true, 16));
    std::atomic<bool> audio{true};
    // Keeps pushing while displays come and go; once the queue is full the surplus is dropped, so
    // this thread never waits for a display.
    std::thread audioThread([&] {
        const auto block = sine(256, 0.02, 0.5f);
        while (audio.load()) {
            rt.pushSpectrum(block.data(), 256);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 3; ++round) {
        auto* display = new TestDisplay(64, 32);
        auto s = simpleSetup(32);
        s.fftSize = 256;
        s.sampleCapacity = 4096;
        ASSERT_TRUE(display->configure(s, &source, &rt));
        display->setActive(true);
        // The order matters: clear the old mark and raise the hold first, then report a change, so
        // that the next frame fetches samples and gets caught there. No display exists yet at this
        // point of the round, so nothing reads these fields meanwhile.
        source.m_bInFill = false;
        source.m_bHold = true;
        source.set(source.m_samples);
        display->invokeThread();
        // From here on the worker is known to be in the middle of a frame.
        while (!source.m_bInFill.load())
            std::this_thread::yield();
        // The delete below blocks this thread until the frame ends, so another thread has to lift
        // the hold. The 20 ms give the destructor time to start while the frame is still held.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            source.m_bHold = false;
        });
        delete display;  // waits for the frame, then frees
        release.join();
    }
    // The audio thread uses the analyser by reference, so it has to be joined before the locals
    // are destroyed.
    audio = false;
    audioThread.join();
}
