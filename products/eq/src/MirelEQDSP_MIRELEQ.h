#pragma once
// The equaliser's DSP object: the equaliser core behind the effect adapter, with the product's
// parameter routing. The framework's value adaptors call the two setters.
#include "G_EQ_DSP.h"
#include "IDSPCoreToEffectBaseAdapter_DSP.h"

namespace ZT::MIRELEQ::DSP {

class MirelEQ : public ZT::DSP::IDSPCoreToEffectBaseAdapter<ZT::DSP::CSL::G_EQ> {
public:
    // Stereo in and out; the core is built with smoothing and then runs without it, fading
    // between the old and the new filters on each change.
    MirelEQ();
    ~MirelEQ() override = default;
    MirelEQ(const MirelEQ&) = delete;
    MirelEQ& operator=(const MirelEQ&) = delete;

    // index: core slot (0..13, 32). A pass-filter frequency of exactly 0 switches that filter
    // off, any other value on, before the frequency itself is stored. Called from the main
    // thread before audio starts and from the audio thread afterwards (queued host events).
    void setParameter(unsigned int index, float value);
    // The placeholder parameter: nothing reaches the core.
    void setDummy(bool) {}
};

}  // namespace ZT::MIRELEQ::DSP
