#pragma once

#include "Biquad_DSP.h"

namespace ZT::DSP::CSL {

// A cascade of biquad sections on a stereo pair in one pass over the frames: the output of
// Biquad::applyBiquads run over the sections two at a time (each section in double, the pair's
// output rounded to float), bit for bit, and the sections' histories left as it leaves them.
// Run one after the other, each section's recursion waits on its own last output; here section
// k + 1 works one frame behind section k, so that every section's step of a frame is independent
// of the others' and two sections share one four-lane vector.
struct BiquadCascade {
    static constexpr int kMaxSections = 12;

    // left[k], right[k]: section k of each channel, k < count <= kMaxSections. in and out may
    // be the same buffers.
    static void apply(const float* inL, const float* inR, float* outL, float* outR, Biquad* const* left,
                      Biquad* const* right, int count, unsigned int frames);
};

} // namespace ZT::DSP::CSL
