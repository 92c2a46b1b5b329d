// ztspectrumload [seconds]: the spectrum display's three threads at once. An audio thread pushes
// spectra without pause; the main thread creates displays, draws them (each draw wakes the
// display's worker for a frame), sets some up again and destroys them while frames are running.
// Built with ThreadSanitizer, any report fails the run. Exits 0 after the given time (1 s by
// default), 1 when a display cannot be set up.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "Picture_UIA.h"
#include "RealtimeAudioDisplayControl_EFK.h"
#include "RealtimeAudioSpectrumAnalyzer_EFK.h"
#include "Region_GP.h"

using namespace ZT;

namespace {

// A fixed signal that reports a change on every other query.
class Source : public EFK::GUI::IDisplaySampleSource {
public:
    Source() : m_samples(8192)
    {
        for (size_t i = 0; i < m_samples.size(); ++i)
            m_samples[i] = 0.5f * std::sin(0.07f * static_cast<float>(i));
    }
    void fillSampleBuffer(float* buffer, int capacity) override
    {
        const int n = std::min(capacity, static_cast<int>(m_samples.size()));
        std::copy(m_samples.begin(), m_samples.begin() + n, buffer);
    }
    int getSampleCount() const override { return static_cast<int>(m_samples.size()); }
    bool hasChanged() override { return (m_iQueries.fetch_add(1) & 1) != 0; }

private:
    std::vector<float> m_samples;
    std::atomic<unsigned> m_iQueries{0};
};

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int fft = 512;
    EFK::COMP::RealtimeAudioSpectrumAnalyzer realtime;
    if (!realtime.setupRealtime(fft, true, 32))
        return 1;
    Source source;

    std::atomic<bool> running{true};
    std::thread audio([&] {
        std::vector<float> block(fft);
        float phase = 0.0f;
        while (running.load(std::memory_order_relaxed)) {
            for (float& v : block)
                v = std::sin(phase += 0.05f);
            realtime.pushSpectrum(block.data(), fft);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    const int w = 96, h = 48;
    EFK::GUI::RealtimeAudioDisplayControl::tSetup setup;
    setup.fftSize = fft;
    setup.sampleCapacity = 8192;
    for (int r = 0; r < h; ++r)
        setup.binToRow.push_back(r);
    setup.firstBin = 1;
    setup.gaps = {{0, 3}};
    setup.colourGains = {0.4f, 1.0f, 0.6f};
    setup.blurNeighbour = 0.3f;
    setup.blurEdge = 0.8f;
    setup.blurGain = 0.5f;

    UIA::Picture screen;
    screen.setSize(w + 10, h + 10, true);
    const GP::Region region(GP::Rect(0, 0, w + 10, h + 10));
    int displays = 0, code = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        auto display = std::make_unique<EFK::GUI::RealtimeAudioDisplayControl>();
        display->setPosition(GP::Rect(5, 5, 5 + w, 5 + h));
        display->onInit(nullptr);
        if (!display->configure(setup, &source, &realtime)) {
            code = 1;
            break;
        }
        display->setActive(true);
        // Draws wake the worker; the last one leaves a frame running when the display goes.
        const int draws = 1 + displays % 7;
        for (int i = 0; i < draws; ++i) {
            display->onDraw(screen, region);
            display->setRealtimeLayer(i % 3 != 0);
            if (i % 2)
                display->setIRDirty();
            if (i == 4 && !display->configure(setup, &source, &realtime))  // again, while frames run
                code = 1;
            std::this_thread::sleep_for(std::chrono::microseconds(300 * (displays % 4)));
        }
        display.reset();
        ++displays;
    }
    running = false;
    audio.join();
    std::printf("ztspectrumload: %d displays\n", displays);
    return code;
}
