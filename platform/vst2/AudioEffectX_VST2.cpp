/*
 * Translates between the VST 2 binary interface's untyped calls and typed C++ methods, in both
 * directions. Host calls enter through dispatcher, which unpacks index, value, ptr and opt for one
 * virtual and packs the result into an integer; opcodes it does not list go on to the base class.
 * Requests to the host take the opposite path: each wrapper places its arguments in the slots its
 * opcode uses and passes them to callHost. Apart from the editor pointer read for key opcodes,
 * these methods keep no state of their own between calls.
 */
#include "AudioEffectX_VST2.h"

#include "AEffEditor_VST2.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
        // A null buffer answers 0 before the virtual runs, so overrides reached from here can use
        // the text pointer unchecked.
        case effString2Parameter: return text && string2parameter(index, text) ? 1 : 0;
        // The category travels in value and the program in index, so the arguments swap places
        // here.
        case effGetProgramNameIndexed: return text && getProgramNameIndexed(VstInt32(value), index, text) ? 1 : 0;
        case effGetPlugCategory: return getPlugCategory();
        case effSetBypass: return setBypass(value != 0) ? 1 : 0;
        case effGetEffectName: return text && getEffectName(text) ? 1 : 0;
        case effGetVendorString: return text && getVendorString(text) ? 1 : 0;
        case effGetProductString: return text && getProductString(text) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
        // Without a text the answer is 0, which means "don't know", not the -1 of a refusal.
        case effCanDo: return text ? canDo(text) : 0;
        case effGetTailSize: return getGetTailSize();
        case effGetVstVersion: return getVstVersion();
        case effStartProcess: return startProcess();
        case effStopProcess: return stopProcess();
        case effSetProcessPrecision: return setProcessPrecision(VstInt32(value)) ? 1 : 0;
        case effGetNumMidiInputChannels: return getNumMidiInputChannels();
        case effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
        case effProcessEvents: return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
        case effGetInputProperties:
            return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case effGetOutputProperties:
            return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case effGetParameterProperties:
            return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
        case effEditKeyDown:
        case effEditKeyUp: {
            if (!m_pEditor) return 0;
            // The key is spread over three slots, the modifier bits arriving as a float: index 65,
            // value 0 and opt 2.0 give character 65, virt 0, modifier 2.
            VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
            return opcode == effEditKeyDown ? m_pEditor->onKeyDown(key) : m_pEditor->onKeyUp(key);
        }
        default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
    // The host returns the record's address as an integer, so an answer of 0 becomes a null
    // pointer that callers must check.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    // Only an answer of exactly 1 counts as taken, unlike the requests below, which accept any
    // nonzero value.
    return events && callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
    // Width goes in the index slot and height in value.
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }

bool AudioEffectX::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }

void AudioEffectX::setParameterAutomated(VstInt32 index, float value) {
    // The plug-in's own value changes first, so a host that reads the parameter back during the
    // callback meets the new state.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffectX::canHostDo(const char* text) {
    // The cast only fits the callback's void* slot. The narrowing keeps a -1 answer intact.
    return text ? VstInt32(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text))) : 0;
}

bool AudioEffectX::getHostVendorString(char* text) {
    if (!text) return false;
    *text = 0;
    return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text) {
    if (!text) return false;
    *text = 0;
    return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion() { return VstInt32(callHost(audioMasterGetVendorVersion)); }

VstInt32 AudioEffectX::getCurrentProcessLevel() { return VstInt32(callHost(audioMasterGetCurrentProcessLevel)); }

void AudioEffectX::wantEvents(VstInt32 filter) { callHost(audioMasterWantMidi, 0, filter); }

bool AudioEffectX::needIdle() { return callHost(audioMasterNeedIdle) != 0; }
