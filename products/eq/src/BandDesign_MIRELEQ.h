#pragma once
// What the equaliser core designs for each band, computed as the design computes it: the
// frequency, gain and q its sections are built with, through the same curve splines and natural
// values, for given knob positions, bank and sample rate. The value texts show these. Reads only
// the core's ranges and curves, which set-up writes, so any thread may ask while the audio thread
// redesigns.
#include "G_EQ_DSP.h"

namespace ZT::MIRELEQ::DSP {

// The inputs of a design: what the core's state holds once it has taken these values.
struct BandInputs {
    double u[ZT::DSP::CSL::G_EQ::kNumSlots] = {}; // normalised knob positions 0..1, by core slot
    bool bankE = false;                           // the bank switch above 0.5
    double sampleRate = 44100.0;                  // Hz
};

struct BandDesign {
    double freq = 0.0;   // Hz: a peak's centre, a shelf's midpoint, a pass filter's corner
    double gainDb = 0.0; // a peak's gain at freq, a shelf's gain at the end it lifts or cuts
    double q = 0.0;      // HMF and LMF: bandwidth as the plain peak design's q (Δf ≈ f / q)

    // core supplies the ranges and curves only.
    // HF: the peak (stage 0) in peak mode, else the high shelf (stage 1).
    static BandDesign HF(const ZT::DSP::CSL::G_EQ& core, const BandInputs& in);
    static BandDesign HMF(const ZT::DSP::CSL::G_EQ& core, const BandInputs& in);
    static BandDesign LMF(const ZT::DSP::CSL::G_EQ& core, const BandInputs& in);
    // LF: the peak (stage 5) in peak mode, else the low shelf (stage 6).
    static BandDesign LF(const ZT::DSP::CSL::G_EQ& core, const BandInputs& in);
    // The high-pass corner (both stages are designed at it).
    static double HPFFreq(const ZT::DSP::CSL::G_EQ& core, const BandInputs& in);
    // The low-pass corner: from 60 kHz the low-pass section's frequency; from 44.1 kHz, the corner
    // the shelf-and-peak voicing is tuned to (the slot's natural value); below, where that voicing
    // is 3 dB down at the rate, or the natural value when it is not within the band.
    static double LPFFreq(const ZT::DSP::CSL::G_EQ& core, const BandInputs& in);
};

}  // namespace ZT::MIRELEQ::DSP
