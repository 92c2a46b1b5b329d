#pragma once
#include <atomic>

namespace ZT::DSP::CSL {

// Gain-reduction reading for display: attenuation in units of 20 dB (0 = none, 1 = 20 dB or
// more). Rises as a one-pole to 99 % in 300 ms and falls linearly across its full scale in 300 ms,
// both with one track() per sample.
// Threads: track() on the audio thread, read() from the interface; a reading may be a sample late.
// The reading is one atomic word (relaxed: nothing else is published with it).
class GRMeter {
public:
    GRMeter() = default;
    virtual ~GRMeter() = default;

    // Diagnostic: the three fields on standard output.
    virtual void print() const;
    // Only the ballistics change, not the reading.
    virtual void setSampleRate(double rate);
    // gain: linear, 1.0 = no reduction; floored at 0.1 so the reading stays at most 1.0
    virtual void track(double gain);
    virtual double read() const { return m_fCurrentValue.load(std::memory_order_relaxed); }

    // The reading a gain aims at (what track() moves towards); lets a caller that feeds several
    // meters the same gain compute it once.
    static double targetOf(double gain) { return target(gain); }
    // The ballistics and the reading, for a core that runs several meters side by side in its
    // own loop (as trackTarget does) and stores the readings back.
    double getAlpha() const { return m_fGRMeterAlpha; }
    double getDelta() const { return m_fGRMeterDelta; }
    void setReading(double v) { m_fCurrentValue.store(v, std::memory_order_relaxed); }
    // track() with the target already computed; not virtual, for the cores' inner loops.
    void trackTarget(double t) {
        const double v = m_fCurrentValue.load(std::memory_order_relaxed);
        if (t > v) {
            setReading(v * m_fGRMeterAlpha + t * (1.0 - m_fGRMeterAlpha));
        } else {
            const double d = v - t;
            setReading(v - (d < m_fGRMeterDelta ? d : m_fGRMeterDelta)); // std::min(delta, d)
        }
    }

protected:
    static double target(double gain);

    std::atomic<double> m_fCurrentValue{0.0};
    // Until setSampleRate: a rising reading holds, a falling one drops at once.
    double m_fGRMeterAlpha = 1.0;
    double m_fGRMeterDelta = 1.0;
};

// The reading follows the gain at once.
class GRMeter_instant : public GRMeter {
public:
    void track(double gain) override { setReading(target(gain)); }
    // track() with the target already computed (see targetOf).
    void trackReading(double t) { setReading(t); }
};

} // namespace ZT::DSP::CSL
