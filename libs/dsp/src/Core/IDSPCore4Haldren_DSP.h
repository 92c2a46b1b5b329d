#pragma once

#include "IDSPCore_DSP.h"

namespace ZT::FXPLUGIN {

// Extended core interface: settable channel counts, output-signal flag, tail mode, cloning and
// latency. The cores keep per-channel state for kMaxChannels channels; the setters store any
// count, and the cores clamp it where they use it.
class IDSPCore4Haldren : public IDSPCore {
public:
    static constexpr unsigned int kMaxChannels = 16;

    IDSPCore4Haldren() = default;

    void onResume() override { m_bSilent = 0; }
    void onSuspend() override { m_bSilent = 1; }
    unsigned int getNumInputChannels() const override { return m_uNumInputChannels; }
    unsigned int getNumOutputChannels() const override { return m_uNumOutputChannels; }

    virtual bool hasOutputSignal() const { return m_bSilent == 0; }
    // Copies the processing state of another core of the same class.
    virtual void clone(const IDSPCore4Haldren* other) = 0;
    // Goes through the virtual slot so a core's own onSuspend runs.
    virtual void switchToAudioTailProcessingMode() { onSuspend(); }
    virtual bool setNumInputChannels(unsigned int count) { m_uNumInputChannels = count; return true; }
    virtual bool setNumOutputChannels(unsigned int count) { m_uNumOutputChannels = count; return true; }
    virtual int getLatency() const { return 0; }

    // Written directly by the effect adapter as it resumes and suspends the core.
    unsigned char m_bSilent = 1;

protected:
    unsigned int m_uNumInputChannels = 0;
    unsigned int m_uNumOutputChannels = 0;
};

} // namespace ZT::FXPLUGIN
