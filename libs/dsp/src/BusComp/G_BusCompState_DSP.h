#pragma once

namespace ZT::DSP::CSL {

// Per-channel detector and gain state of the bus compressor. The detector reads the channel's
// own previous output (scaled by 2^-7), so the loop is a feedback compressor. Levels live in a
// scaled log2 domain: log2(amplitude) / 32, floor -0.75.
struct G_BusComp_State {
    static constexpr double kDetectorScale = 0.0078125;               // 2^-7
    static constexpr double kLog2LowerBound = 5.9604644775390625e-08; // 2^-24
    static constexpr double kLog2Floor = -0.75;                       // -24 / 32

    static double log2Limited(double x);

    G_BusComp_State();

    // Coefficient for T ms at the state's rate: covers one fifth of a step in T ms.
    double coef(double ms) const;
    void setSampleRate(double rate);
    // One detector step on f, the previous feedback sample.
    void updateRMS(double f);
    // Threshold from the dB setting plus the ratio step's compensation (left out at ratio 1).
    void refreshThreshold();
    // The signal state (envelopes and the feedback sample) as a fresh state holds it; the
    // settings stay.
    void clearSignal() {
        m_fEnvelope = 0.0;
        m_fFeedback = 0.0;
        m_fAutoEnvelope = 0.0;
    }
    static double compensatedThresholdDb(double thresholdDb, double compensDb, double invRatio) {
        return invRatio != 1.0 ? thresholdDb + compensDb : thresholdDb;
    }

    double m_fEnvelope = 0.0; // reduction, 0..1: gain 2^(-32 * envelope)
    double m_fFeedback = 0.0;
    double m_fThresholdLin = 1.0;
    double m_fThresholdDB = 0.0;
    double m_fThreshCompensDB = 0.0;
    double m_fLog2Threshold = 0.0;
    double m_fAttackCoeff = 0.0;
    double m_fReleaseCoeff = 0.0;
    double m_fMakeupGain = 1.0;
    double m_fInvRatio = 0.0;
    double m_fOneMinusRatio = 0.0;
    bool m_bAutoRelease = false;
    double m_fAutoEnvelope = 0.0;
    double m_fAutoRiseCoeff = 0.0;
    double m_fAutoFallCoeff = 0.0;
    double m_fReleaseMs = 0.0;
    double m_fAutoFallMs = 150.0;
    double m_fAttackMs = 0.0;
    double m_fAutoRiseExtraMs = 90.0;
    double m_fWet = 1.0;
    double m_fDry = 0.0;
    double m_fSampleRate = 44100.0;
};

} // namespace ZT::DSP::CSL
