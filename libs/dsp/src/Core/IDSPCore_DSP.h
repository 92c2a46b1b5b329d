#pragma once

namespace ZT::FXPLUGIN {

// Interface of a DSP core. The life-cycle calls come from the effect object on the thread that
// drives it; processAudio and processControlRate run on the audio thread.
class IDSPCore {
public:
    // A timed MIDI message handed to a core with its block.
    struct MidiEvent {
        unsigned int frame = 0;      // frame offset within the block
        unsigned char status = 0;
        unsigned char data1 = 0;
        unsigned char data2 = 0;
    };

    virtual ~IDSPCore() = default;
    virtual bool onInit() = 0;
    virtual void onDeInit() = 0;
    // rate in Hz, frames per control block
    virtual bool onSetSampleRate(float rate, int blockSize) = 0;
    virtual void onResume() = 0;
    virtual void onSuspend() = 0;
    virtual void onReset() = 0;
    // in and out may be the same buffers.
    virtual void processAudio(const float* const* in, float* const* out, unsigned int frames,
                              const MidiEvent* events, unsigned int numEvents) = 0;
    // once per control block, audio thread
    virtual void processControlRate() = 0;
    virtual unsigned int getNumInputChannels() const = 0;
    virtual unsigned int getNumOutputChannels() const = 0;
    virtual bool wantsMIDI() const = 0;
    // index and normalised value 0..1
    virtual void setParameter(unsigned int index, float value) = 0;
    virtual float getParameter(unsigned int index) const = 0;
    virtual bool wantsBPMChangeNotification() const = 0;
    virtual void onBPMChanged(double bpm) = 0;
    virtual bool wantsPositionChangeNotification() const = 0;
    virtual void onPositionChanged(double position, bool flag) = 0;
};

} // namespace ZT::FXPLUGIN
