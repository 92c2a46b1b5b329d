#pragma once

#include "FXParameter_DSP.h"
#include "G_BusCompState_DSP.h"
#include "GainRamp_DSP.h"
#include "GRMeter_DSP.h"
#include "IDSPCore4Haldren_DSP.h"

namespace ZT::DSP::CSL {

// The bus compressor's core: a feedback compressor with stepped attack, release and ratio, an
// automatic release, threshold compensation per ratio step, make-up, output and dry levels,
// channel link, an external sidechain (the last two inputs) and one 300 ms meter per channel.
// State for up to 16 channels; the product runs 4 inputs (main pair, sidechain pair), 2 outputs.
// Once audio has run since the last reset, a change of the make-up, output, dry or mix level is
// heard as a GainRamp of the output stage (compressed path and dry path), not as a step.
//
// Threads: processAudio on the audio thread; setParameter from the framework's parameter path,
// which applies host automation between sub-blocks. getParameter(10) is polled by the editor
// without synchronisation.
class G_BusComp : public ZT::FXPLUGIN::IDSPCore4Haldren {
public:
    enum eParameters : unsigned int {
        Threshold = 0,
        Makeup = 1,
        Attack = 2,
        Release = 3,
        Ratio = 4,
        Link = 5,
        Sidechain = 6,
        Mix = 7,
        Output = 8,
        DryLevel = 9,
        VUMeter = 10,
        kNumParameters = 11,
    };
    static constexpr unsigned int kNumSteps = 6;
    static constexpr unsigned int kAutoReleaseStep = 5;

    static const double s_cfThreshCurve[11];   // dB
    static const double s_cfMakeupCurve[11];   // dB
    static const double s_cfAttackTable[kNumSteps];       // ms
    static const double s_cfReleaseTable[kNumSteps];      // units of 62.5 ms; last = automatic
    static const double s_cfRatioTable[kNumSteps];
    static const double s_cfThreshCompensTable[kNumSteps]; // dB

    G_BusComp();

    bool onInit() override { return true; }
    void onDeInit() override {}
    // The block size is not used. Refuses a rate that is not finite and positive. Like a reset,
    // lands the level ramps.
    bool onSetSampleRate(float rate, int blockSize) override;
    // Clears the detectors, envelopes, gains and meters (they start as a fresh core's) and lands
    // the level ramps; until audio runs again, level changes are taken at once. The settings stay.
    void onReset() override;
    // Channels = min(inputs, outputs), at most 16. In and out may be the same arrays: each frame
    // reads all its inputs before writing.
    void processAudio(const float* const* in, float* const* out, unsigned int frames,
                      const MidiEvent* events, unsigned int numEvents) override;
    void processControlRate() override {}
    bool wantsMIDI() const override { return false; }
    // Indices above 10 are ignored. A step parameter outside 0..5 (the component sends -1.0 for
    // an invalid step) is clamped into the tables.
    void setParameter(unsigned int index, float value) override;
    // 10: channel 0's meter reading; others: the stored value over min..max without the curve;
    // 0 above 10.
    float getParameter(unsigned int index) const override;
    bool wantsBPMChangeNotification() const override { return false; }
    void onBPMChanged(double) override {}
    bool wantsPositionChangeNotification() const override { return false; }
    void onPositionChanged(double, bool) override {}
    // Copies the settings (not the signal state, rate, stored values or meters) of another
    // G_BusComp; anything else is ignored.
    void clone(const IDSPCore4Haldren* other) override;

    // Detector step of one frame over the first count channels (count at most 16).
    virtual void evaluate(double* values, unsigned int count);
    // Gain step of one frame, in place.
    virtual void apply(double* values, unsigned int count);
    virtual void setMeterLink(bool on) { m_bMeterLink = on; }

    const G_BusComp_State& getState(unsigned int channel) const { return m_States[channel % kMaxChannels]; }
    // The parameter record of an index (its range and curve; the value belongs to the audio thread).
    const FXParameter<11>& getParam(unsigned int index) const { return m_Params[index % kNumParameters]; }
    const GRMeter& getMeter(unsigned int channel) const { return m_GRMeters[channel % kMaxChannels]; }
    // The level in dB at which reduction starts once the core holds these threshold and ratio
    // values: the threshold setting plus the ratio step's compensation. Reads only the curves and
    // tables, so any thread may ask while the audio thread sets values.
    double thresholdDbAt(float threshold, float ratio) const;
    // The output stage's level ramps: the compressed path's factor (make-up times output level)
    // and the dry level.
    const GainRamp& getWetRamp() const { return m_wetRamp; }
    const GainRamp& getDryRamp() const { return m_dryRamp; }

private:
    // Table index of a stepped parameter: round(natural), clamped to 0..5.
    unsigned int stepOf(unsigned int index) const { return stepAt(index, m_Params[index].value); }
    unsigned int stepAt(unsigned int index, double value) const;
    double thresholdSettingDbAt(double value) const { return m_Params[Threshold].actualValueAt(value) - 20.0; }
    // Sends channel 0's make-up, output and dry levels (every channel has the same) to the ramps.
    void retargetLevels();
    // The product's case, two channels, with the settings' branches resolved outside the loop and
    // both channels in one pair of vector lanes. Same arithmetic as evaluate and apply per frame.
    template <bool Sidechain, bool Link, bool AutoRelease>
    void processStereo(const float* const* in, float* const* out, unsigned int frames, const float* sc0,
                       const float* sc1);

    FXParameter<11> m_Params[kNumParameters];
    double m_fMinGain = 1.0;
    double m_afGain[kMaxChannels] = {};
    bool m_bSidechain = false;
    bool m_bLink = true;
    bool m_bMeterLink = true;
    G_BusComp_State m_States[kMaxChannels];
    GRMeter m_GRMeters[kMaxChannels];
    GainRamp m_wetRamp;
    GainRamp m_dryRamp;
    bool m_bRampArmed = false; // audio ran since the last reset
};

} // namespace ZT::DSP::CSL
