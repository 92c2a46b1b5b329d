/*
 * Fixes the binary contract between a host and a unit: numbers, record layouts and function types
 * that both sides must hold identically. A host hands a factory an AudioComponentDescription and
 * gets back an AudioComponentPlugInInterface. It calls Open with its own handle, asks Lookup for
 * the method of each selector, casts the answer to the matching Proc type and calls it with the
 * interface pointer as self, ending with Close. The legacy entry uses the same selector numbers
 * but carries them in a call record. Sizes are asserted at compile time and assume 8-byte
 * pointers.
 */
#pragma once
// The Audio Unit component interface, written from the public documentation: component
// descriptions, the plug-in interface a factory returns, selectors and their method
// signatures, scopes, error codes, render callbacks and parameter events.
#include "CoreAudioTypes_COREAUDIO.h"

// The host's handle of one instance. Opaque to the unit: it is only handed back to the host.
struct OpaqueAudioComponentInstance;
using AudioComponentInstance = OpaqueAudioComponentInstance*;
using AudioUnit = AudioComponentInstance;

using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitParameterValue = Float32;
using AudioUnitRenderActionFlags = UInt32;
using AUParameterEventType = UInt32;

// Five 4-byte fields without padding make the 20 bytes asserted below. Type, subtype and
// manufacturer together identify a component.
struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};
static_assert(sizeof(AudioComponentDescription) == 20);

// The type codes tell a host how to drive the unit: an effect processes audio, a music device
// makes sound from notes, and a music effect processes audio while also taking MIDI.
constexpr OSType kAudioUnitType_Effect = fourCC("aufx");
constexpr OSType kAudioUnitType_MusicDevice = fourCC("aumu");
constexpr OSType kAudioUnitType_MusicEffect = fourCC("aumf");

// A scope and an element together address one part of a unit, for instance output scope with
// element 1 for the second output bus. Global is zero, so a zeroed scope field means the whole
// unit.
enum : AudioUnitScope {
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
    kAudioUnitScope_Group = 3,
    kAudioUnitScope_Part = 4,
    kAudioUnitScope_Note = 5,
    kAudioUnitScope_Layer = 6,
    kAudioUnitScope_LayerItem = 7,
};

// The underlying type is OSStatus, so these values can be returned directly from any method here.
// They are all negative, which keeps them apart from the 0 and 1 that can-do answers through the
// same return type.
enum : OSStatus {
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_InvalidFile = -10871,
    kAudioUnitErr_UnknownFileType = -10870,
    kAudioUnitErr_FileNotSpecified = -10869,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
    kAudioUnitErr_InvalidOfflineRender = -10848,
    kAudioUnitErr_Unauthorized = -10847,
    kAudioComponentErr_InstanceInvalidated = -66749,
    // The Component Manager's "could not open the component".
    kAudio_CouldNotOpenComponent = -193,
    // The code is written as an unsigned bit pattern and cast because it exceeds the positive
    // int32_t range; as a status it reads -2147450878. ComponentEntryDispatch returns it both for
    // an unhandled selector and for a null instance.
    badComponentSelector = int32_t(0x80008002u),
};

// Single bits that are combined in one word, so test them with a mask and not with equality: a
// post-render call that also reports an error carries 8 + 256 = 264.
enum : AudioUnitRenderActionFlags {
    kAudioUnitRenderAction_PreRender = 1u << 2,
    kAudioUnitRenderAction_PostRender = 1u << 3,
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
    kAudioOfflineUnitRenderAction_Preflight = 1u << 5,
    kAudioOfflineUnitRenderAction_Render = 1u << 6,
    kAudioOfflineUnitRenderAction_Complete = 1u << 7,
    kAudioUnitRenderAction_PostRenderError = 1u << 8,
    kAudioUnitRenderAction_DoNotCheckRenderArgs = 1u << 9,
};

using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber, UInt32 inNumberFrames,
                                      AudioBufferList* ioData);

// The function and its context travel together, and inputProcRefCon is what the callback receives
// as its first argument. Whoever installs the pair must keep the context alive for as long as the
// callback can run.
struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};
static_assert(sizeof(AURenderCallbackStruct) == 16);

using AudioUnitPropertyListenerProc = void (*)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                               AudioUnitScope inScope, AudioUnitElement inElement);

enum : AUParameterEventType { kParameterEvent_Immediate = 1, kParameterEvent_Ramped = 2 };

// Four 4-byte fields and a 16-byte union make 32 bytes. eventType says which union member is
// valid, so read it first: an immediate event fills only 8 of the union's 16 bytes.
struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    AUParameterEventType eventType;
    union {
        struct {
            // Signed, unlike the immediate offset, because a ramp may have begun before the
            // current buffer. With an offset of -64 and a duration of 256, 64 frames are already
            // past and 192 remain.
            SInt32 startBufferOffset;
            UInt32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            UInt32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
};
static_assert(sizeof(AudioUnitParameterEvent) == 32);

// ---- selectors ----

enum : SInt16 {
    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,
    kAudioUnitGetPropertySelect = 4,
    kAudioUnitSetPropertySelect = 5,
    kAudioUnitGetParameterSelect = 6,
    kAudioUnitSetParameterSelect = 7,
    // The retired numbers keep their places so that they are not handed out again. They lie inside
    // the range 1 to 17, which is why the can-do test of the legacy dispatch excludes 8, 12 and 13
    // by hand.
    kAudioUnitRetiredSelect8 = 8,  // retired with the first version of the interface
    kAudioUnitResetSelect = 9,
    kAudioUnitAddPropertyListenerSelect = 10,
    kAudioUnitRemovePropertyListenerSelect = 11,
    kAudioUnitRetiredSelect12 = 12,
    kAudioUnitRetiredSelect13 = 13,
    kAudioUnitRenderSelect = 14,
    kAudioUnitAddRenderNotifySelect = 15,
    kAudioUnitRemoveRenderNotifySelect = 16,
    kAudioUnitScheduleParametersSelect = 17,
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 18,

    // The music device calls run without gaps from 0x0101 to 0x0106, and the legacy can-do test
    // relies on that by comparing only the two ends.
    kMusicDeviceMIDIEventSelect = 0x0101,
    kMusicDeviceSysExSelect = 0x0102,
    kMusicDevicePrepareInstrumentSelect = 0x0103,
    kMusicDeviceReleaseInstrumentSelect = 0x0104,
    kMusicDeviceStartNoteSelect = 0x0105,
    kMusicDeviceStopNoteSelect = 0x0106,

    // The component's own calls are negative and so cannot collide with unit selectors. They count
    // downwards: version (-4) is the low end of a range and close (-2) the high end.
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,
};

// The method each selector's Lookup answers, cast to AudioComponentMethod; `self` is the
// plug-in instance block the factory returned.
using AudioComponentMethod = OSStatus (*)(void* self, ...);
using AudioUnitInitializeProc = OSStatus (*)(void* self);
using AudioUnitUninitializeProc = OSStatus (*)(void* self);
using AudioUnitGetPropertyInfoProc = OSStatus (*)(void* self, AudioUnitPropertyID prop, AudioUnitScope scope,
                                                  AudioUnitElement elem, UInt32* outDataSize, Boolean* outWritable);
using AudioUnitGetPropertyProc = OSStatus (*)(void* self, AudioUnitPropertyID prop, AudioUnitScope scope,
                                              AudioUnitElement elem, void* outData, UInt32* ioDataSize);
using AudioUnitSetPropertyProc = OSStatus (*)(void* self, AudioUnitPropertyID prop, AudioUnitScope scope,
                                              AudioUnitElement elem, const void* inData, UInt32 inDataSize);
using AudioUnitGetParameterProc = OSStatus (*)(void* self, AudioUnitParameterID param, AudioUnitScope scope,
                                               AudioUnitElement elem, AudioUnitParameterValue* outValue);
using AudioUnitSetParameterProc = OSStatus (*)(void* self, AudioUnitParameterID param, AudioUnitScope scope,
                                               AudioUnitElement elem, AudioUnitParameterValue value,
                                               UInt32 bufferOffsetFrames);
using AudioUnitResetProc = OSStatus (*)(void* self, AudioUnitScope scope, AudioUnitElement elem);
using AudioUnitAddPropertyListenerProc = OSStatus (*)(void* self, AudioUnitPropertyID prop,
                                                      AudioUnitPropertyListenerProc proc, void* userData);
using AudioUnitRemovePropertyListenerProc = OSStatus (*)(void* self, AudioUnitPropertyID prop,
                                                         AudioUnitPropertyListenerProc proc);
using AudioUnitRemovePropertyListenerWithUserDataProc = OSStatus (*)(void* self, AudioUnitPropertyID prop,
                                                                     AudioUnitPropertyListenerProc proc, void* userData);
using AudioUnitRenderProc = OSStatus (*)(void* self, AudioUnitRenderActionFlags* ioActionFlags,
                                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                         UInt32 inNumberFrames, AudioBufferList* ioData);
using AudioUnitAddRenderNotifyProc = OSStatus (*)(void* self, AURenderCallback proc, void* userData);
using AudioUnitRemoveRenderNotifyProc = OSStatus (*)(void* self, AURenderCallback proc, void* userData);
using AudioUnitScheduleParametersProc = OSStatus (*)(void* self, const AudioUnitParameterEvent* events,
                                                     UInt32 numEvents);

// The Component Manager's own selectors (the legacy entry): open with the host's handle, close,
// whether a selector is handled (1) or not (0), and the component version.
using ComponentOpenProc = OSStatus (*)(void* self, AudioComponentInstance instance);
using ComponentCloseProc = OSStatus (*)(void* self);
using ComponentCanDoProc = OSStatus (*)(void* self, SInt16 selector);
using ComponentVersionProc = OSStatus (*)(void* self);

// What a factory function returns: the table the host calls through, followed (in the block the
// factory allocates) by the instance's own storage.
struct AudioComponentPlugInInterface {
    OSStatus (*Open)(void* self, AudioComponentInstance mInstance);
    OSStatus (*Close)(void* self);
    // Takes no self, so the answer can depend only on the selector and not on the instance. The
    // result has a variadic type and must be cast back to the selector's exact Proc type before
    // the call, since some platforms pass variadic arguments differently from fixed ones.
    AudioComponentMethod (*Lookup)(SInt16 selector);
    void* reserved;
};
// Four 8-byte pointers: changing this size would move the instance storage that follows and break
// the layout shared with hosts.
static_assert(sizeof(AudioComponentPlugInInterface) == 32);

using AudioComponentFactoryFunction = AudioComponentPlugInInterface* (*)(const AudioComponentDescription* inDesc);
