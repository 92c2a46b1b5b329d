#pragma once
// The product side of an instance: what the audio base and the host adapters require of the
// code that processes audio, holds parameters and programs, and saves state. Every operation a
// product does not need has a default. Threads: processAudio, onAudioReset and the parameter
// calls from the host may come on the audio thread; everything else on the main thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "AudioBlockArray_AB.h"
#include "BusProperties_AB.h"
#include "ParameterInfo_AB.h"
#include "Threads_AB.h"

namespace ZT::GP {
class MemoryStream;
}

namespace ZT::AB {

class InterfaceBase;

class IInstrument {
public:
    IInstrument(InterfaceBase* iface, uint32_t capabilityFlags);
    virtual ~IInstrument();
    IInstrument(const IInstrument&) = delete;
    IInstrument& operator=(const IInstrument&) = delete;

    virtual bool init() { return true; }
    virtual void deInit() {}
    virtual void onEditorOpen() {}
    virtual void onEditorClose() {}
    // Audio thread: process the current block, inputs to outputs.
    virtual void processAudio() = 0;
    virtual void onIOConfigChanged() = 0;
    virtual void onIOStateChanged() = 0;
    virtual void onSampleRateChanged(uint32_t internalRate) = 0;
    // The host suspended processing.
    virtual void onAudioReset() = 0;
    virtual void onAudioProcessingStart() {}
    virtual void onAudioProcessingStop() {}
    virtual void onProcessModeChanged(eProcessMode) {}
    virtual bool doesSupportSampleRate(uint32_t) const { return true; }
    // True: shut the instance's audio off.
    virtual bool onCPUOverload() { return true; }
    // Any thread, without the state lock (a host asks between renders): what the render uses now.
    virtual uint32_t getLatency() const { return 0; }
    virtual uint32_t getTailSamples() const { return 0xFFFFFFFFu; }
    virtual bool getInputBusProperties(uint32_t bus, BusProperties& props) const;
    virtual bool getOutputBusProperties(uint32_t bus, BusProperties& props) const;
    virtual uint32_t getProgram() const { return 0; }
    // Main thread: the program slot that holds the current state; false when no slot holds it
    // (a state loaded from elsewhere, or none at all), which each host adapter answers in its
    // host's terms.
    virtual bool getCurrentProgram(uint32_t& program) const {
        program = getProgram();
        return true;
    }
    // Main thread: selects a program; false when it is not selected (nothing changed then).
    virtual bool setProgram(uint32_t, eThread) { return false; }
    virtual void getProgramName(int, std::string& name) const { name = "<empty>"; }
    // Main thread. How many of the interface's `slots` program slots hold a program, from the
    // first; an Audio Unit lists exactly these as its factory presets.
    virtual uint32_t getProgramListSize(uint32_t slots) const { return slots; }
    virtual void setProgramName(int, const std::string&) {}
    virtual uint32_t getBank() const { return 0; }
    virtual void setBank(uint32_t, eThread) {}
    virtual void getBankName(int, std::string& name) const { name = "<empty>"; }
    virtual void setBankName(int, const std::string&) {}
    virtual void getParameterName(uint32_t index, int maxLength, std::string& name) const;
    virtual void getParameterInfo(uint32_t index, ParameterInfo& info) const;
    virtual float getParameterValue(uint32_t) const { return 0.f; }
    virtual void setParameterValue(uint32_t, float, eThread) {}
    // True when setParameterValue may be called from any thread while audio runs: the
    // instrument keeps the value at once and hands it to its processing through the audio
    // thread itself. Otherwise the adapter posts host changes as pending changes.
    virtual bool takesParameterValuesAtOnce() const { return false; }
    // Audio thread, at the top of a block: a pending change posted through the interface.
    virtual void applyQueuedParameterChange(uint32_t index, float value) { setParameterValue(index, value, eThreadOther); }
    virtual bool getParameterAsString(uint32_t index, float value, std::string& text) const;
    virtual bool getParameterFromString(uint32_t index, const std::string& text, float& value);
    virtual float convertParameterScaledToUnscaled(uint32_t index, float value) const;
    virtual float convertParameterUnscaledToScaled(uint32_t index, float value) const;
    virtual float getParameterFromMidi(uint32_t, uint8_t) const { return 0.f; }
    virtual uint32_t getParameterForMidi(uint32_t, float) const { return 0; }
    virtual bool getMidiPortNames(std::map<int, std::string>&) const { return false; }
    virtual bool getChunk(ZT::GP::MemoryStream&, bool /*isPreset*/) const { return false; }
    virtual bool setChunk(ZT::GP::MemoryStream&, bool /*isPreset*/) { return false; }
    // Result code 3: the instrument does not provide the chunk.
    virtual uint32_t getPresetChunkZTS(ZT::GP::MemoryStream&) const { return 3; }
    virtual uint32_t setPresetChunkZTS(ZT::GP::MemoryStream&) { return 3; }
    virtual bool supportsDLVChunkAccessors() const { return false; }
    virtual bool getPresetChunkDLV(ZT::GP::MemoryStream&) const { return false; }
    virtual bool setPresetChunkDLV(ZT::GP::MemoryStream&) { return false; }
    virtual bool setControllerMapsDLV(const std::vector<char>&) { return false; }
    virtual bool setSoundInfoDLV(const std::vector<char>&) { return false; }

    static uint64_t numberOfInstances() { return m_sNumInstances.load(); }

    InterfaceBase* getInterface() const { return m_pInterface; }
    uint32_t getCapabilityFlags() const { return m_iCapabilityFlags; }
    AudioBlockArray& getInputs() { return m_inputs; }
    AudioBlockArray& getOutputs() { return m_outputs; }

protected:
    InterfaceBase* m_pInterface;
    uint32_t m_iCapabilityFlags;
    AudioBlockArray m_inputs;
    AudioBlockArray m_outputs;

    static inline std::atomic<uint64_t> m_sNumInstances{0};

private:
    bool defaultBusProperties(uint32_t bus, BusProperties& props, bool input) const;
};

}  // namespace ZT::AB
