#pragma once
// The dynamics core and the sidechain gain processor as they were before their loops were
// restructured for speed, kept verbatim (renamed into namespace dynref) as the reference the new
// loops must reproduce.

#include "EffectBase_DSP.h"

namespace dynref {

// Scales the external sidechain pair (channels 2 and 3 of the audio context) by the "SC Gain"
// setting, -20 .. +20 dB, in place, ramping every change linearly over about 20 ms of control
// blocks so that automation does not click.
// Threads: processBuffer and onControlRate on the audio thread; setParamGain from the parameter
// path without a lock: the audio thread picks the new target up at the next control block.
class SidechainProcessor : public ZT::DSP::EffectBase {
public:
    SidechainProcessor() = default;
    ~SidechainProcessor() override = default;

    // n: normalised 0..1, 0.5 = 0 dB (gain exactly 1).
    void setParamGain(float n);
    // Re-arms the targets from the current gain.
    void calcFilterCoeffs();
    // Once per control block, before the block's processBuffer.
    void onControlRate();
    // Only out[2] and out[3] are touched, in place; in is not used.
    void processBuffer(const float* const* in, float* const* out, int frames);

    float getGain() const { return m_fGain; }
    float getCurrentGain(int channel) const { return m_aRampCurrent[channel & 1]; }

protected:
    bool onInit() override;
    void onDeInit() override {}
    bool onSetSampleRate() override;
    void onReset() override;
    void onResume(bool soft) override;
    void onSuspend(bool soft) override;

private:
    void jumpToTargets();

    float m_fGain = 0.0f;
    float m_aRampCurrent[2] = {0.0f, 0.0f};
    float m_aRampIncrement[2] = {0.0f, 0.0f};
    float m_aRampTarget[2] = {0.0f, 0.0f};
    bool m_bChanged = false;
    int m_iRampCounter = 0;
    int m_iRampBlocks = 0;
    float m_fRampStep = 0.0f;
};

} // namespace dynref
