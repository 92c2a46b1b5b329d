#pragma once

#include <atomic>

#include "TimeInfoListener_DSP.h"

namespace ZT::DSP {

// The object the component framework holds and drives. It keeps rate and block size and enforces
// the order init -> setSampleRate -> resume/suspend. 64-byte aligned (also on the heap) because
// subclasses hold SIMD-loaded biquad records and gain vectors.
// Thread: all life-cycle calls come from the instrument's handling of host notifications; the
// instrument suspends hard around a rate change, so the hooks never race the audio thread.
class alignas(64) EffectBase : public TimeInfoListener {
public:
    enum eInitState : int { eNotInitialised = 0, eInitialised = 1, eSampleRateSet = 2 };
    enum eRunState : int { eSuspended = 0, eSuspending = 1, eRunning = 2 };

    EffectBase() = default;
    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;
    ~EffectBase() override = default;

    // Only from eNotInitialised; returns what onInit returned, false when already initialised.
    bool init();
    void deInit();
    // Returns false and changes nothing for a rate that is not finite and positive or a block
    // size below 1, or when the subclass cannot set up for them (out of memory): the effect then
    // keeps its previous rate, block size and state.
    bool setSampleRate(float rate, int blockSize, int setting);
    void reset();
    // soft = ramped
    void resume(bool soft);
    void suspend(bool soft);

    float getSampleRate() const { return m_fSampleRate; }
    int getBlockSize() const { return m_iBlockSize; }
    int getSetting() const { return m_iSetting; }
    int getInitState() const { return m_iInitState; }
    // Any thread: chunk saves and the value texts' callers ask while the audio thread resumes.
    int getRunState() const { return m_iRunState.load(std::memory_order_relaxed); }

protected:
    virtual bool onInit() = 0;
    virtual void onDeInit() = 0;
    // Called with the new rate and block size in place; false when the set-up cannot be made,
    // having changed nothing.
    virtual bool onSetSampleRate() = 0;
    virtual void onReset() = 0;
    virtual void onResume(bool soft) = 0;
    virtual void onSuspend(bool soft) = 0;

    // The end of a soft suspend's fade-out: suspending -> suspended.
    void finishSoftSuspend() {
        if (m_iRunState == eSuspending) m_iRunState = eSuspended;
    }

    float m_fSampleRate = 1.0f; // Hz
    int m_iBlockSize = 1;       // frames per control block
    int m_iSetting = 1;         // third argument of setSampleRate, kept unchanged
    int m_iInitState = eNotInitialised;
    std::atomic<int> m_iRunState{eSuspended};
};

} // namespace ZT::DSP
