#pragma once
// What the equaliser core designs for each band from its present state: the frequency, gain and
// q its sections are built with, read through the same curve splines and natural values as the
// design, in the active bank, band mode and sample rate. The value texts show these. Any thread:
// reads the core without a lock, so a read while the audio thread redesigns may mix old and new.
#include "G_EQ_DSP.h"

namespace ZT::MIRELEQ::DSP {

struct BandDesign {
    double freq = 0.0;   // Hz: a peak's centre, a shelf's midpoint, a pass filter's corner
    double gainDb = 0.0; // a peak's gain at freq, a shelf's gain at the end it lifts or cuts
    double q = 0.0;      // HMF and LMF: bandwidth as the plain peak design's q (Δf ≈ f / q)

    // HF: the peak (stage 0) in peak mode, else the high shelf (stage 1).
    static BandDesign HF(const ZT::DSP::CSL::G_EQ& core);
    static BandDesign HMF(const ZT::DSP::CSL::G_EQ& core);
    static BandDesign LMF(const ZT::DSP::CSL::G_EQ& core);
    // LF: the peak (stage 5) in peak mode, else the low shelf (stage 6).
    static BandDesign LF(const ZT::DSP::CSL::G_EQ& core);
    // The high-pass corner (both stages are designed at it).
    static double HPFFreq(const ZT::DSP::CSL::G_EQ& core);
    // The low-pass corner: from 60 kHz the low-pass section's frequency; below, the corner the
    // shelf-and-peak voicing is tuned to (the slot's natural value).
    static double LPFFreq(const ZT::DSP::CSL::G_EQ& core);
};

}  // namespace ZT::MIRELEQ::DSP
