#pragma once

namespace ZT::AB {

// Moves up to N control values linearly to new targets over a fixed number of control blocks.
// A plain record: its owner sets targets, runs the per-block step and advances the values per
// frame. The arrays are padded to 16 lanes for 4-float vector access; unused lanes stay 0.
template <int N>
struct SmoothingToolbox {
    static_assert(N <= 16, "lanes are padded to 16");
    static constexpr int kLanes = 16;

    enum eState : int { eIdle = 0, eRequested = 1, eStarted = 2, eRunning = 3, eFinished = 4 };

    alignas(16) float m_fCurrent[kLanes] = {};
    alignas(16) float m_fIncrement[kLanes] = {};
    alignas(16) float m_fTarget[kLanes] = {};
    unsigned char m_bStartRequest = 0;
    unsigned char m_bActive = 0;
    int m_iCountdown = 0;   // control blocks left in the running ramp
    int m_iRampLength = 0;  // ramp length in control blocks
    float m_fFactor = 0.0f; // 1 / (frames per control block * ramp length)
    int m_iState = eIdle;

    void clear() { *this = SmoothingToolbox(); }

    // Steps of a new ramp from the present values to the targets. A lane whose squared per-frame
    // step is below 1e-15 settles at once; when no lane moves the state becomes eFinished.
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

    // Jump without a ramp: every lane to its target, with a start request.
    void jumpToTargets() {
        for (int i = 0; i < kLanes; ++i) m_fCurrent[i] = m_fTarget[i];
        m_bStartRequest = 1;
        m_iState = eRequested;
    }

    void requestTarget(int lane, float target) {
        m_fTarget[lane] = target;
        m_bStartRequest = 1;
        m_iState = eRequested;
    }
};

} // namespace ZT::AB
