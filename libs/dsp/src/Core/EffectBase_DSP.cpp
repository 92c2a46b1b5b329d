/*
 * Updates the life-cycle state before running the subclass's hooks, so a hook sees the new state.
 * A soft suspend only reaches eSuspending; the subclass completes it through finishSoftSuspend.
 */
#include "EffectBase_DSP.h"

#include <cmath>

namespace ZT::DSP {

bool EffectBase::init() {
    if (m_iInitState != eNotInitialised) return false;
    m_iInitState = eInitialised;
    m_iRunState = eSuspended;
    // With 1 Hz and one frame stored, setSampleRate(48000, 128, ...) after any init counts as a
    // change and runs onSetSampleRate.
    m_fSampleRate = 1.0f;
    m_iBlockSize = 1;
    const bool ok = onInit();
    // The hook is called directly because suspend(false) does nothing once the state is
    // eSuspended.
    onSuspend(false);
    return ok;
}

void EffectBase::deInit() {
    if (m_iInitState == eNotInitialised) return;
    m_iInitState = eNotInitialised;
    onDeInit();
}

bool EffectBase::setSampleRate(float rate, int blockSize, int setting) {
    if (!std::isfinite(rate) || rate <= 0.0f || blockSize < 1) return false;
    const float oldRate = m_fSampleRate;
    const int oldBlockSize = m_iBlockSize, oldInitState = m_iInitState, oldSetting = m_iSetting;
    m_iInitState = eSampleRateSet;
    m_iSetting = setting;
    // A stored NaN compares unequal, so it always counts as a change.
    if (!(rate == m_fSampleRate) || blockSize != m_iBlockSize) {
        m_fSampleRate = rate;
        m_iBlockSize = blockSize;
        if (!onSetSampleRate()) {
            m_fSampleRate = oldRate;
            m_iBlockSize = oldBlockSize;
            m_iInitState = oldInitState;
            m_iSetting = oldSetting;
            return false;
        }
    }
    // Runs even when an unchanged rate and block size skipped onSetSampleRate.
    onReset();
    return true;
}

void EffectBase::reset() { onReset(); }

void EffectBase::resume(bool soft) {
    // eSuspending passes, so a resume can interrupt a fade-out.
    if (m_iRunState == eRunning) return;
    m_iRunState = eRunning;
    onResume(soft);
}

void EffectBase::suspend(bool soft) {
    if (m_iRunState == eRunning && soft) {
        m_iRunState = eSuspending;
        onSuspend(true);
    } else if (!soft && (m_iRunState == eRunning || m_iRunState == eSuspending)) {
        // A hard suspend also cuts short a pending soft one.
        m_iRunState = eSuspended;
        onSuspend(false);
    }
}

} // namespace ZT::DSP
