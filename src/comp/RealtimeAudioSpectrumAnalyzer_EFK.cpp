/*
 * Passes spectra from one thread to another by circulating a fixed set of buffers. A buffer sits
 * on the free stack or in the queue, and between a pop and the next push it belongs to the side
 * that popped it. Setup and release replace both containers, so neither may overlap a push or a
 * read.
 */
#include "RealtimeAudioSpectrumAnalyzer_EFK.h"

#include <fftw3.h>

#include <cstring>

namespace ZT::EFK::COMP {

RealtimeAudioSpectrumAnalyzer::~RealtimeAudioSpectrumAnalyzer()
{
    releaseBuffers();
}

void RealtimeAudioSpectrumAnalyzer::releaseBuffers()
{
    m_pQueue.reset();
    m_pFree.reset();
    // The containers held bare pointers; m_buffers lists every buffer, free or queued, so each is
    // freed once.
    for (float* p : m_buffers)
        fftwf_free(p);
    m_buffers.clear();
    m_iPending.store(0);
}

bool RealtimeAudioSpectrumAnalyzer::setupRealtime(int fftSize, bool window, int capacity)
{
    releaseBuffers();
    // A capacity out of range stops before setup runs: the base analyser stays as it was, but
    // pushes fail because the free stack is gone.
    if (capacity < 1 || capacity > 4096 || !setup(1, fftSize, window))
        return false;
    const size_t bins = static_cast<size_t>(getBinCount());
    // Every node the two containers will ever need is allocated here; the bounded operations
    // below then never reach the allocator.
    m_pQueue = std::make_unique<boost::lockfree::queue<float*>>(static_cast<size_t>(capacity));
    m_pFree = std::make_unique<boost::lockfree::stack<float*>>(static_cast<size_t>(capacity));
    for (int i = 0; i < capacity; ++i) {
        auto* p = static_cast<float*>(fftwf_malloc(sizeof(float) * bins));
        if (!p) {
            releaseBuffers();
            reset();
            return false;
        }
        std::memset(p, 0, sizeof(float) * bins);
        m_buffers.push_back(p);
        m_pFree->bounded_push(p);
    }
    return true;
}

bool RealtimeAudioSpectrumAnalyzer::pushSpectrum(const float* samples, int count)
{
    if (!m_pFree || !isSetUp())
        return false;
    float* buffer = nullptr;
    if (!m_pFree->pop(buffer))
        return false;
    analyzeFrame(samples, samples ? count : 0, buffer, true);
    // Counted before it is visible, so the reader never sees the count below the queue.
    m_iPending.fetch_add(1, std::memory_order_release);
    if (!m_pQueue->bounded_push(buffer)) {
        // Both steps are undone, or the count would stay one too high and the pool would lose a
        // buffer.
        m_iPending.fetch_sub(1, std::memory_order_relaxed);
        m_pFree->bounded_push(buffer);
        return false;
    }
    return true;
}

bool RealtimeAudioSpectrumAnalyzer::getCurrentSpectrum(float* destination)
{
    if (!m_pQueue)
        return false;
    float* buffer = nullptr;
    if (!m_pQueue->pop(buffer))
        return false;
    m_iPending.fetch_sub(1, std::memory_order_acq_rel);
    if (getBinCount() >= 1)
        std::memcpy(destination, buffer, sizeof(float) * static_cast<size_t>(getBinCount()));
    // Only after the copy: once the buffer is on the stack, the writer may refill it.
    m_pFree->bounded_push(buffer);
    return true;
}

}  // namespace ZT::EFK::COMP
