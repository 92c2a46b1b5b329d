#pragma once

namespace ZT::DSP::CSL {

// Detector and gain computer of one channel of the dynamics core. Times in milliseconds, levels
// and amounts in dB, gains linear. Both channels always get the same settings.
struct E_Dyn_State {
    // Coefficient of a one-pole smoother that covers 80 % of a step in `seconds`:
    // exp(-ln 5 / (seconds * rate)); 0 for a time of 0, at most 1.
    static double timeCoeff(double seconds, double rate);

    E_Dyn_State();

    // Recomputes every coefficient from the stored times.
    void setSampleRate(double rate);
    // Gate/expander: follows m_fLevel and sets m_fGEGain.
    void updateGEGainFactor();
    // The signal state (detector, envelopes, gate and gains) as a fresh state holds it; the
    // settings stay.
    void clearSignal();

    double m_fEnvelope = 0.0;   // dB above threshold after attack/release
    double m_fMeanSquare = 0.0;
    double m_fDetectorCoeff = 0.0;
    double m_fLevel = -144.0;
    double m_fCompGain = 1.0;
    double m_fGEThreshold = 0.0;
    double m_fGEAttenuation = 0.0;
    double m_fGERange = 0.0;
    double m_fGEGain = 1.0;
    double m_fGEAttackCoeff = 0.0;
    double m_fGEReleaseCoeff = 0.0;
    double m_fGEReleaseTime = 0.0;
    double m_fGEAttackTime = 0.0;
    double m_fGateHysteresis = 0.0;
    double m_fGateHysteresisOpen = 4.8;
    double m_fGELevel = 0.0;
    bool m_bExpand = false;
    double m_fThreshold = 0.0;
    double m_fThreshComp = 0.0;
    double m_fKnee = 0.0; // half-width
    double m_fAttackCoeff = 0.0;
    double m_fReleaseCoeff = 0.0;
    double m_fMakeup = 1.0;
    double m_fSlope = 0.0; // 1/ratio - 1
    bool m_bLinearRelease = false;
    double m_fLinearReleaseStep = 0.0; // dB per sample
    double m_fReleaseTime = 0.0;
    double m_fAttackTime = 0.0;
    double m_fWetGain = 1.0;
    double m_fDryGain = 0.0;
    double m_fSampleRate = 44100.0;
};

} // namespace ZT::DSP::CSL
