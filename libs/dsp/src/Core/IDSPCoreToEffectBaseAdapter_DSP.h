#pragma once

#include "EffectBase_DSP.h"
#include "IDSPCore4Haldren_DSP.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

namespace ZT::DSP {

// Runs a DSP core as an EffectBase and adds a ~20 ms gain ramp for soft suspend and resume. The
// component copies channels 0 and 1 into the dry buffer while a ramp runs and mixes
// dry + (wet - dry) * gain, four frames per gain vector.
template <class Core>
class IDSPCoreToEffectBaseAdapter : public EffectBase {
    static_assert(std::is_base_of_v<ZT::FXPLUGIN::IDSPCore4Haldren, Core>,
                  "the adapter writes the core's silent flag");

public:
    template <class... Args>
    explicit IDSPCoreToEffectBaseAdapter(Args&&... args) : m_core(static_cast<Args&&>(args)...) {}
    ~IDSPCoreToEffectBaseAdapter() override { std::free(m_pDryBuffer); }

    Core& getCore() { return m_core; }
    const Core& getCore() const { return m_core; }

    unsigned int getTimeInfoAspects() const override { return 0; }
    void onBPMChanged(double) override {}
    void onPositionChanged(double, bool) override {}

    // Once per control block, after the core's processControlRate (audio thread): counts the
    // running ramp down and settles it at its end.
    void advanceRamp() {
        if (!m_bRamping) return;
        if (--m_iRampCounter > 0) return;
        m_iRampCounter = 0;
        std::fill(m_fRampInc, m_fRampInc + 4, 0.0f);
        m_bRamping = 0;
        if (m_bSuspended) {
            std::fill(m_fRampGain, m_fRampGain + 4, 0.0f);
            finishSoftSuspend();
            m_core.m_bSilent = 1;
        } else {
            std::fill(m_fRampGain, m_fRampGain + 4, 1.0f);
        }
    }

    // Ramp state, read and advanced by the component's block processing (no synchronisation:
    // written only by onResume/onSuspend, which the instrument never runs during a block).
    Core m_core;
    float* m_pDryBuffer = nullptr; // 2 channel areas of m_iBlockSize floats, 64-byte aligned
    unsigned char m_bRamping = 0;
    unsigned char m_bSuspended = 1;
    int m_iRampBlocks = 0;  // ramp length in control blocks, at least 1 once a rate is set
    float m_fRampStep = 0;  // 1 / (block size * ramp blocks): gain change per frame of a full ramp
    int m_iRampCounter = 0; // control blocks left in the running ramp
    alignas(16) float m_fRampGain[4] = {0, 0, 0, 0}; // wet gains of the next four frames
    alignas(16) float m_fRampInc[4] = {0, 0, 0, 0};  // added after each group of four frames

protected:
    bool onInit() override {
        const bool ok = m_core.onInit();
        clearRamp();
        return ok;
    }

    void onDeInit() override {
        m_core.onDeInit();
        clearRamp();
        std::free(m_pDryBuffer);
        m_pDryBuffer = nullptr;
    }

    bool onSetSampleRate() override {
        const std::size_t bytes = sizeof(float) * 2 * static_cast<std::size_t>(m_iBlockSize);
        // aligned_alloc needs a multiple of the alignment. Allocated before anything changes, so
        // that a failure leaves the core, the ramp and the buffer as they were.
        auto* dry = static_cast<float*>(std::aligned_alloc(64, (bytes + 63) & ~std::size_t(63)));
        if (!dry) return false;
        std::free(m_pDryBuffer);
        m_pDryBuffer = dry;
        m_core.onSetSampleRate(m_fSampleRate, m_iBlockSize);
        // Single precision on purpose: the ramp length must match the cores' smoothing length.
        // Below 3200 Hz at 128-frame blocks this rounds to 0, which would never end a ramp.
        const int blocks =
            static_cast<int>(m_fSampleRate * 0.02f / static_cast<float>(m_iBlockSize) + 0.5f);
        m_iRampBlocks = std::max(1, blocks);
        m_fRampStep = 1.0f / static_cast<float>(m_iBlockSize * m_iRampBlocks);
        return true;
    }

    void onReset() override { m_core.onReset(); }

    // A ramp cross-fades through the dry buffer; without one (no rate set up yet) the change is
    // made at once.
    void onResume(bool soft) override {
        m_bSuspended = 0;
        if (soft && m_pDryBuffer) {
            startRamp(1.0f);
        } else {
            std::fill(m_fRampInc, m_fRampInc + 4, 0.0f);
            std::fill(m_fRampGain, m_fRampGain + 4, 1.0f);
        }
        m_core.m_bSilent = 0;
        m_core.onResume();
    }

    void onSuspend(bool soft) override {
        m_bSuspended = 1;
        if (soft && m_pDryBuffer) {
            // The core keeps running until the fade-out ends (advanceRamp).
            startRamp(0.0f);
        } else {
            std::fill(m_fRampInc, m_fRampInc + 4, 0.0f);
            std::fill(m_fRampGain, m_fRampGain + 4, 0.0f);
            m_core.m_bSilent = 1;
            m_core.onSuspend();
            finishSoftSuspend();
        }
    }

private:
    // Ramps from the gain reached so far, so a reversed ramp never jumps.
    void startRamp(float target) {
        const float g = m_fRampGain[3];
        const float b = (target - g) * m_fRampStep;
        m_fRampGain[0] = g;
        m_fRampGain[1] = g + b;
        m_fRampGain[2] = g + 2 * b;
        m_fRampGain[3] = g + 3 * b;
        std::fill(m_fRampInc, m_fRampInc + 4, 4 * b);
        m_iRampCounter = m_iRampBlocks;
        m_bRamping = 1;
    }

    void clearRamp() {
        m_bRamping = 0;
        m_bSuspended = 1;
        m_iRampBlocks = 0;
        m_fRampStep = 0;
        m_iRampCounter = 0;
        std::fill(m_fRampGain, m_fRampGain + 4, 0.0f);
        std::fill(m_fRampInc, m_fRampInc + 4, 0.0f);
    }
};

} // namespace ZT::DSP
