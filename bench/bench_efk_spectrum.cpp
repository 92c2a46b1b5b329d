// The spectrum display's costs, each beside a reference measured in the same run:
// - analyse 512 frames of 2048 samples, against the same 512 bare FFT executions;
// - one real-time column (audio-side push, hand-over and column), against one bare FFT;
// - blur and colour of a 512 x 256 image, against a copy of the image;
// - a whole frame without a new long-term image, against the same copy.
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "RealtimeAudioDisplayControl_EFK.h"
#include "RealtimeAudioSpectrumAnalyzer_EFK.h"
#include "SpectrumAnalyzer_EFK.h"

using namespace ZT::EFK;

namespace {

// One long-term image covers 512 columns at 256 samples each plus one full transform, so the
// source holds 512 * 256 + 2048 = 133120 samples.
constexpr int kFFT = 2048;
constexpr int kFrames = 512;
constexpr int kWidth = 512;
constexpr int kHeight = 256;

// Sum of two fixed sines, so every run and every reference works on the same data; the peak stays
// within 0.5 + 0.25 = 0.75.
std::vector<float> signal(size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = 0.5f * std::sin(0.013f * static_cast<float>(i)) + 0.25f * std::sin(0.31f * static_cast<float>(i));
    return x;
}

// A bare split real-to-complex transform of n points.
struct BareFFT {
    // Allocates n real inputs and n / 2 + 1 outputs for each of the real and imaginary parts, 1025
    // each for 2048 points, because a real transform yields the bins from DC up to and including
    // Nyquist.
    explicit BareFFT(int n) : size(n)
    {
        in = fftwf_alloc_real(static_cast<size_t>(n));
        re = fftwf_alloc_real(static_cast<size_t>(n / 2 + 1));
        im = fftwf_alloc_real(static_cast<size_t>(n / 2 + 1));
        const auto x = signal(static_cast<size_t>(n));
        // Filling the input before planning works only because FFTW_ESTIMATE leaves the arrays
        // alone; a measuring planner flag would overwrite them, and the copy would have to follow
        // the plan.
        std::memcpy(in, x.data(), sizeof(float) * static_cast<size_t>(n));
        // FFTW's planner is not thread-safe, so plan creation takes the mutex that the analyser
        // class exposes for this.
        std::lock_guard lock(COMP::SpectrumAnalyzer::s_fftwInitMutex);
        fftw_iodim dim{n, 1, 1};
        plan = fftwf_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, in, re, im, FFTW_ESTIMATE);
    }
    ~BareFFT()
    {
        // Destroying a plan touches planner state too and needs the same lock as creating one.
        std::lock_guard lock(COMP::SpectrumAnalyzer::s_fftwInitMutex);
        fftwf_destroy_plan(plan);
        fftwf_free(in);
        fftwf_free(re);
        fftwf_free(im);
    }
    // Execution needs no lock, so none is timed. The out-of-place real transform keeps its input,
    // so each call transforms the same samples.
    void run() { fftwf_execute_split_dft_r2c(plan, in, re, im); }
    int size;
    float* in;
    float* re;
    float* im;
    fftwf_plan plan;
};

class Source : public GUI::IDisplaySampleSource {
public:
    Source() : m_samples(signal(kWidth * 256 + kFFT)) {}
    void fillSampleBuffer(float* buffer, int capacity) override
    {
        // Copies the smaller of the two sizes; if capacity exceeds the signal, the rest of the
        // buffer is left as it was.
        std::memcpy(buffer, m_samples.data(), sizeof(float) * std::min(m_samples.size(), static_cast<size_t>(capacity)));
    }
    int getSampleCount() const override { return static_cast<int>(m_samples.size()); }
    bool hasChanged() override { return false; }

private:
    std::vector<float> m_samples;
};

// A 512 x 256 display over a 2048-point analysis: bins on a logarithmic row scale, the rows
// no bin reaches interpolated.
struct Display {
    Display()
    {
        realtime.setupRealtime(kFFT, true, 64);
        display.setPosition(ZT::GP::Rect(0, 0, kWidth, kHeight));
        display.onInit(nullptr);
        GUI::RealtimeAudioDisplayControl::tSetup s;
        s.fftSize = kFFT;
        s.sampleCapacity = kWidth * 256 + kFFT;
        s.firstBin = 1;
        int last = -1;
        // Starts at bin 1 since log2(0) has no finite value, so binToRow[0] belongs to bin 1,
        // matching firstBin. Bin 1 lands on row 0, bin 2 on 25 (255 * 1 / 10 = 25.5, truncated)
        // and bin 3 on 40, which records the gaps {0, 25} and {25, 40}. Each pair names the
        // occupied rows on either side. Towards the high bins, several share a row and no gaps
        // arise.
        for (int bin = 1; bin < kFFT / 2; ++bin) {
            const int row = std::min(kHeight - 1, static_cast<int>((kHeight - 1) * std::log2(static_cast<double>(bin)) / 10.0));
            if (last >= 0 && row > last + 1)
                s.gaps.push_back({last, row});
            s.binToRow.push_back(row);
            last = row;
        }
        s.colourGains = {0.5f, 1.0f, 0.7f};
        s.blurNeighbour = 0.4f;
        s.blurEdge = 0.8f;
        s.blurGain = 0.3f;
        display.configure(s, &source, &realtime);
        display.setActive(true);
        display.renderFrame();  // the long-term image
        // Runs the cross-fade to its end here, so that the timed loops start from a settled
        // display.
        while (display.getCrossFade() < 1.0f)
            display.renderFrame();
    }
    // The display is given pointers to the two members above it. Members are destroyed in reverse
    // order, so declaring it last makes it go first.
    Source source;
    COMP::RealtimeAudioSpectrumAnalyzer realtime;
    GUI::RealtimeAudioDisplayControl display;
};

void BM_Analyze_2048x512(benchmark::State& state)
{
    COMP::SpectrumAnalyzer analyzer;
    analyzer.setup(kFrames, kFFT, true);
    const auto x = signal(static_cast<size_t>(kFrames) * 512 + kFFT);
    // One block of 512 * 1024 floats, with one output pointer per frame into it; it must not be
    // resized once the pointers are taken.
    std::vector<float> store(static_cast<size_t>(kFrames) * (kFFT / 2));
    std::vector<float*> outputs;
    for (int i = 0; i < kFrames; ++i)
        outputs.push_back(store.data() + static_cast<size_t>(i) * (kFFT / 2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzer.analyze(x.data(), outputs.data(), static_cast<int>(x.size()), false));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Analyze_2048x512)->Unit(benchmark::kMillisecond);

void BM_Reference_BareFFT_2048x512(benchmark::State& state)
{
    BareFFT fft(kFFT);
    for (auto _ : state) {
        // Runs 512 transforms per iteration, so its time divides directly into that of the
        // analysis. They all reuse one input buffer.
        for (int i = 0; i < kFrames; ++i)
            fft.run();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Reference_BareFFT_2048x512)->Unit(benchmark::kMillisecond);

void BM_RealtimeColumn_2048(benchmark::State& state)
{
    Display d;
    const auto block = signal(kFFT);
    std::vector<float> spectrum(kFFT / 2);
    std::vector<float> column(kHeight);
    for (auto _ : state) {
        // Pushes a full transform length each time; the spectrum read back then feeds the column,
        // so the three calls must keep this order.
        d.realtime.pushSpectrum(block.data(), kFFT);
        d.realtime.getCurrentSpectrum(spectrum.data());
        d.display.renderColumn(spectrum.data(), column.data(), true, -120.0f, 0.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RealtimeColumn_2048)->Unit(benchmark::kMicrosecond);

void BM_Reference_BareFFT_2048(benchmark::State& state)
{
    BareFFT fft(kFFT);
    for (auto _ : state) {
        fft.run();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Reference_BareFFT_2048)->Unit(benchmark::kMicrosecond);

void BM_BlurAndColour_512x256(benchmark::State& state)
{
    Display d;
    // Takes a private copy of the shown image, so the work below never writes to the display's
    // own.
    const std::vector<float> image(d.display.getShownImage(), d.display.getShownImage() + kWidth * kHeight);
    std::vector<float> work(image.size());
    for (auto _ : state) {
        // The blur works in place, so each iteration restarts from the untouched image; otherwise
        // it would blur its own earlier result. This copy is part of the measured time.
        std::memcpy(work.data(), image.data(), sizeof(float) * work.size());
        d.display.blurImage(work.data());
        d.display.colorizeToOffscreenPicture(work.data(), 1.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlurAndColour_512x256)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutNewImage_512x256(benchmark::State& state)
{
    Display d;
    const auto block = signal(kFFT);
    for (auto _ : state) {
        d.realtime.pushSpectrum(block.data(), kFFT);  // the real-time layer has a column to add
        d.display.renderFrame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameWithoutNewImage_512x256)->Unit(benchmark::kMillisecond);

void BM_Reference_ImageCopy_512x256(benchmark::State& state)
{
    // The content does not affect the cost of a copy, so a plain signal of 131072 floats stands in
    // for an image.
    const auto image = signal(static_cast<size_t>(kWidth) * kHeight);
    std::vector<float> work(image.size());
    for (auto _ : state) {
        std::memcpy(work.data(), image.data(), sizeof(float) * work.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Reference_ImageCopy_512x256)->Unit(benchmark::kMillisecond);

}  // namespace
