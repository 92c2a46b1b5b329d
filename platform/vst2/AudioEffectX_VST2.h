#pragma once
// The 2.x extensions of the plug-in object: names, categories, capabilities, bypass, events,
// pin and parameter properties and the vendor-specific call, routed from the dispatcher to
// virtuals; and the 2.x requests a plug-in sends to its host.
#include "AEffectX_VST2.h"
#include "AudioEffect_VST2.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Main thread. Text buffers are the host's, of the kVstMax... sizes.
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 /*index*/, VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/) {
        return 0;
    }
    // 1 yes, -1 no, 0 don't know.
    virtual VstInt32 canDo(const char* /*text*/) { return 0; }
    virtual VstInt32 getPlugCategory() { return kPlugCategEffect; }
    virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
    virtual bool string2parameter(VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual bool setProcessPrecision(VstInt32 /*precision*/) { return false; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }
    // Audio thread, before processReplacing: the events of the next block. 1 when taken.
    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
    virtual bool getInputProperties(VstInt32 /*index*/, VstPinProperties* /*props*/) { return false; }
    virtual bool getOutputProperties(VstInt32 /*index*/, VstPinProperties* /*props*/) { return false; }
    virtual bool getParameterProperties(VstInt32 /*index*/, VstParameterProperties* /*props*/) { return false; }

    // Requests to the host; each answers "no" (0, false, null) without a host callback.
    // Audio thread: the host's transport for the current block, or null. filter: kVst...Valid bits.
    VstTimeInfo* getTimeInfo(VstInt32 filter);
    // Audio thread: events for the host, valid during the call only.
    bool sendVstEventsToHost(VstEvents* events);
    // The latency or the pin set changed; true when the host accepted it.
    bool ioChanged();
    bool updateDisplay();
    // Main thread: asks the host to give the editor's window that content size.
    bool sizeWindow(VstInt32 width, VstInt32 height);
    // Main thread: the gesture around a user's change of a parameter.
    bool beginEdit(VstInt32 index);
    bool endEdit(VstInt32 index);
    // Sets the parameter and tells the host, which records it as automation.
    void setParameterAutomated(VstInt32 index, float value);
    // 1 yes, -1 no, 0 don't know.
    VstInt32 canHostDo(const char* text);
    // Text buffers of kVstMaxVendorStrLen and kVstMaxProductStrLen bytes; emptied first.
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);
    VstInt32 getHostVendorVersion();
    // VstProcessLevels.
    VstInt32 getCurrentProcessLevel();
    // Deprecated request of hosts before 2.4: "send me MIDI". Still answered by many hosts.
    void wantEvents(VstInt32 filter = 1);
    // Asks the host to send effIdle from its idle loop; true when it agrees.
    bool needIdle();
};
