/*
 * Resamples the channels of a block array: each output frame is a weighted sum over a window of
 * past input, kept in one ring per channel. init turns the two rates into an exact integer step
 * per output and chooses the weights: tables for integer ratios, polynomials evaluated per output
 * for the rest. convert and updateStatus advance the same position counters, so blocks with and
 * without audio share one timeline, and getFramesOut reads those counters. Until init has run with
 * usable rates, and again after deInit, convert does nothing.
 */
#include "SampleRateConverter_AB.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "AudioBlockArray_AB.h"

namespace ZT::AB {

namespace {

// Interpolator kernels: per unit segment of the distance a, polynomial coefficients in a
// (constant term first).
constexpr double kQ0[2][6] = {{1, 0, -2.5, 1.5, 0, 0}, {2, -4, 2.5, -0.5, 0, 0}};
constexpr double kQ1[3][6] = {{1, 0, -2.333333, 1.333333, 0, 0},
                              {2.5, -4.916667, 3, -0.583333, 0, 0},
                              {-1.5, 1.75, -0.666667, 0.083333, 0, 0}};
constexpr double kQ2[4][6] = {{1, 0, -1.873024, -0.0835108, 1.574846, -0.6183112},
                              {0.4514417, 3.104338, -8.846037, 7.734081, -2.815858, 0.3720349},
                              {9.009386, -21.727526, 19.6527, -8.481408, 1.767151, -0.143384},
                              {-5.909819, 10.349684, -6.880883, 2.204634, -0.3435896, 0.02096443}};

uint32_t kernelTaps(SampleRateConverter::eQuality q) { return q == 0 ? 4 : q == 1 ? 6 : 8; }

// Low-pass prototype of the integer-ratio filters, x in input samples of the low rate.
double prototype(double x) {
    // The quotient is 0/0 at x = 0, where its limit is 1.
    const double s = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    return s * SampleRateConverter::kaiser8(x);
}

// The window ends this many samples before the position. getLatencySamples adds the same one
// sample to m_dDelay, so the two have to change together.
constexpr uint64_t kSlack = 1;

uint32_t nextPow2(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

}  // namespace

double SampleRateConverter::besselI0(double x) {
    const double ax = std::fabs(x);
    if (ax < 3.75) {
        const double t = (x / 3.75) * (x / 3.75);
        return 1.0 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
    }
    const double t = 3.75 / ax;
    return (std::exp(ax) / std::sqrt(ax)) *
           (0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281 + t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377))))))));
}

// The divisor is besselI0(8), which brings the window to about 1 at x = 0. At exactly 8 or -8 the
// root is 0 and I0(0) is 1, hence the plain reciprocal.
double SampleRateConverter::kaiser8(double x) {
    const double r = x / 8.0;
    if (r <= -1.0 || r >= 1.0) return r == 1.0 || r == -1.0 ? 1.0 / 427.5641467788136 : 0.0;
    return besselI0(8.0 * std::sqrt(1.0 - r * r)) / 427.5641467788136;
}

double SampleRateConverter::kernel(eQuality q, double a) {
    a = std::fabs(a);
    const uint32_t segs = kernelTaps(q) / 2;
    if (a >= segs) return 0.0;
    const uint32_t s = uint32_t(a);
    const double* c = q == 0 ? kQ0[s] : q == 1 ? kQ1[s] : kQ2[s];
    return c[0] + a * (c[1] + a * (c[2] + a * (c[3] + a * (c[4] + a * c[5]))));
}

void SampleRateConverter::deInit() {
    m_kind = eUnset;
    m_fInRate = m_fOutRate = 0.f;
    m_iChannels = 0;
    m_table.clear();
    m_weights.clear();
    m_history.clear();
    m_src.clear();
    m_dst.clear();
    m_active.clear();
    m_iRingSize = m_iRingMask = 0;
}

void SampleRateConverter::init(float inRate, float outRate, uint32_t channels, eQuality quality) {
    if (m_kind != eUnset && inRate == m_fInRate && outRate == m_fOutRate && channels == m_iChannels) return;
    deInit();
    // Rates count as whole hertz: 44100.4 is treated as 44100, and a rate below 0.5 becomes 0 and
    // leaves the converter unset.
    const uint64_t in = uint64_t(std::llround(std::max(0.f, inRate)));
    const uint64_t out = uint64_t(std::llround(std::max(0.f, outRate)));
    if (in == 0 || out == 0) return;
    m_fInRate = inRate;
    m_fOutRate = outRate;
    m_iChannels = channels;
    m_quality = quality;
    m_dRatio = double(out) / double(in);
    m_iFactor = 1;
    m_dGain = 1.0;
    m_dKernelScale = 1.0;
    if (in == out) {
        m_kind = eBypass;
        m_iIntPart = 1, m_iRemainder = 0, m_iDivisor = 1;
        m_iTaps = 1;
        m_dDelay = 0;
    } else if (out % in == 0) {
        m_iFactor = uint32_t(out / in);
        m_kind = m_iFactor == 2 ? eDouble : eIntegerUp;
        // The step is 1/N, so m_iAcc runs through 0..N-1 and is itself the phase row of m_table.
        m_iIntPart = 0, m_iRemainder = 1, m_iDivisor = m_iFactor;
        m_iTaps = 16;
        m_dDelay = 8;
        // Phase k reads x[pos-15..pos]: weight m belongs to the prototype at 7 - m + k/N.
        m_table.resize(size_t(m_iFactor) * m_iTaps);
        // With N = 2, phase 0 has its peak of 1 at m = 7 and nearly 0 elsewhere, so it passes a
        // sample through; phase 1 weighs m = 7 and 8 equally (distances 0.5 and -0.5).
        for (uint32_t k = 0; k < m_iFactor; ++k)
            for (uint32_t m = 0; m < m_iTaps; ++m)
                m_table[size_t(k) * m_iTaps + m] = float(prototype(7.0 - m + double(k) / m_iFactor));
    } else if (in % out == 0) {
        m_iFactor = uint32_t(in / out);
        m_kind = m_iFactor == 2 ? eHalf : eIntegerDown;
        m_iIntPart = m_iFactor, m_iRemainder = 0, m_iDivisor = out;
        m_iTaps = 16 * m_iFactor;
        m_dDelay = 8.0 * m_iFactor;
        m_table.resize(m_iTaps);
        // Stretching the prototype by N moves its cutoff to the lower rate, and dividing by N
        // keeps the gain near 1. From 96000 to 48000, N = 2 gives 32 taps with the peak of 0.5 at
        // m = 15.
        const double n = m_iFactor;
        for (uint32_t m = 0; m < m_iTaps; ++m) m_table[m] = float(prototype((8.0 * n - 1.0 - m) / n) / n);
    } else {
        m_kind = eGeneric;
        m_iIntPart = in / out, m_iRemainder = in % out, m_iDivisor = out;
        const double half = kernelTaps(quality) / 2.0;
        double hs = half;
        if (m_dRatio < 1.0) {
            // Stretched by 1/ratio so that the kernel also band-limits.
            m_dKernelScale = m_dRatio;
            m_dGain = m_dRatio;
            hs = half / m_dRatio;
        }
        // The small bias keeps a rounding error in hs from adding a sample of delay. From 48000 to
        // 44100 at quality 2, hs = 4 / 0.91875 = 4.354, so d = 5 with 11 taps.
        const double d = std::ceil(hs - 1e-9);
        m_dDelay = d;
        m_iTaps = uint32_t(hs == d ? 2 * d : 2 * d + 1);
    }
    m_weights.assign(m_iTaps, 0.f);
    // A power of two lets a mask replace the modulo. The room beyond the taps is how far delivered
    // input may run ahead of the read position before it overwrites samples the window still
    // needs.
    m_iRingSize = nextPow2(m_iTaps + 2 * uint32_t(m_iIntPart + 1) + 4096);
    m_iRingMask = m_iRingSize - 1;
    m_history.assign(size_t(m_iRingSize) * channels, 0.f);
    m_src.assign(channels, nullptr);
    m_dst.assign(channels, nullptr);
    m_active.assign(channels, 0);
    m_iAcc = 0;
    m_iPhase = 1;
    m_iPos = m_iPushed = 0;
}

void SampleRateConverter::resetAllChannels() {
    std::fill(m_history.begin(), m_history.end(), 0.f);
    m_iAcc = 0;
    m_iPhase = 1;
    m_iPos = m_iPushed = 0;
}

uint32_t SampleRateConverter::getFramesOut(uint32_t n) const {
    if (m_kind == eUnset) return 0;
    // Counts the outputs whose position lies before the end of the input. From 44100 to 48000 in
    // the initial state, n = 441 gives num = 441 * 48000 and step = 44100, so 480 frames.
    const int64_t num = (int64_t(n) - m_iPhase + 1) * int64_t(m_iDivisor) - int64_t(m_iAcc);
    if (num <= 0) return 0;
    const int64_t step = int64_t(m_iIntPart * m_iDivisor + m_iRemainder);
    return uint32_t((num + step - 1) / step);
}

// Gives the same position as convert's loop run outFrames times; one carry is enough because both
// fractions are below m_iDivisor. From 44100 to 48000 with m_iAcc at 0, 481 frames consume 441
// samples and leave m_iAcc at 44100.
void SampleRateConverter::updateStatus(uint32_t inFrames, uint32_t outFrames) {
    const uint64_t c = outFrames;
    uint64_t consumed = c * m_iIntPart + (c * m_iRemainder) / m_iDivisor;
    m_iAcc += (c * m_iRemainder) % m_iDivisor;
    if (m_iAcc >= m_iDivisor) {
        ++consumed;
        m_iAcc -= m_iDivisor;
    }
    m_iPhase += int64_t(consumed) - int64_t(inFrames);
    m_iPos += consumed;
    m_iPushed = std::max(m_iPushed + inFrames, m_iPos);
}

void SampleRateConverter::computeWeights(uint32_t acc) {
    if (m_kind == eIntegerUp || m_kind == eDouble) {
        std::copy_n(&m_table[size_t(acc) * m_iTaps], m_iTaps, m_weights.begin());
    } else if (m_kind == eGeneric) {
        // Output time = position + fraction - delay; tap m reads x[pos - taps + 1 + m].
        const double f = double(acc) / double(m_iDivisor);
        const double base = f - m_dDelay + double(m_iTaps) - 1.0;
        for (uint32_t m = 0; m < m_iTaps; ++m)
            m_weights[m] = float(m_dGain * kernel(m_quality, (base - m) * m_dKernelScale));
    }
}

void SampleRateConverter::convert(const AudioBlockArray& in, AudioBlockArray& out, int inFrames) {
    const uint32_t n = inFrames < 0 ? in.m_iFrames : uint32_t(inFrames);
    const uint32_t c = out.m_iFrames;
    if ((n == 0 && c == 0) || m_kind == eUnset) return;

    if (m_kind == eBypass) {
        for (size_t b = 0; b < std::min(in.size(), out.size()); ++b)
            out[b]->copy(*in[b], 0, 0, std::min(in[b]->getFrames(), out[b]->getCapacity()));
        updateStatus(n, c);
        return;
    }

    // Channels of this call, in block order.
    uint32_t g = 0;
    bool any = false;
    // g counts channels across the blocks and selects the ring, so a channel keeps its own history
    // only while the layout before it stays the same.
    for (size_t b = 0; b < in.size() && g < m_iChannels; ++b) {
        const AudioBlock* ib = in[b];
        AudioBlock* ob = b < out.size() ? out[b] : nullptr;
        for (uint32_t ch = 0; ch < ib->getNumChannels() && g < m_iChannels; ++ch, ++g) {
            const bool off = ib->isAllDisconnected() || !ib->getChannels() || ib->isChannelDisconnected(ch);
            m_active[g] = !off;
            if (off) {
                // Cleared so that a reconnected channel starts from silence instead of old
                // samples.
                std::fill_n(&m_history[size_t(g) * m_iRingSize], m_iRingSize, 0.f);
                continue;
            }
            any = true;
            m_src[g] = ib->getChannel(ch);  // null reads as silence
            m_dst[g] = ob && ch < ob->getNumChannels() && !ob->isChannelDisconnected(ch)
                           ? ob->getChannel(ch) : nullptr;
            // An output with too little capacity for c frames is not written at all, while its
            // channel's history still advances.
            if (m_dst[g] && ob->getCapacity() < c) m_dst[g] = nullptr;
        }
    }
    for (; g < m_iChannels; ++g) m_active[g] = 0;
    if (!any) {
        updateStatus(n, c);
        return;
    }

    const uint64_t start = m_iPushed;
    const uint64_t pos0 = m_iPos;
    auto push = [&](uint64_t count) {
        for (uint64_t k = 0; k < count; ++k) {
            const uint64_t idx = m_iPushed - start;  // beyond the block: silence (caller asked too much)
            const uint32_t slot = uint32_t(m_iPushed & m_iRingMask);
            for (uint32_t ch = 0; ch < m_iChannels; ++ch) {
                if (!m_active[ch]) continue;
                const float* s = m_src[ch];
                m_history[size_t(ch) * m_iRingSize + slot] = s && idx < n ? s[idx] : 0.f;
            }
            ++m_iPushed;
        }
    };
    if (m_kind == eIntegerDown || m_kind == eHalf) std::copy(m_table.begin(), m_table.end(), m_weights.begin());
    const uint32_t taps = m_iTaps;
    for (uint32_t j = 0; j < c; ++j) {
        // The window ends one sample before the position: a converter that is asked for one
        // frame more than its input strictly allows (the output side of the audio base) still
        // reads real samples.
        if (m_iPushed + kSlack <= m_iPos) push(m_iPos + 1 - kSlack - m_iPushed);
        computeWeights(uint32_t(m_iAcc));
        // Near the start this wraps below zero; the mask then leads to slots at the ring's end,
        // which are still silent.
        const uint64_t first = m_iPos + 1 - kSlack - taps;
        for (uint32_t ch = 0; ch < m_iChannels; ++ch) {
            if (!m_active[ch] || !m_dst[ch]) continue;
            const float* ring = &m_history[size_t(ch) * m_iRingSize];
            float acc = 0.f;
            for (uint32_t m = 0; m < taps; ++m) acc += m_weights[m] * ring[(first + m) & m_iRingMask];
            m_dst[ch][j] = acc;
        }
        m_iPos += m_iIntPart;
        m_iAcc += m_iRemainder;
        if (m_iAcc >= m_iDivisor) {
            m_iAcc -= m_iDivisor;
            ++m_iPos;
        }
    }
    // Input that no output has needed yet is stored now, because the next call reads its own block
    // from index 0.
    if (m_iPushed < start + n) push(start + n - m_iPushed);
    m_iPhase += int64_t(m_iPos - pos0) - int64_t(n);

    // Positions follow the audio: targets scaled by the ratio.
    for (size_t b = 0; b < std::min(in.size(), out.size()); ++b) {
        // hi is included, so a source exactly at the block's end is kept. From 44100 to 48000 a
        // target of 441 becomes 480, while sources stay in input frames.
        const SourceTargetMap& im = in[b]->getMap();
        SourceTargetMap& om = out[b]->getMap();
        om.reset();
        const int64_t lo = in[b]->getFrameOffset(), hi = lo + in[b]->getFrames();
        for (int i = 0; i < SourceTargetMap::kNumEntries && im[i].m_iSource != SourceTargetMap::kFree; ++i)
            if (im[i].m_iSource >= lo && im[i].m_iSource <= hi)
                om.add(im[i].m_iSource, int32_t(std::lround(im[i].m_iTarget * m_dRatio)));
        om.m_dRatio = im.m_dRatio * m_dRatio;
    }
}

}  // namespace ZT::AB
