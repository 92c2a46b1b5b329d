#pragma once
// Spectra computed on the audio side and handed to a display without locks: the audio thread
// takes a free buffer from a lock-free stack, fills it with one spectrum and pushes it on a
// bounded lock-free queue; the reader takes the oldest and returns its buffer to the stack.
// Every buffer and every queue node is made in setup, so neither side allocates afterwards.
#include <atomic>
#include <memory>
#include <vector>

#include <boost/lockfree/queue.hpp>
#include <boost/lockfree/stack.hpp>

#include "SpectrumAnalyzer_EFK.h"

namespace ZT::EFK::COMP {

class RealtimeAudioSpectrumAnalyzer : public SpectrumAnalyzer {
public:
    RealtimeAudioSpectrumAnalyzer() = default;
    ~RealtimeAudioSpectrumAnalyzer() override;

    // Not on the audio thread, and with neither side running: one spectrum per push of
    // fftSize samples, up to capacity spectra waiting (capacity >= 1).
    bool setupRealtime(int fftSize, bool window, int capacity);

    // Audio thread: analyses the first fftSize samples (fewer are zero-padded) into a free
    // buffer and queues it. No allocation, no lock. False, with the spectrum dropped, when no
    // buffer is free (the reader is behind) or the analyser is not set up.
    bool pushSpectrum(const float* samples, int count);

    // Reader: copies the oldest waiting spectrum (bin-count floats) to destination and recycles
    // its buffer. False, with the destination and the count unchanged, when none is waiting.
    bool getCurrentSpectrum(float* destination);

    // How many spectra are waiting; read without a lock, only a hint of how many to take.
    int getPendingCount() const { return m_iPending.load(std::memory_order_acquire); }
    bool isQueueEmpty() const { return m_iPending.load(std::memory_order_acquire) <= 0; }

private:
    void releaseBuffers();

    std::atomic<int> m_iPending{0};
    std::unique_ptr<boost::lockfree::queue<float*>> m_pQueue;
    std::unique_ptr<boost::lockfree::stack<float*>> m_pFree;
    std::vector<float*> m_buffers;  // owns every spectrum buffer
};

}  // namespace ZT::EFK::COMP
