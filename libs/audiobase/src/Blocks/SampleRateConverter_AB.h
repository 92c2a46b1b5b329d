#pragma once
// Converts the audio of a block array from one sample rate to another: an exact integer-ratio
// filter when the ratio allows, a piecewise-polynomial interpolator otherwise. Belongs to one
// instance; used on the audio thread, set up under the instance lock. Nothing is allocated
// per block.
#include <cstdint>
#include <vector>

namespace ZT::AB {

class AudioBlockArray;

class SampleRateConverter {
public:
    enum eKind : uint32_t {
        eUnset = 0,
        eGeneric = 1,
        eBypass = 2,
        eIntegerUp = 3,
        eIntegerDown = 4,
        eDouble = 5,
        eHalf = 6,
    };
    // Interpolator kernels: 0 Catmull-Rom (4 taps), 1 six-point cubic, 2 eight-point quintic.
    enum eQuality : uint32_t { eQuality0 = 0, eQuality1 = 1, eQuality2 = 2 };

    SampleRateConverter() = default;
    ~SampleRateConverter() = default;
    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    // Nothing when rates and channels are unchanged. Throws std::bad_alloc.
    void init(float inRate, float outRate, uint32_t channels, eQuality quality);
    void deInit();
    // Audio thread. inFrames -1: the input array's frames; the output array's frames are
    // produced. Disconnected, null or all-disconnected input channels clear their history
    // and are skipped.
    void convert(const AudioBlockArray& in, AudioBlockArray& out, int inFrames = -1);
    // Clears every channel's history and the timing state.
    void resetAllChannels();
    // Advances the timing as if outFrames were produced from inFrames, without audio.
    void updateStatus(uint32_t inFrames, uint32_t outFrames);
    // Output frames producible from n further input frames.
    uint32_t getFramesOut(uint32_t n) const;

    eKind getKind() const { return m_kind; }
    uint32_t getFactor() const { return m_iFactor; }
    uint32_t getChannels() const { return m_iChannels; }
    float getInRate() const { return m_fInRate; }
    float getOutRate() const { return m_fOutRate; }
    double getRatio() const { return m_dRatio; }
    // Delay in input samples (the filter's, plus one sample of slack), and in seconds.
    double getLatencySamples() const { return m_kind == eBypass || m_kind == eUnset ? 0.0 : m_dDelay + 1.0; }
    double getLatencySeconds() const { return m_fInRate > 0 ? getLatencySamples() / m_fInRate : 0.0; }
    int64_t getPhase() const { return m_iPhase; }

    // The window of the integer-ratio prototype filter (exposed for tests): Kaiser, beta 8,
    // over x in -8..8 input samples.
    static double kaiser8(double x);
    static double besselI0(double x);
    // The interpolator kernel of a quality at distance a >= 0 (in input samples of the
    // unstretched kernel).
    static double kernel(eQuality quality, double a);

private:
    void computeWeights(uint32_t acc);

    eKind m_kind = eUnset;
    eQuality m_quality = eQuality2;
    float m_fInRate = 0.f;
    float m_fOutRate = 0.f;
    uint32_t m_iChannels = 0;
    double m_dRatio = 1.0;
    uint32_t m_iFactor = 1;  // N of the integer kinds
    // Timing: per output sample the input position advances by m_iIntPart + m_iRemainder /
    // m_iDivisor; m_iAcc is the fraction's numerator.
    uint64_t m_iIntPart = 0;
    uint64_t m_iRemainder = 0;
    uint64_t m_iDivisor = 1;
    uint64_t m_iAcc = 0;
    int64_t m_iPhase = 1;  // 1 + input samples consumed beyond those delivered
    // Filter.
    uint32_t m_iTaps = 0;  // input samples one output reads (ending at the current position)
    double m_dDelay = 0.0;
    double m_dKernelScale = 1.0;  // distance stretch (ratio when down-sampling)
    double m_dGain = 1.0;
    std::vector<float> m_table;    // integer kinds: per phase m_iTaps weights
    std::vector<float> m_weights;  // the current output's weights
    // History: one ring per channel of the last m_iRingSize input samples.
    std::vector<float> m_history;
    uint32_t m_iRingSize = 0;
    uint32_t m_iRingMask = 0;
    uint64_t m_iPos = 0;     // input index of the next output's position
    uint64_t m_iPushed = 0;  // input samples written into the rings
    // Per channel of the current convert call (sized at init: no allocation per block).
    std::vector<const float*> m_src;
    std::vector<float*> m_dst;
    std::vector<uint8_t> m_active;
};

// The two converters of an instance: host to internal for the inputs, internal to host for
// the outputs.
struct BiDirSampleRateConverter {
    SampleRateConverter m_in;
    SampleRateConverter m_out;
};

}  // namespace ZT::AB
