#pragma once

#include "Biquad_DSP.h"
#include "FXParameter_DSP.h"
#include "G_EQCurves_DSP.h"
#include "IDSPCore4Haldren_DSP.h"
#include "SmoothingToolbox_DSP.h"

#include <array>
#include <cstddef>
#include <utility>

namespace ZT::DSP::CSL {

// The equaliser's DSP core: four bands (HF, HMF, LMF, LF) with high-pass and low-pass filters for
// up to 16 channels, two banks of parameter curves ("G" and "E"), 13 biquad stages per channel
// and a linear output gain. About 60 kB: it lives embedded in the 64-byte-aligned DSP object or
// on the heap, never on a stack.
//
// Threads: processAudio and processControlRate run on the audio thread. setParameter redesigns
// coefficients in place (with smoothing on, sets a ramp target; with the change fade on and audio
// running, marks the band for a design at the top of the next block) without locks or
// allocation; the framework routes changes that arrive while audio runs through the audio
// thread's event queue, so the audio loop always sees a complete coefficient set.
class G_EQ : public ZT::FXPLUGIN::IDSPCore4Haldren, public G_EQCurves {
public:
    enum eParameters : unsigned int {
        HF_Gain = 0,
        HF_Freq = 1,
        HF_Mode = 2,
        HMF_Gain = 3,
        HMF_Freq = 4,
        HMF_Q = 5,
        LMF_Gain = 6,
        LMF_Freq = 7,
        LMF_Q = 8,
        LF_Gain = 9,
        LF_Freq = 10,
        LF_Mode = 11,
        HPF_Freq = 12,
        LPF_Freq = 13,
        HPF_On = 14,
        LPF_On = 15,
        kNumSlots = 16,
        EQ_Mode = 32,     // bank switch: above 0.5 bank E
        Output_Gain = 33, // 0 mutes, 0.5 unity, 1 is +12 dB
    };

    // Processing mode: which stages run and whether the smoothing pass is due.
    enum Modes : unsigned int {
        eModeHPF = 1,
        eModeLPF = 2,
        eModeHFPeak = 4,
        eModeLFPeak = 8,
        eModeBankE = 16,
        eModeSmoothing = 32,
        kNumModes = 64,
    };

    // The bands as a set: what a change or a ramp redesigns.
    enum Bands : unsigned int { kBandHF = 1, kBandHMF = 2, kBandLMF = 4, kBandLF = 8, kBandHPF = 16, kBandLPF = 32 };

    // Curve splines the filter design reads.
    enum eCurve : int {
        cHF_Q_G_Curve_G,
        cHF_Q_G_Curve_E,
        cHF_Q_F_Curve_G,
        cHF_Q_F_Curve_E,
        cHF_Q_F_Curve_44_G,
        cHF_Q_F_Curve_44_E,
        cHF_G_F_Curve_G,
        cHF_G_F_Curve_E,
        cHF_F_G_Curve_G,
        cHF_F_G_Curve_E,
        cHShelf1_Gain_Curve_G,
        cHShelf1_Gain_Curve_E,
        cHShelf1_Freq_Curve_G,
        cHShelf1_Freq_Curve_E,
        cHShelf1_F_G_Curve_G,
        cHShelf1_F_G_Curve_E,
        cHShelf2_Gain_Curve_G,
        cHShelf2_Freq_Curve_G,
        cHMF_Q_Curve_44_G,
        cHMF_Q_Curve_44_E,
        cHMF_Q_G_Curve_G,
        cHMF_Q_G_Curve_E,
        cHMF_G_F_Curve_G,
        cHMF_G_F_Curve_E,
        cHMF_G_Q_Curve_G,
        cHMF_G_Q_Curve_E,
        cHMF_F_G_Curve_G,
        cHMF_F_G_Curve_E,
        cLMF_Q_G_Curve_G,
        cLMF_Q_G_Curve_E,
        cLMF_G_F_Curve_G,
        cLMF_G_F_Curve_E,
        cLMF_G_Q_Curve_G,
        cLMF_G_Q_Curve_E,
        cLMF_F_G_Curve_G,
        cLMF_F_G_Curve_E,
        cLF_Q_G_Curve_G,
        cLF_Q_G_Curve_E,
        cLF_G_F_Curve_G,
        cLF_G_F_Curve_E,
        cLF_F_G_Curve_G,
        cLF_F_G_Curve_E,
        cLShelf1_Gain_Curve_G,
        cLShelf1_Gain_Curve_E,
        cLShelf1_Freq_Curve_G,
        cLShelf1_Freq_Curve_E,
        cLShelf1_F_G_Curve_G,
        cLShelf1_F_G_Curve_E,
        cLShelf1_G_F_Curve_G,
        cLShelf1_G_F_Curve_E,
        cLShelf2_Gain_Curve_G,
        cLShelf2_Freq_Curve_G,
        cLShelf2_G_F_Curve_G,
        cLShelf3_Gain_Curve_G,
        cLShelf3_Freq_Curve_G,
        cLShelf3_G_F_Curve_G,
        cHP_Q_Curve,
        cHP_Freq_Curve,
        cLP1_Gain_Curve_44,
        cLP1_Freq_Curve_44,
        cLP1_Q_Curve_44,
        cLP2_Gain_Curve_44,
        cLP2_Freq_Curve_44,
        cLP2_Q_Curve_44,
        cLP1_Gain_Curve_48,
        cLP1_Freq_Curve_48,
        cLP1_Q_Curve_48,
        cLP2_Gain_Curve_48,
        cLP2_Freq_Curve_48,
        cLP2_Q_Curve_48,
        cLP1_Gain_Curve_96,
        cLP1_Freq_Curve_96,
        cLP1_Q_Curve_96,
        cLP2_Freq_Curve_96,
        cLP2_Q_Curve_96,
        cLP1_Gain_Curve_192,
        cLP1_Freq_Curve_192,
        cLP1_Q_Curve_192,
        cLP2_Freq_Curve_192,
        cLP2_Q_Curve_192,
        kNumCurves
    };

    static constexpr int kNumStages = 13;
    static constexpr int kNumBanks = 2;
    static constexpr int kNumLanes = 13;

    explicit G_EQ(bool smoothing);

    bool onInit() override;
    void onDeInit() override {}
    bool onSetSampleRate(float rate, int blockSize) override;
    void onReset() override;
    void processAudio(const float* const* in, float* const* out, unsigned int frames,
                      const MidiEvent* events, unsigned int numEvents) override;
    void processControlRate() override;
    bool wantsMIDI() const override { return false; }
    void setParameter(unsigned int index, float value) override;
    float getParameter(unsigned int index) const override;
    bool wantsBPMChangeNotification() const override { return false; }
    void onBPMChanged(double) override {}
    bool wantsPositionChangeNotification() const override { return false; }
    void onPositionChanged(double, bool) override {}
    void clone(const IDSPCore4Haldren* other) override;

    // Switching smoothing off lands a ramp in flight on its targets, so the filters and the gain
    // match the parameters at once instead of staying where the ramp was cut.
    void setParameterSmoothing(bool on);
    // Cross-fade on change (for use without smoothing): once audio has run since the last reset,
    // a change of a slot's value or of the bank is heard only after a hold and a fade over
    // kFadeSeconds. The new filters take over the running ones' states (BiquadHandoff, so that a
    // retuned section does not ring) and run unheard beside the old filters for kRunInSeconds
    // while what is left of the step dies away, then through the fade. They join at the change
    // when it redesigns one band; a batch's designs take the first block, so they join at the
    // top of the block that holds kJoinSeconds after the change (inside the first block when that
    // is longer). Changes during the hold join the fade (the new filters take them in place);
    // once the new filters have joined they keep their coefficients, heard or not, and later
    // changes wait for the fade's end, where the next fade starts from the filters just faded
    // in. So no coefficients change under a filter that is heard, however often a host moves
    // the parameters.
    void setChangeCrossfade(bool on);
    bool isCrossfading() const { return m_uFadeLeft != 0; }
    static constexpr double kJoinSeconds = 0.0029;
    static constexpr double kRunInSeconds = 0.0045;
    static constexpr double kFadeSeconds = 0.0025;
    // Rebuilds every stage group from the smoother's current values.
    void calcAllFilters();
    // Stores a normalised value in the active bank and redesigns the slot's stages; slot 32
    // switches the bank; other slots are ignored. Values are clamped to 0..1, NaN is ignored.
    void calcFilters(unsigned int slot, float value);

    // The loop of one mode (audio thread). in and out may be the same buffers.
    template <unsigned int M>
    void processAudio(const float* const* in, float* const* out, unsigned int frames);

    // Natural value of a slot from the display table, ignoring curves: the value texts' converter.
    // Pure function of its arguments; 0 for a slot outside the table.
    static float UnityToNat(eParameters slot, float value);

    // Display records: min, max and scale of each slot as the value texts show them.
    static const std::array<FXParameter<11>, kNumSlots> sDummyFXParam;

    // Mapping of control values to natural ones, shared with the value texts.
    static float outputGainFromNormalised(float v);
    // The design's curve lookup (one table's spline at t, not clamped), for readers that show
    // what the design applies.
    static double curveAt(eCurve c, double t) { return T(c, t); }

    // Read access for owners and tests.
    const Biquad& getBiquad(int stage, int channel) const { return m_biquads[stage][channel]; }
    const FXParameter<11>& getParam(int bank, int slot) const { return m_params[bank][slot]; }
    float getOutputGain() const { return m_fOutputGain; }
    bool isBankE() const { return m_bBankE != 0; }
    bool isHFPeak() const { return m_bHFMode != 0; }
    bool isLFPeak() const { return m_bLFMode != 0; }
    bool isHPFOn() const { return m_bHPFOn != 0; }
    bool isLPFOn() const { return m_bLPFOn != 0; }
    bool isSmoothing() const { return m_bSmoothing != 0; }
    bool isSmoothingPassDue() const { return m_bSmoothingPass != 0; }
    const ZT::AB::SmoothingToolbox<kNumLanes>& getSmoother() const { return m_smoother; }
    unsigned int currentMode() const;

private:
    using ProcessFn = void (G_EQ::*)(const float* const*, float* const*, unsigned int);
    static const std::array<ProcessFn, kNumModes> s_aModeLoops;
    // The stage chain of a mode without smoothing over a table of stages, channel by channel.
    using ChainFn = void (*)(Biquad (*)[kMaxChannels], const float* const*, float* const*, unsigned int, unsigned int);
    template <unsigned int M>
    static void runChain(Biquad (*bq)[kMaxChannels], const float* const* in, float* const* out, unsigned int frames,
                         unsigned int channels);
    static const std::array<ChainFn, kNumModes / 2> s_aChainLoops;
    template <std::size_t... M>
    static constexpr std::array<ChainFn, sizeof...(M)> chainLoops(std::index_sequence<M...>);
    // Before a change is stored: starts the hold and fade when the change alters anything.
    void beginChange(unsigned int index, float value);
    // A block during the hold and fade: the old chain alone, then the old chain and the new one,
    // mixed (audio thread); `newChain` runs m_biquads once no fade is left.
    void processFading(const float* const* in, float* const* out, unsigned int frames, unsigned int channels,
                       ChainFn newChain);
    unsigned int channelsInUse() const;

    static int laneOfSlot(unsigned int slot);
    void setStageState0(int firstStage, int lastStage);
    // Copies a stage's coefficients from channel 0 to the others; inside the smoothing pass only
    // marks the stage, and flushCopies copies the marked stages once at the end of the block.
    void copyToChannels(int stage);
    void flushCopies();
    // One frame of the smoothing pass: the moving lanes' values into the records, then one
    // design per band whose values moved (the designs of the single slots would overwrite each
    // other's coefficients within the band).
    // Reads the lanes of movingStages' last call.
    void designMovingLanes();
    // Stages whose coefficients the moving lanes' designs change; notes the moving lanes for
    // designMovingLanes (the increments hold for a whole block).
    unsigned int movingStages();
    // A peaking section for a stage: designed at once, or, inside the smoothing pass, queued
    // with the other frames' peaks into the chunk's coefficient slot and designed by flushPeaks
    // in vector lanes. second selects the second peak design.
    void peak(int stage, double f, double g, double q, bool second = false);
    void flushPeaks();
    // A band's design from the slot values: at once, or, while audio runs with the fade on,
    // once per band before the next block however many of its slots changed (flushDesigns).
    void designBand(unsigned int band);
    void designBands(unsigned int bands);
    void flushDesigns();
    unsigned int m_uDirtyBands = 0;
    void designHF();
    void designHMF();
    // HMF below 60 kHz: the peak's frequency, gain and q for knob positions gG, gF, gQ.
    void hmfPeak2(double gG, double gF, double gQ, double& f, double& g, double& q) const;
    // Its curve terms, grouped by the knob they follow.
    struct Hmf2Terms {
        double freqOfGain, gain, qOfGain; // gain knob
        double freq, gainOfFreq;          // frequency knob
        double gainOfQ, q;                // q knob
        void combine(double& f, double& g, double& qOut) const {
            f = freq * freqOfGain;
            g = gain * gainOfFreq * gainOfQ;
            qOut = q * qOfGain;
        }
    };
    void hmfGainTerms(double gG, Hmf2Terms& t) const;
    void hmfFreqTerms(double gF, Hmf2Terms& t) const;
    void hmfQTerms(double gQ, Hmf2Terms& t) const;
    // HMF in the smoothing pass: the frame's knob positions are queued, and flushHmf evaluates
    // the chunk's curve terms in vector lanes and designs its peaks.
    void designHMFMoving();
    // LMF, HF and LF in the smoothing pass the same way.
    void designLMFMoving();
    void designHFMoving();
    void designLFMoving();
    void flushHmf();
    void flushLmf();
    void flushHf();
    void flushLf();
    void designLMF();
    void designLF();
    void designHPF();
    void designLPF();
    // The low-pass tables of a rate range.
    struct LpfFamily {
        eCurve gain1, freq1, q1, gain2, freq2, q2;
        bool peak; // a peak below 60 kHz, a second-order low-pass from there
    };
    static const LpfFamily& lpfFamily(double rate);
    // The pass filters in the smoothing pass, queued as the shelving bands.
    void designHPFMoving();
    void designLPFMoving();
    void flushHpf();
    void flushLpf();
    double u(int slot) const { return m_params[m_bBankE][slot].value; }
    double N(int slot) const { return m_params[m_bBankE][slot].getCurrentActualValue(); }
    // Bank-dependent curve: the _G table in bank G, its _E twin (next enumerator) in bank E.
    static double T(eCurve c, double t);
    static const Spline<11>& curveSpline(eCurve c);
    double Tb(eCurve g, double t) const { return T(static_cast<eCurve>(g + m_bBankE), t); }
    double fs() const { return m_biquads[0][0].sampleRate; }

    FXParameter<11> m_params[kNumBanks][kNumSlots];
    unsigned char m_bBankE = 0;
    unsigned char m_bHFMode = 1;
    unsigned char m_bLFMode = 1;
    unsigned char m_bHPFOn = 0;
    unsigned char m_bLPFOn = 0;
    Biquad m_biquads[kNumStages][kMaxChannels];
    unsigned char m_bSmoothing = 0;
    unsigned char m_bSmoothingPass = 0;
    unsigned char m_bDeferCopies = 0;
    unsigned int m_uCopyStages = 0; // stages marked by copyToChannels while copies are deferred
    // The smoothing pass runs in chunks of frames: first every frame's designs, the moving
    // stages' coefficients kept per frame, then the chunk's audio through them.
    static constexpr unsigned int kChunk = 16;
    Biquad::Coefficients m_frameCoefs[kNumStages][kChunk];
    unsigned int m_uFrame = 0;       // frame of the chunk being designed
    unsigned int m_uMovingSlots = 0; // moving lane slots, bits in the design's slot order
    unsigned char m_bDeferPeaks = 0;
    // Peaks queued in the chunk (at most six per frame), per design.
    struct PeakQueue {
        static constexpr int kMax = 6 * kChunk;
        double f[kMax], g[kMax], q[kMax];
        Biquad::Coefficients* out[kMax];
        unsigned char stage[kMax];
        int n = 0;
    };
    PeakQueue m_peaks[2];
    // A mid band's knob positions of the chunk's frames and their coefficient slots.
    struct BandQueue {
        double gain[kChunk], freq[kChunk], q[kChunk];
        Biquad::Coefficients* out[kChunk];
        int n = 0;
    };
    BandQueue m_hmfQueue, m_lmfQueue;
    void queueBand(BandQueue& b, int stage, unsigned int gainSlot);
    // A shelving band's gain and frequency positions and their frames.
    struct KnobQueue {
        double gain[kChunk], freq[kChunk];
        unsigned char frame[kChunk];
        int n = 0;
    };
    KnobQueue m_hfQueue, m_lfQueue;
    void queueKnobs(KnobQueue& k, unsigned int gainSlot);
    // A pass filter's one knob, in the queue's freq positions.
    KnobQueue m_hpfQueue, m_lpfQueue;
    void queuePosition(KnobQueue& k, unsigned int slot);
    float m_fOutputGain = 1.0f;
    ZT::AB::SmoothingToolbox<kNumLanes> m_smoother;
    // The fade: the filters before the change (coefficients and histories, channels in use), the
    // mode they ran in, and a block of their output.
    static constexpr unsigned int kFadeChunk = 128;
    Biquad m_fadeFrom[kNumStages][kMaxChannels];
    float m_fadeOut[kMaxChannels][kFadeChunk];
    unsigned int m_uFadeMode = 0;
    unsigned int m_uFadeToMode = 0; // the mode of m_fadeTo
    unsigned int m_uHoldLen = 0;  // frames of the longest hold and of the fade at the present rate
    unsigned int m_uFadeLen = 0;
    unsigned int m_uJoinLen = 0;  // frames of the fade and of the new filters' run-in before it
    unsigned int m_uFadeLeft = 0; // frames of hold and fade still to run
    // Coefficients of every stage before the changes not yet handed over, and the mode then.
    Biquad::Coefficients m_handFrom[kNumStages];
    unsigned int m_uHandMode = 0;
    unsigned char m_bHandPending = 0;
    void handOver(unsigned int mode, unsigned int channels);
    // Every stage of the channels in use, coefficients and histories.
    static void copyChain(Biquad (*to)[kMaxChannels], const Biquad (*from)[kMaxChannels], unsigned int channels);
    // The hold's end: the new filters take the old ones' histories and the hand-off.
    void joinFade(unsigned int channels);
    // m_biquads take the histories of `from`, which ran in `mode`, but for stages a switch
    // emptied since; then the changes since m_handFrom are handed over.
    void carryStates(const Biquad (*from)[kMaxChannels], unsigned int mode, unsigned int channels);
    // The fade's last frame has run: the next fade starts when changes wait, else the filters
    // faded in go on as m_biquads.
    void finishFade(unsigned int channels);
    // Ends a fade at once (a reset, a new rate, the fade or smoothing switched): the new filters
    // go on from where the old ones are.
    void endFade();
    unsigned char m_bFadeJoined = 0;  // the new filters run (the fade proper)
    unsigned int m_uClearedStages = 0; // stages a switch emptied since the fade began or the join
    unsigned char m_bCrossfade = 0;
    unsigned char m_bFadeArmed = 0; // audio ran since the last reset
    // The new filters from their join to the fade's end, apart from m_biquads, which take the
    // changes that wait for the next fade. Last, so that the members the settled path reads
    // stay where they were.
    Biquad m_fadeTo[kNumStages][kMaxChannels];
};

} // namespace ZT::DSP::CSL
