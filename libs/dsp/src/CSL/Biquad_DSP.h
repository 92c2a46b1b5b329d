#pragma once

namespace ZT::DSP::CSL {

// One second-order section in double precision: y = b0*x + b1*x1 + b2*x2 - a1*y1 - a2*y2.
// A plain value: designs overwrite the coefficients and never touch the history.
struct alignas(16) Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double sampleRate = 44100.0; // Hz, written by the owner
    double x1 = 0.0, x2 = 0.0;   // last and second-to-last input
    double y1 = 0.0, y2 = 0.0;   // last and second-to-last output

    void setIdentity() {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
    }
    void clearState() { x1 = x2 = y1 = y2 = 0.0; }
    void copyCoefficients(const Biquad& o) {
        b0 = o.b0;
        b1 = o.b1;
        b2 = o.b2;
        a1 = o.a1;
        a2 = o.a2;
    }

    // Peaking sections whose gain at the Nyquist frequency matches the analogue prototype
    // (reference gain 1, bandwidth gain half the boost in dB). freq in Hz, gain in dB.
    // setPEQ2 pre-warps the bandwidth differently. A zero gain or frequency, a q that is not
    // positive and finite, or a result that is not finite gives the identity; a frequency at or
    // above the Nyquist frequency is designed at nyquistSafe(freq).
    void setPEQ(double freq, double gainDb, double q);
    void setPEQ2(double freq, double gainDb, double q);
    // The five coefficients of a record alone, for designs made ahead of the frames they serve.
    struct Coefficients {
        double b0, b1, b2, a1, a2;
    };
    void setCoefficients(const Coefficients& c) {
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
        a1 = c.a1;
        a2 = c.a2;
    }
    Coefficients coefficients() const { return {b0, b1, b2, a1, a2}; }
    // n setPEQ (setPEQ2) designs at one rate, design j from freq[j], gainDb[j] and q[j] into
    // *out[j]: the single designs bit for bit, sixteen at a time in vector lanes.
    static void setPEQFrames(double rate, const double* freq, const double* gainDb, const double* q,
                             Coefficients* const* out, int n);
    static void setPEQ2Frames(double rate, const double* freq, const double* gainDb, const double* q,
                              Coefficients* const* out, int n);

    // The design frequency for f at this record's rate: f itself below the Nyquist frequency,
    // kNyquistMargin * rate at or above it (there the designs would put poles outside the unit
    // circle).
    static constexpr double kNyquistMargin = 0.45;
    double nyquistSafe(double f) const { return nyquistSafe(f, sampleRate); }
    static double nyquistSafe(double f, double rate) { return f < 0.5 * rate ? f : kNyquistMargin * rate; }

    // Stereo runners: one section per channel, or two cascaded sections per channel (the first
    // section's double output feeds the second unrounded). Only the final output is rounded to
    // float. In-place allowed. History is read at the start and written back at the end.
    static void applyBiquads(const float* inL, const float* inR, float* outL, float* outR,
                             Biquad& left, Biquad& right, unsigned int frames);
    static void applyBiquads(const float* inL, const float* inR, float* outL, float* outR,
                             Biquad& left1, Biquad& right1, Biquad& left2, Biquad& right2,
                             unsigned int frames);

    // One frame through this section, history updated.
    double tick(double x) {
        const double y = ((b0 * x + b1 * x1) + b2 * x2) - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace ZT::DSP::CSL
