/*
 * Turns blocks of samples into magnitude spectra. setup builds the window, the work buffers and
 * the plan; analyze spreads its frames over the block and has analyzeFrame copy, window and
 * transform each one. The input, real and imaginary buffers are shared by all frames, so one
 * instance serves one caller at a time, and setup or reset must not overlap an analysis.
 */
#include "SpectrumAnalyzer_EFK.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ZT::EFK::COMP {

std::recursive_mutex SpectrumAnalyzer::s_fftwInitMutex;

namespace {
float* allocFloats(int n)
{
    // The library's allocator aligns for its vector code (at least 16 bytes).
    auto* p = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(std::max(n, 1))));
    if (p)
        std::memset(p, 0, sizeof(float) * static_cast<size_t>(std::max(n, 1)));
    return p;
}
}  // namespace

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    reset();
}

void SpectrumAnalyzer::reset()
{
    if (m_plan) {
        std::lock_guard lock(s_fftwInitMutex);
        fftwf_destroy_plan(m_plan);
        m_plan = nullptr;
    }
    for (float** p : {&m_pWindow, &m_pInput, &m_pReal, &m_pImag, &m_pMagnitudes}) {
        fftwf_free(*p);
        *p = nullptr;
    }
    m_iFrames = 0;
    m_iFFTSize = 0;
    m_bWindow = false;
}

bool SpectrumAnalyzer::setup(int frames, int fftSize, bool window)
{
    reset();
    // The last test keeps frames * bins at or below 2^24, so the product fits an int: fftSize 2048
    // gives 1024 bins and allows at most 16384 frames.
    if (frames < 1 || fftSize < 2 || fftSize > (1 << 24) || frames > (1 << 24) / (fftSize / 2))
        return false;
    const int bins = fftSize / 2;
    m_pWindow = allocFloats(fftSize);
    m_pInput = allocFloats(fftSize);
    // A real transform of N points yields N / 2 + 1 values; the last needs a slot here but is left
    // out of the magnitudes.
    m_pReal = allocFloats(bins + 1);
    m_pImag = allocFloats(bins + 1);
    m_pMagnitudes = allocFloats(frames * bins);
    if (!m_pWindow || !m_pInput || !m_pReal || !m_pImag || !m_pMagnitudes) {
        reset();
        return false;
    }
    // The period is fftSize, not fftSize - 1: size 4 gives 0, 0.5, 1, 0.5.
    for (int i = 0; i < fftSize; ++i)
        m_pWindow[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / fftSize));
    {
        std::lock_guard lock(s_fftwInitMutex);
        fftw_iodim dim{fftSize, 1, 1};
        // Estimating leaves the buffers alone and takes no measurable time.
        m_plan = fftwf_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, m_pInput, m_pReal, m_pImag, FFTW_ESTIMATE);
    }
    if (!m_plan) {
        reset();
        return false;
    }
    m_iFrames = frames;
    m_iFFTSize = fftSize;
    m_bWindow = window;
    return true;
}

void SpectrumAnalyzer::analyzeFrame(const float* samples, int available, float* magnitudes, bool scale)
{
    const int n = m_iFFTSize;
    const int take = std::clamp(available, 0, n);
    if (take > 0)
        std::memcpy(m_pInput, samples, sizeof(float) * static_cast<size_t>(take));
    if (take < n)
        std::memset(m_pInput + take, 0, sizeof(float) * static_cast<size_t>(n - take));
    // Below 4 points the window is skipped; at size 2 it would be 0 and 1 and erase the first
    // sample.
    if (m_bWindow && n >= 4)
        for (int i = 0; i < n; ++i)
            m_pInput[i] *= m_pWindow[i];
    fftwf_execute_split_dft_r2c(m_plan, m_pInput, m_pReal, m_pImag);
    const float gain = scale ? 2.0f / static_cast<float>(n) : 1.0f;
    for (int b = 0; b < n / 2; ++b)
        magnitudes[b] = std::sqrt(m_pReal[b] * m_pReal[b] + m_pImag[b] * m_pImag[b]) * gain;
}

int SpectrumAnalyzer::analyze(const float* samples, float* const* outputs, int count, bool scale)
{
    if (m_iFrames <= 0 || !m_plan)
        return 0;
    if (count < 0 || (!samples && count > 0))
        count = 0;
    const int frames = m_iFrames;
    const int n = m_iFFTSize;
    const int bins = n / 2;
    // Rounded down: 1000 samples in 4 frames give a hop of 250, and with 512 points the last frame
    // takes 250 samples and 262 zeros. With fewer samples than frames the hop is 0 and all frames
    // start at the first sample.
    const int hop = count / frames;
    for (int i = 0; i < frames; ++i) {
        const int start = i * hop;
        analyzeFrame(samples ? samples + start : nullptr, count - start, m_pMagnitudes + static_cast<size_t>(i) * bins, scale);
    }
    if (bins >= 1)
        for (int i = 0; i < frames; ++i)
            std::memcpy(outputs[i], m_pMagnitudes + static_cast<size_t>(i) * bins, sizeof(float) * static_cast<size_t>(bins));
    return frames;
}

}  // namespace ZT::EFK::COMP
