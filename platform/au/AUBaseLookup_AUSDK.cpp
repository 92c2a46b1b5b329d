/*
 * Turns the C function table a host uses to drive an Audio Unit into calls on the C++ unit object.
 * A host asks Lookup for a selector and gets a free function; that function takes the plug-in
 * instance pointer, goes through guarded, converts the pointer to the unit with unit or device,
 * and forwards to the matching method. These functions keep no state of their own, so ordering and
 * locking are left to the unit. Pointers that the unit takes by reference are checked here first.
 * The static_asserts tie the functions to the Audio Unit signatures, because the table itself is
 * untyped.
 */
#include "AUBaseLookup_AUSDK.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "MusicDeviceBase_AUSDK.h"

namespace {

// Requires a non-null instance pointer. The forwarding functions call it inside the lambda they
// pass to guarded, so the null check has already run by then.
AUBase& unit(void* self) { return *static_cast<AUBase*>(ComponentBase::FromPlugInInstance(self)); }
// The downcast is unchecked, so it is valid only when the instance really is a MusicDeviceBase.
// Only the functions handed out by AUMusicLookup use it, which is why that lookup must not serve
// plain units.
MusicDeviceBase& device(void* self) { return static_cast<MusicDeviceBase&>(unit(self)); }

// Common entry for the functions below. The null test comes before the lambda runs, and the lambda
// runs inside CallGuarded, so an exception becomes a status instead of crossing the C boundary
// into the host.
template <class F>
OSStatus guarded(void* self, F&& f) {
    if (!self) return kAudio_ParamError;
    return CallGuarded(f);
}

OSStatus Initialize(void* self) {
    return guarded(self, [&] { return unit(self).DoInitialize(); });
}

OSStatus Uninitialize(void* self) {
    return guarded(self, [&] { return unit(self).DoCleanup(); });
}

// Both out pointers are optional, while the unit takes references, so the answer goes through
// locals first. They are copied out even on failure: a refused query reports size 0 and not
// writable, as the dispatch clears both before doing anything else.
OSStatus GetPropertyInfo(void* self, AudioUnitPropertyID prop, AudioUnitScope scope, AudioUnitElement elem,
                         UInt32* outDataSize, Boolean* outWritable) {
    return guarded(self, [&] {
        UInt32 size = 0;
        Boolean writable = false;
        const OSStatus s = unit(self).DispatchGetPropertyInfo(prop, scope, elem, size, writable);
        if (outDataSize) *outDataSize = size;
        if (outWritable) *outWritable = writable;
        return s;
    });
}

// A buffer shorter than the property receives its first bytes; the size says how many.
OSStatus GetProperty(void* self, AudioUnitPropertyID prop, AudioUnitScope scope, AudioUnitElement elem, void* outData,
                     UInt32* ioDataSize) {
    // The return type is spelled out because the returns mix the kAudio_ParamError constant with
    // OSStatus values, and lambda deduction needs one single type.
    return guarded(self, [&]() -> OSStatus {
        if (!ioDataSize) return kAudio_ParamError;
        UInt32 size = 0;
        Boolean writable = false;
        // The size is asked first because DispatchGetProperty takes no buffer length and writes
        // the whole property. A failing info call ends here with *ioDataSize untouched.
        OSStatus s = unit(self).DispatchGetPropertyInfo(prop, scope, elem, size, writable);
        if (s != noErr) return s;
        // A null buffer is a size query: the host learns how much to allocate and no value is
        // read.
        if (!outData) {
            *ioDataSize = size;
            return noErr;
        }
        // With enough room the unit writes straight into the host's buffer, and the size shrinks
        // to what was used: a 16-byte buffer for an 8-byte Float64 comes back with *ioDataSize 8.
        if (*ioDataSize >= size) {
            s = unit(self).DispatchGetProperty(prop, scope, elem, outData);
            if (s == noErr) *ioDataSize = size;
            return s;
        }
        // The unit would overrun a short buffer, so it writes to a full-size temporary first. For
        // an 8-byte property and a 4-byte buffer, 8 bytes land in temp, 4 are copied out and
        // *ioDataSize stays 4. This branch implies size is at least 1, so temp.data() is never
        // null, which the dispatch would reject.
        std::vector<unsigned char> temp(size);
        s = unit(self).DispatchGetProperty(prop, scope, elem, temp.data());
        if (s == noErr) std::memcpy(outData, temp.data(), *ioDataSize);
        return s;
    });
}

OSStatus SetProperty(void* self, AudioUnitPropertyID prop, AudioUnitScope scope, AudioUnitElement elem,
                     const void* inData, UInt32 inDataSize) {
    return guarded(self, [&] { return unit(self).DispatchSetProperty(prop, scope, elem, inData, inDataSize); });
}

OSStatus GetParameter(void* self, AudioUnitParameterID param, AudioUnitScope scope, AudioUnitElement elem,
                      AudioUnitParameterValue* outValue) {
    return guarded(self, [&] {
        // The cast makes both returns OSStatus; without it the deduced lambda type would conflict.
        // The check is needed since the next line dereferences outValue.
        if (!outValue) return OSStatus(kAudio_ParamError);
        return unit(self).GetParameter(param, scope, elem, *outValue);
    });
}

OSStatus SetParameter(void* self, AudioUnitParameterID param, AudioUnitScope scope, AudioUnitElement elem,
                      AudioUnitParameterValue value, UInt32 bufferOffset) {
    return guarded(self, [&] { return unit(self).SetParameter(param, scope, elem, value, bufferOffset); });
}

OSStatus Reset(void* self, AudioUnitScope scope, AudioUnitElement elem) {
    return guarded(self, [&] { return unit(self).DoReset(scope, elem); });
}

OSStatus AddPropertyListener(void* self, AudioUnitPropertyID prop, AudioUnitPropertyListenerProc proc, void* userData) {
    return guarded(self, [&] { return unit(self).AddPropertyListener(prop, proc, userData); });
}

OSStatus RemovePropertyListener(void* self, AudioUnitPropertyID prop, AudioUnitPropertyListenerProc proc) {
    // Shares one unit method with the user data variant below. Here false goes with a null user
    // data pointer, whereas the other passes its pointer with true, so a null pointer and an
    // absent one stay distinct.
    return guarded(self, [&] { return unit(self).RemovePropertyListener(prop, proc, nullptr, false); });
}

OSStatus RemovePropertyListenerWithUserData(void* self, AudioUnitPropertyID prop, AudioUnitPropertyListenerProc proc,
                                            void* userData) {
    return guarded(self, [&] { return unit(self).RemovePropertyListener(prop, proc, userData, true); });
}

OSStatus Render(void* self, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                UInt32 inOutputBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData) {
    return guarded(self, [&]() -> OSStatus {
        // The time stamp and buffer list are passed on by reference, so null must be refused
        // before the call.
        if (!inTimeStamp || !ioData) return kAudio_ParamError;
        // The action flags may be null. The unit still needs something to read and write, so it
        // gets a zeroed local, and flags it sets there are dropped.
        AudioUnitRenderActionFlags local = 0;
        return unit(self).DoRender(ioActionFlags ? *ioActionFlags : local, *inTimeStamp, inOutputBusNumber,
                                   inNumberFrames, *ioData);
    });
}

OSStatus AddRenderNotify(void* self, AURenderCallback proc, void* userData) {
    return guarded(self, [&] { return unit(self).SetRenderNotification(proc, userData); });
}

OSStatus RemoveRenderNotify(void* self, AURenderCallback proc, void* userData) {
    return guarded(self, [&] { return unit(self).RemoveRenderNotification(proc, userData); });
}

OSStatus ScheduleParameters(void* self, const AudioUnitParameterEvent* events, UInt32 numEvents) {
    return guarded(self, [&] { return unit(self).ScheduleParameter(events, numEvents); });
}

OSStatus MIDIEvent(void* self, UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame) {
    return guarded(self, [&] { return device(self).MIDIEvent(inStatus, inData1, inData2, inOffsetSampleFrame); });
}

OSStatus SysEx(void* self, const UInt8* inData, UInt32 inLength) {
    return guarded(self, [&] { return device(self).SysEx(inData, inLength); });
}

OSStatus PrepareInstrument(void* self, MusicDeviceInstrumentID inInstrument) {
    return guarded(self, [&] { return device(self).PrepareInstrument(inInstrument); });
}

OSStatus ReleaseInstrument(void* self, MusicDeviceInstrumentID inInstrument) {
    return guarded(self, [&] { return device(self).ReleaseInstrument(inInstrument); });
}

OSStatus StartNote(void* self, MusicDeviceInstrumentID inInstrument, MusicDeviceGroupID inGroupID,
                   NoteInstanceID* outNoteInstanceID, UInt32 inOffsetSampleFrame, const MusicDeviceNoteParams* inParams) {
    return guarded(self, [&] {
        // The note parameters are dereferenced for the call and so must exist. outNoteInstanceID
        // is handed on as it came, null included.
        if (!inParams) return OSStatus(kAudio_ParamError);
        return device(self).StartNote(inInstrument, inGroupID, outNoteInstanceID, inOffsetSampleFrame, *inParams);
    });
}

OSStatus StopNote(void* self, MusicDeviceGroupID inGroupID, NoteInstanceID inNoteInstanceID, UInt32 inOffsetSampleFrame) {
    return guarded(self, [&] { return device(self).StopNote(inGroupID, inNoteInstanceID, inOffsetSampleFrame); });
}

// Each method keeps its own signature; the table hands it out under the generic type.
template <class Fn>
AudioComponentMethod method(Fn f) {
    // The cast erases the parameter list, so a mismatched function would still compile here and
    // only fail when the host calls it. The static_asserts below are the actual check; a new
    // selector needs its own line there.
    return reinterpret_cast<AudioComponentMethod>(f);
}

// Pins each selector's method to the signature the host calls it with.
static_assert(std::is_same_v<decltype(&Initialize), AudioUnitInitializeProc>);
static_assert(std::is_same_v<decltype(&Uninitialize), AudioUnitUninitializeProc>);
static_assert(std::is_same_v<decltype(&GetPropertyInfo), AudioUnitGetPropertyInfoProc>);
static_assert(std::is_same_v<decltype(&GetProperty), AudioUnitGetPropertyProc>);
static_assert(std::is_same_v<decltype(&SetProperty), AudioUnitSetPropertyProc>);
static_assert(std::is_same_v<decltype(&GetParameter), AudioUnitGetParameterProc>);
static_assert(std::is_same_v<decltype(&SetParameter), AudioUnitSetParameterProc>);
static_assert(std::is_same_v<decltype(&Reset), AudioUnitResetProc>);
static_assert(std::is_same_v<decltype(&AddPropertyListener), AudioUnitAddPropertyListenerProc>);
static_assert(std::is_same_v<decltype(&RemovePropertyListener), AudioUnitRemovePropertyListenerProc>);
static_assert(std::is_same_v<decltype(&RemovePropertyListenerWithUserData), AudioUnitRemovePropertyListenerWithUserDataProc>);
static_assert(std::is_same_v<decltype(&Render), AudioUnitRenderProc>);
static_assert(std::is_same_v<decltype(&AddRenderNotify), AudioUnitAddRenderNotifyProc>);
static_assert(std::is_same_v<decltype(&RemoveRenderNotify), AudioUnitRemoveRenderNotifyProc>);
static_assert(std::is_same_v<decltype(&ScheduleParameters), AudioUnitScheduleParametersProc>);
static_assert(std::is_same_v<decltype(&MIDIEvent), MusicDeviceMIDIEventProc>);
static_assert(std::is_same_v<decltype(&SysEx), MusicDeviceSysExProc>);
static_assert(std::is_same_v<decltype(&PrepareInstrument), MusicDevicePrepareInstrumentProc>);
static_assert(std::is_same_v<decltype(&ReleaseInstrument), MusicDeviceReleaseInstrumentProc>);
static_assert(std::is_same_v<decltype(&StartNote), MusicDeviceStartNoteProc>);
static_assert(std::is_same_v<decltype(&StopNote), MusicDeviceStopNoteProc>);

}  // namespace

// Gives the function for a plain Audio Unit selector. Null tells the host that the selector is not
// implemented, so a new function above stays unreachable until it has a case here.
AudioComponentMethod AUBaseLookup::Lookup(SInt16 selector) {
    switch (selector) {
        case kAudioUnitInitializeSelect: return method(&Initialize);
        case kAudioUnitUninitializeSelect: return method(&Uninitialize);
        case kAudioUnitGetPropertyInfoSelect: return method(&GetPropertyInfo);
        case kAudioUnitGetPropertySelect: return method(&GetProperty);
        case kAudioUnitSetPropertySelect: return method(&SetProperty);
        case kAudioUnitGetParameterSelect: return method(&GetParameter);
        case kAudioUnitSetParameterSelect: return method(&SetParameter);
        case kAudioUnitResetSelect: return method(&Reset);
        case kAudioUnitAddPropertyListenerSelect: return method(&AddPropertyListener);
        case kAudioUnitRemovePropertyListenerSelect: return method(&RemovePropertyListener);
        case kAudioUnitRemovePropertyListenerWithUserDataSelect: return method(&RemovePropertyListenerWithUserData);
        case kAudioUnitRenderSelect: return method(&Render);
        case kAudioUnitAddRenderNotifySelect: return method(&AddRenderNotify);
        case kAudioUnitRemoveRenderNotifySelect: return method(&RemoveRenderNotify);
        case kAudioUnitScheduleParametersSelect: return method(&ScheduleParameters);
        default: return nullptr;
    }
}

// Music selectors are tried first and the rest fall through to AUBaseLookup: MIDIEvent is found
// here, while Render comes from the base table. An unknown selector therefore still ends as null.
AudioComponentMethod AUMusicLookup::Lookup(SInt16 selector) {
    switch (selector) {
        case kMusicDeviceMIDIEventSelect: return method(&MIDIEvent);
        case kMusicDeviceSysExSelect: return method(&SysEx);
        case kMusicDevicePrepareInstrumentSelect: return method(&PrepareInstrument);
        case kMusicDeviceReleaseInstrumentSelect: return method(&ReleaseInstrument);
        case kMusicDeviceStartNoteSelect: return method(&StartNote);
        case kMusicDeviceStopNoteSelect: return method(&StopNote);
        default: return AUBaseLookup::Lookup(selector);
    }
}
