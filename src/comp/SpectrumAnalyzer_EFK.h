#pragma once
// Short-time magnitude spectra: S frames of an N-point real FFT (single precision) spread evenly
// over a block of samples. The FFT plan is made once in setup, under the process-wide planner
// mutex, so that analysing never plans and may run on any thread.
#include <mutex>

typedef struct fftwf_plan_s* fftwf_plan;

namespace ZT::EFK::COMP {

class SpectrumAnalyzer {
public:
    SpectrumAnalyzer() = default;
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;
    virtual ~SpectrumAnalyzer();

    // Not on the audio thread: allocates the buffers and plans the transform. frames >= 1 and
    // fftSize >= 2; false (and the analyser empty) otherwise. The window is a Hann window.
    bool setup(int frames, int fftSize, bool window);
    // Frees everything; the analyser is empty again.
    void reset();

    // outputs: frames arrays of fftSize / 2 floats. The hop is count / frames; frames reaching
    // past the data are zero-padded. With scale the magnitudes are multiplied by 2 / N, so a
    // sine of amplitude a peaks at a in its bin. Returns the number of frames written (0 when
    // the analyser is not set up).
    int analyze(const float* samples, float* const* outputs, int count, bool scale);

    int getFrameCount() const { return m_iFrames; }
    int getFFTSize() const { return m_iFFTSize; }
    int getBinCount() const { return m_iFFTSize / 2; }
    bool isSetUp() const { return m_plan != nullptr; }

    // Guards the FFT library's planner, which is not thread-safe, across the process.
    static std::recursive_mutex s_fftwInitMutex;

protected:
    // One frame of fftSize samples (fewer are zero-padded) into bin-count magnitudes; touches
    // only buffers made by setup and never allocates.
    void analyzeFrame(const float* samples, int available, float* magnitudes, bool scale);

private:
    float* m_pWindow = nullptr;
    int m_iFrames = 0;
    int m_iFFTSize = 0;
    bool m_bWindow = false;
    fftwf_plan m_plan = nullptr;
    float* m_pInput = nullptr;
    float* m_pReal = nullptr;
    float* m_pImag = nullptr;
    float* m_pMagnitudes = nullptr;
};

}  // namespace ZT::EFK::COMP
