#pragma once

#include "E_DynState_DSP.h"
#include "FXParameter_DSP.h"
#include "GainRamp_DSP.h"
#include "GRMeter_DSP.h"
#include "IDSPCore_DSP.h"

#include <array>
#include <memory>

namespace ZT::DSP::CSL {

// The dynamics plug-in's core: compressor and gate/expander side by side on two channels, with
// an optional external sidechain (inputs 2 and 3) as detector source, channel link, automatic
// make-up, +10 dB input boost, wet and dry levels, and gain-reduction meters read back as LED
// steps. Double precision, one frame at a time. Once audio has run since the last reset, a
// change of the compressed path's level (boost, make-up and output level as one factor) or of
// the dry level is heard as a GainRamp, not as a step; a ratio change moves the compressor's
// slope evenly over the same frames as the make-up that follows it, so that the gain reduction
// of a signal being compressed does not jump either.
//
// Threads: setParameter, onSetSampleRate and processAudio come from one thread at a time (the
// framework serialises them). getParameter is also polled by the interface while audio runs; it
// only reads, and a stale reading is accepted.
class E_Dynamics : public ZT::FXPLUGIN::IDSPCore {
public:
    enum eParameters : unsigned int {
        Ratio = 0,
        KneeType = 1,
        ThresholdComp = 2,
        RelMode = 3,
        AtkModeComp = 4,
        ReleaseComp = 5,
        Range = 6,
        ThresholdGE = 7,
        Mode = 8,
        AtkModeGE = 9,
        ReleaseGE = 10,
        Link = 11,
        SCMode = 12,
        Output = 13,
        Dry = 14,
        CompMeter = 15,
        GateMeter = 16,
        Boost = 17,
        kNumParameters = 18,
    };

    // Release curve of parameters 5 and 10, seconds at the 11 knots: 0.1 * 20^(i/10).
    static const double mRelease_Curve[11];

    E_Dynamics();
    ~E_Dynamics() override = default;

    bool onInit() override { return true; }
    void onDeInit() override {}
    // The block size is not used. Refuses a rate that is not finite and positive. Like a reset,
    // lands the level ramps.
    bool onSetSampleRate(float rate, int blockSize) override;
    void onResume() override {}
    void onSuspend() override {}
    // Signal state survives suspend and resume. A reset clears it (detectors, envelopes, gate,
    // gains and meters start as a fresh core's) and lands the level ramps; until audio runs
    // again, level changes are taken at once. The settings stay.
    void onReset() override;
    // in: main pair 0/1, sidechain pair 2/3; out: 0/1. in and out may be the same buffers.
    void processAudio(const float* const* in, float* const* out, unsigned int frames,
                      const MidiEvent* events, unsigned int numEvents) override;
    void processControlRate() override {}
    unsigned int getNumInputChannels() const override { return 4; }
    unsigned int getNumOutputChannels() const override { return 2; }
    bool wantsMIDI() const override { return false; }
    // Indices above 17 are ignored.
    void setParameter(unsigned int index, float value) override;
    // 15 and 16: LED step of channel 0's meter (0, 0.2 .. 1.0); otherwise the natural value
    // without the release spline; 0 above 17.
    float getParameter(unsigned int index) const override;
    bool wantsBPMChangeNotification() const override { return false; }
    void onBPMChanged(double) override {}
    bool wantsPositionChangeNotification() const override { return false; }
    void onPositionChanged(double, bool) override {}

    // Detector half of one frame: frame holds the two detector samples.
    virtual void evaluate(double* frame);
    // Gain half of one frame, in place on the two main samples.
    virtual void apply(double* frame);
    // Make-up and threshold compensation in dB from the current normalised values.
    virtual double calculateMakeup();
    virtual double calculateThreshComp();
    // 1.0 when the meter reads at least dB of reduction, else 0.0.
    virtual float meterAsLED(const GRMeter* meter, double dB) const;
    virtual void setMeterLink(bool on) { m_bMeterLink = on; }

    const E_Dyn_State& getState(unsigned int channel) const { return *m_aState[channel & 1u]; }

    // What the core applies once it holds the given normalised values (0..1), computed as
    // setParameter computes it. They read only the ranges and curves set-up wrote, so any thread
    // may ask while the audio thread sets values.
    // The natural value without the release spline, as getParameter reads it.
    double naturalValueAt(unsigned int index, double n) const;
    // The compressor's threshold at the centre of its knee: the setting minus 20 dB plus the
    // compensation of the knee type and release mode.
    double compThresholdDbAt(double threshold, double kneeType, double relMode) const;
    static double threshCompDbAt(double kneeType, double relMode);
    // The compressor's release time in ms.
    double compReleaseMsAt(double release) const;
    // Linear release: the envelope falls kLinearReleaseDbPerSecondMs / (release time in ms) dB per
    // second, and the gain reduction, the envelope times the ratio's slope, recovers at
    // (1 - 1/ratio) of that; this is the recovery in dB per second at a ratio.
    static constexpr double kLinearReleaseDbPerSecondMs = 3600.0;
    double compLinearReleaseDbPerSecondAt(double release, double ratio) const;
    // The gate/expander threshold in dB, its largest attenuation in dB and its release in ms.
    static double gateThresholdDbAt(double threshold) { return 68.0 * threshold - 72.5; }
    static double gateRangeDbAt(double range, double release) { return (47.5 - 1.5 * release) * range; }
    double gateReleaseMsAt(double range, double release) const;

    // The output stage's level ramps: the compressed path's factor (boost times make-up times
    // output level) and the dry level.
    const GainRamp& getWetRamp() const { return m_wetRamp; }
    const GainRamp& getDryRamp() const { return m_dryRamp; }

private:
    // The frame loop of processAudio, with the sidechain, whether the gate/expander can
    // attenuate at all and the compressor's release shape resolved outside it.
    template <bool Sidechain, bool Gate, bool LinearRelease>
    void processFrames(const float* const* in, float* const* out, unsigned int frames);
    void applyParameter(unsigned int index, double n);
    double thresholdSettingDbAt(double n) const { return m_aParams[ThresholdComp]->actualValueAt(n) - 20.0; }
    float ledStep(const GRMeter& meter) const;
    // Sends channel 0's levels (both channels have the same) to the ramps.
    void retargetLevels();
    // The slope of the next frame; call only while m_uSlopeLeft is not 0. The last frame is
    // exactly the slope set.
    [[gnu::always_inline]] double stepSlope() {
        m_fSlopeNow = --m_uSlopeLeft == 0 ? m_aState[0]->m_fSlope : m_fSlopeNow + m_fSlopeStep;
        return m_fSlopeNow;
    }

    std::array<std::unique_ptr<FXParameter<11>>, kNumParameters> m_aParams;
    double m_fLinkedGain = 1.0;
    double m_fMinCompGain = 1.0;
    double m_fMaxGEGain = 1.0;
    double m_fMinGEGain = 1.0;
    double m_aGain[2] = {1.0, 1.0};
    double m_fBoost = 1.0;
    bool m_bSidechain = false;
    bool m_bLink = false;
    bool m_bMeterLink = false;
    std::array<std::unique_ptr<GRMeter_instant>, 2> m_aCompMeter;
    std::array<std::unique_ptr<GRMeter_instant>, 2> m_aGateMeter;
    std::array<std::unique_ptr<E_Dyn_State>, 2> m_aState;
    GainRamp m_wetRamp;
    GainRamp m_dryRamp;
    bool m_bRampArmed = false; // audio ran since the last reset
    // The compressor's slope while it moves to the one set (both channels have the same).
    double m_fSlopeNow = 0.0;  // of the last frame
    double m_fSlopeStep = 0.0; // per frame
    unsigned int m_uSlopeLeft = 0;
};

} // namespace ZT::DSP::CSL
