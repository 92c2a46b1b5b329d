#pragma once

#include "Biquad_DSP.h"

namespace ZT::DSP::CSL {

// A cascade of biquad sections on a stereo pair in one pass over the frames, in double from the
// input to the output (rounded once, to float). Each section computes
//   y = ((b1 x1 + b2 x2) - a2 y2 - a1 y1) + b0 x,
// the terms of the older samples first, so that its recursion waits on the last output and the
// new input only at the end. Run one after the other, each section's recursion waits on its own
// last output; here section k + 1 works one frame behind section k, so that every section's
// step of a frame is independent of the others' and several sections share one vector.
// The result does not depend on how the frames are split into calls, nor on the path.
struct BiquadCascade {
    static constexpr int kMaxSections = 12;

    // left[k], right[k]: section k of each channel, k < count <= kMaxSections. in and out may
    // be the same buffers.
    static void apply(const float* inL, const float* inR, float* outL, float* outR, Biquad* const* left,
                      Biquad* const* right, int count, unsigned int frames);

    // The instruction-set paths of the staggered pass, narrowest first: one section per 2-double
    // vector (the x86-64 baseline, or any other processor), two per AVX2 register, four per
    // AVX-512 register. path() is the widest the processor runs, chosen once at load; the
    // environment variable ZT_CASCADE_PATH ("baseline", "avx2", "avx512") narrows the choice at
    // load, so that a narrower path can be measured in a whole plug-in. apply() runs each call
    // on pathFor(count, frames): of path() and the paths narrower than it, the one measured
    // fastest for that count of sections and length of call.
    enum class Path { eBaseline, eAVX2, eAVX512 };
    static constexpr Path kPaths[] = {Path::eBaseline, Path::eAVX2, Path::eAVX512};
    static const char* nameOf(Path p);
    static Path path();
    static Path pathFor(int count, unsigned int frames);
    static bool runs(Path p);
    // The given path's own code for the whole call, which the processor must run.
    static void applyOn(Path p, const float* inL, const float* inR, float* outL, float* outR, Biquad* const* left,
                        Biquad* const* right, int count, unsigned int frames);
};

} // namespace ZT::DSP::CSL
