#pragma once

#include "Biquad_DSP.h"

namespace ZT::DSP::CSL {

// New coefficients for a running section without the ringing that keeping its output history
// causes. A section's history holds past outputs of the old response; under the new
// coefficients they no longer fit the input, and with poles near the unit circle (low corners,
// narrow bands) that misfit rings for many milliseconds. The hand-off keeps what both responses
// share instead: the section's state as the two integrator states of a state-variable filter
// (the low-pass and band-pass of its input at the section's tuning), which the mixing of the
// response (its gain) does not touch and a new tuning moves only a little. The past inputs stay;
// the past outputs are set so that the section continues from that state.
class BiquadHandoff {
public:
    // The hand-off from `before` to `after`, made once for any number of channels' sections. A
    // section without feedback needs no hand-off. Where the old response is a plain gain, or the
    // arithmetic would not be finite, the history stays as it is. Where the old section's
    // state-variable states are ill-conditioned to read back (its modes nearly coincide, as in a
    // shelf with a double pole, or the response nearly hides one), the map would blow its
    // rounding up by as much, and hand-offs in a row would compound it: the section starts from
    // rest instead.
    BiquadHandoff(const Biquad::Coefficients& before, const Biquad::Coefficients& after);
    // bq holds `after` and the history left by `before`; rewrites y1 and y2.
    void apply(Biquad& bq) const;
    // One section on its own: bq holds the new coefficients.
    static void carry(const Biquad::Coefficients& before, Biquad& bq) { BiquadHandoff(before, bq.coefficients()).apply(bq); }
    // The hand-offs of up to kBatch sections at once, in vector lanes: out[i] is, bit for bit,
    // BiquadHandoff(before[i], after[i]).
    static constexpr int kBatch = 16;
    // Largest condition number of the old state's read-back that is handed over.
    static constexpr double kMaxCondition = 1e6;
    static void makeMany(const Biquad::Coefficients* before, const Biquad::Coefficients* after, int n,
                         BiquadHandoff* out);
    BiquadHandoff() = default;

private:
    Biquad::Coefficients m_before{}, m_after{};
    double m_k[2][2]{}; // old transposed state to new
    bool m_ok = false;
    bool m_restart = false;
};

} // namespace ZT::DSP::CSL
