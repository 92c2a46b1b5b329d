// The dynamics core and the sidechain gain processor as they were before their loops were
// restructured for speed, kept verbatim (renamed into namespace dynref) as the reference the new
// loops must reproduce.
#include "SidechainProcessor_REF.h"

#include "ExpTable_AB.h"

#include <algorithm>
#include <climits>

namespace dynref {

using ZT::AB::ExpTable;

void SidechainProcessor::setParamGain(float n) {
    const float dB = n * 40.0f - 20.0f;
    const float index = dB * ExpTable::kStepsPerDb + static_cast<float>(ExpTable::kUnity);
    float gain;
    // Range checks before the integer conversion; NaN gives 0.
    if (!(index > -1.0f)) {
        gain = 0.0f;
    } else if (index >= static_cast<float>(ExpTable::kEntries - 1)) {
        gain = ExpTable::m_fExpTable[ExpTable::kEntries - 1][0];
    } else {
        const int i = static_cast<int>(index); // toward zero: (-1, 0) uses entry 0
        gain = ExpTable::m_fExpTable[i][0] + (index - static_cast<float>(i)) * ExpTable::m_fExpTable[i][1];
    }
    m_fGain = gain;
    m_aRampTarget[0] = m_aRampTarget[1] = gain;
    m_bChanged = true;
}

void SidechainProcessor::calcFilterCoeffs() {
    m_aRampTarget[0] = m_aRampTarget[1] = m_fGain;
    m_bChanged = true;
}

bool SidechainProcessor::onInit() {
    m_aRampCurrent[0] = m_aRampCurrent[1] = 0.0f;
    m_aRampIncrement[0] = m_aRampIncrement[1] = 0.0f;
    m_bChanged = false;
    m_iRampCounter = 0;
    m_iRampBlocks = 0;
    m_fRampStep = 0.0f;
    m_fGain = ExpTable::m_fExpTable[ExpTable::kUnity][0];
    m_aRampTarget[0] = m_aRampTarget[1] = m_fGain;
    m_bChanged = true;
    return true;
}

bool SidechainProcessor::onSetSampleRate() {
    const float blocks = 0.02f * m_fSampleRate / static_cast<float>(m_iBlockSize) + 0.5f;
    m_iRampBlocks = std::max(1, static_cast<int>(blocks));
    m_fRampStep = 1.0f / static_cast<float>(m_iBlockSize * m_iRampBlocks);
    calcFilterCoeffs();
    return true;
}

// A jump also ends a running ramp: its per-sample increment would otherwise keep moving the
// gain away from the target until the next control tick.
void SidechainProcessor::jumpToTargets() {
    m_aRampCurrent[0] = m_aRampTarget[0];
    m_aRampCurrent[1] = m_aRampTarget[1];
    m_aRampIncrement[0] = m_aRampIncrement[1] = 0.0f;
    m_iRampCounter = 0;
    m_bChanged = true;
}

void SidechainProcessor::onReset() { jumpToTargets(); }

void SidechainProcessor::onResume(bool soft) {
    onReset();
    if (!soft) jumpToTargets();
}

void SidechainProcessor::onSuspend(bool soft) {
    if (!soft) jumpToTargets();
}

void SidechainProcessor::onControlRate() {
    if (m_bChanged) {
        m_bChanged = false;
        double sum = 0.0;
        for (int k = 0; k < 2; ++k) {
            m_aRampIncrement[k] = (m_aRampTarget[k] - m_aRampCurrent[k]) * m_fRampStep;
            const float sq = m_aRampIncrement[k] * m_aRampIncrement[k];
            if (static_cast<double>(sq) < 1e-15) {
                m_aRampIncrement[k] = 0.0f;
                m_aRampCurrent[k] = m_aRampTarget[k];
            } else {
                sum += sq;
            }
        }
        if (sum > 0.0) m_iRampCounter = m_iRampBlocks;
        return;
    }
    // Keeps counting below 0 while idle; held at INT_MIN rather than overflowing.
    if (m_iRampCounter == INT_MIN) return;
    if (--m_iRampCounter == 0) {
        m_aRampCurrent[0] = m_aRampTarget[0];
        m_aRampCurrent[1] = m_aRampTarget[1];
        m_aRampIncrement[0] = m_aRampIncrement[1] = 0.0f;
    }
}

void SidechainProcessor::processBuffer(const float* const* /*in*/, float* const* out, int frames) {
    float* a = out[2];
    float* b = out[3];
    for (int i = 0; i < frames; ++i) {
        m_aRampCurrent[0] += m_aRampIncrement[0];
        m_aRampCurrent[1] += m_aRampIncrement[1];
        a[i] *= m_aRampCurrent[0];
        b[i] *= m_aRampCurrent[1];
    }
}

} // namespace dynref
