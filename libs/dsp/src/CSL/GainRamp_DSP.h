#pragma once

namespace ZT::DSP::CSL {

// A level that moves to a new value over kSeconds instead of within one sample, so that a level
// automated while audio runs does not click. It moves by the same number of dB on every frame
// (a step sounds as smooth in its quiet part as in its loud one), over at most kSpanDb below the
// louder end: towards or away from 0, or from further down, the rest of the way is jumped at the
// quiet end, where it cannot be heard. The last frame of a ramp is exactly the target, so a
// settled level is the value set, bit for bit. The ramp counts frames, so it does not depend on
// how the audio is cut into calls.
//
// A plain record without locks: its owner sets targets and steps it between and inside its
// audio calls, one thread at a time. No allocation.
class GainRamp {
public:
    static constexpr double kSeconds = 0.005;
    static constexpr double kSpanDb = 100.0;

    // The ramp length at a rate: kSeconds in whole frames, at least one. Lands a running ramp.
    // A rate that is not finite and positive gives one frame.
    void setSampleRate(double rate);
    // The value to reach: over the ramp time (from the value reached so far) when `ramp` is set,
    // else at once. A target or a present value that is negative or not finite is taken at once.
    void setTarget(double target, bool ramp);
    // Ends a running ramp on its target.
    void land() {
        m_fCurrent = m_fTarget;
        m_uLeft = 0;
    }

    bool isRamping() const { return m_uLeft != 0; }
    unsigned int framesLeft() const { return m_uLeft; }
    unsigned int getLength() const { return m_uLength; }
    double getTarget() const { return m_fTarget; }
    // The level of the last frame stepped (the target once settled).
    double getCurrent() const { return m_fCurrent; }

    // The level of the next frame; call only while ramping.
    [[gnu::always_inline]] double step() {
        m_fCurrent *= m_fFactor;
        if (--m_uLeft == 0) m_fCurrent = m_fTarget;
        return m_fCurrent;
    }

private:
    double m_fTarget = 1.0;
    double m_fCurrent = 1.0;
    double m_fFactor = 1.0; // per frame
    unsigned int m_uLeft = 0;
    unsigned int m_uLength = 1;
};

} // namespace ZT::DSP::CSL
