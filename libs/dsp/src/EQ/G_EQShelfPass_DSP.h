#pragma once

#include "Biquad_DSP.h"

namespace ZT::DSP::CSL::ShelfPass {

// The equaliser's shelving and pass-filter designs. Each writes the five coefficients of one
// record; a frequency of exactly 0 gives the identity, one at or above the Nyquist frequency is
// moved below it (the pass designs hold at or below 0.45 of the rate).

// 10^(dB / 40), the shelves' gain factor.
double shelfA(double gainDb);
// Shelves of gain factor A at f with slope S.
void highShelf(Biquad& bq, double A, double f, double S);
void lowShelf(Biquad& bq, double A, double f, double S);
// Second-order high-pass (highPass) or low-pass at f, bandwidth bw in octaves.
void pass2(Biquad& bq, double f, double bw, bool highPass);
// First-order high-pass at f.
void highPass1(Biquad& bq, double f);

// n designs at one rate, design j into *out[j]: the single designs bit for bit, sixteen at a
// time in vector lanes (the frames of a smoothing chunk). Shelf j: shelfA(gainDb[j]), f[j], S[j].
void shelfFrames(bool high, double rate, const double* gainDb, const double* f, const double* S,
                 Biquad::Coefficients* const* out, int n);
void pass2Frames(bool highPass, double rate, const double* f, const double* bw, Biquad::Coefficients* const* out, int n);
void highPass1Frames(double rate, const double* f, Biquad::Coefficients* const* out, int n);

} // namespace ZT::DSP::CSL::ShelfPass
