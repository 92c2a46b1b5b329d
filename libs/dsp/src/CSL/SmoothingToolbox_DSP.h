#pragma once

namespace ZT::AB {

// Moves up to N control values linearly to new targets over a fixed number of control blocks
// (about 20 ms of audio). A plain record without locks: its owner writes targets, runs
// controlStep once per control block and advance once per frame while a ramp runs, all on the
// audio thread. The arrays are padded to 16 lanes so that they go as four 4-float vectors;
// lanes N to 15 are never written by the owner and stay 0.
template <int N>
struct SmoothingToolbox {
    static_assert(N >= 1 && N <= 16, "lanes are padded to 16");
    static constexpr int kLanes = 16;

    enum eState : int { eIdle = 0, eRequested = 1, eStarted = 2, eRunning = 3, eFinished = 4 };

    // What the per-block step asks of the owner.
    enum eStep : int {
        eStepNone = 0,
        eStepRecalc = 1, // redesign everything from the current values (a ramp started, or a
                         // requested change settled at once)
        eStepEnded = 2,  // the ramp ran out and every lane jumped to its target
    };

    alignas(16) float m_fCurrent[kLanes] = {};
    alignas(16) float m_fIncrement[kLanes] = {}; // per frame; 0 when the lane is not moving
    alignas(16) float m_fTarget[kLanes] = {};
    unsigned char m_bStartRequest = 0;
    unsigned char m_bActive = 0;
    int m_iCountdown = 0;   // control blocks left in the running ramp
    int m_iRampLength = 0;  // ramp length in control blocks
    float m_fFactor = 0.0f; // 1 / (frames per control block * ramp length)
    int m_iState = eIdle;

    void clear() { *this = SmoothingToolbox(); }

    // Ramp length and per-frame factor for a rate and control block size, in single precision:
    // 20 ms in whole control blocks, at least one.
    void setTiming(float rate, int framesPerBlock) {
        const int blocks = static_cast<int>(rate * 0.02f / static_cast<float>(framesPerBlock) + 0.5f);
        m_iRampLength = blocks > 1 ? blocks : 1;
        m_fFactor = 1.0f / static_cast<float>(framesPerBlock * m_iRampLength);
    }

    // Steps of a new ramp from the present values to the targets. The test is on the per-frame
    // step: a lane whose squared step is below 1e-15 settles at once. When no lane moves the
    // state becomes eFinished and no ramp runs.
    void startSmooth() {
        float sum = 0.0f;
        for (int i = 0; i < kLanes; ++i) {
            const float inc = (m_fTarget[i] - m_fCurrent[i]) * m_fFactor;
            const float sq = inc * inc;
            if (static_cast<double>(sq) < 1e-15) {
                m_fIncrement[i] = 0.0f;
                m_fCurrent[i] = m_fTarget[i];
            } else {
                m_fIncrement[i] = inc;
                sum += sq;
            }
        }
        if (sum > 0.0f) {
            m_iCountdown = m_iRampLength;
            m_bActive = 1;
        } else {
            m_iState = eFinished;
        }
    }

    // Once per control block, after that block's audio. A pending request starts a ramp (again
    // with the full length from the values reached so far); otherwise a running ramp counts down
    // and, when it runs out, ends with an exact jump to the targets.
    eStep controlStep() {
        const int old = m_iState;
        if (m_bStartRequest) {
            m_bStartRequest = 0;
            m_iState = eStarted;
            startSmooth();
            if (m_iState == eStarted || old == eRequested) return eStepRecalc;
            return eStepNone;
        }
        // Only a running ramp counts down, so an idle count never wraps.
        if (m_iCountdown > 0 && --m_iCountdown == 0) {
            for (int i = 0; i < kLanes; ++i) {
                m_fCurrent[i] = m_fTarget[i];
                m_fIncrement[i] = 0.0f;
            }
            m_bActive = 0;
            m_iState = eFinished;
            return eStepEnded;
        }
        if (old == eStarted)
            m_iState = eRunning;
        else if (old == eFinished)
            m_iState = eIdle;
        return eStepNone;
    }

    // Once per frame of the smoothing pass: four 4-float vector additions.
    void advance() {
        for (int i = 0; i < kLanes; ++i) m_fCurrent[i] += m_fIncrement[i];
    }

    // Jump without a ramp: every lane to its target, with a start request so that the next
    // per-block step settles and asks for one full redesign.
    void jumpToTargets() {
        for (int i = 0; i < kLanes; ++i) m_fCurrent[i] = m_fTarget[i];
        m_bStartRequest = 1;
        m_iState = eRequested;
    }

    // A new target for one lane; the next per-block step starts the ramp.
    void requestTarget(int lane, float target) {
        if (lane < 0 || lane >= N) return;
        m_fTarget[lane] = target;
        m_bStartRequest = 1;
        m_iState = eRequested;
    }
};

} // namespace ZT::AB
