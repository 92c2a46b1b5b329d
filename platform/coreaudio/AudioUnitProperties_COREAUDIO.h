/*
 * Supplies the ids and memory layouts with which a host and a unit exchange properties. An id
 * travels with a scope and an element; the host asks for the size first, then the value crosses as
 * raw bytes behind a void pointer. Nothing checks types on that path, so each record's layout has
 * to be identical on both sides, and the assertions pin the sizes for 8-byte pointers. Some
 * records go both ways, with the caller filling the input fields and the unit the output field of
 * one buffer.
 */
#pragma once
// Audio Unit property ids and the records they carry, written from the public documentation.
#include "AUComponent_COREAUDIO.h"

namespace ZT::MACOS {
// Forward declarations are enough because the records below hold only pointers to these classes;
// code that uses the strings or URLs needs the full definitions.
class CFStringObject;
class CFURLObject;
}

enum : AudioUnitPropertyID {
    kAudioUnitProperty_ClassInfo = 0,
    kAudioUnitProperty_MakeConnection = 1,
    kAudioUnitProperty_SampleRate = 2,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    kAudioUnitProperty_FastDispatch = 5,
    kAudioUnitProperty_CPULoad = 6,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_ElementCount = 11,
    // The same number as ElementCount, so the two are one property under two names and cannot both
    // be case labels in one switch.
    kAudioUnitProperty_BusCount = 11,
    kAudioUnitProperty_Latency = 12,
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_ParameterValueStrings = 16,
    kAudioUnitProperty_AudioChannelLayout = 19,
    kAudioUnitProperty_TailTime = 20,
    kAudioUnitProperty_BypassEffect = 21,
    kAudioUnitProperty_LastRenderError = 22,
    kAudioUnitProperty_SetRenderCallback = 23,
    kAudioUnitProperty_FactoryPresets = 24,
    kAudioUnitProperty_ContextName = 25,
    kAudioUnitProperty_RenderQuality = 26,
    kAudioUnitProperty_HostCallbacks = 27,
    kAudioUnitProperty_CurrentPreset = 28,
    kAudioUnitProperty_InPlaceProcessing = 29,
    kAudioUnitProperty_ElementName = 30,
    kAudioUnitProperty_CocoaUI = 31,
    kAudioUnitProperty_SupportedChannelLayoutTags = 32,
    kAudioUnitProperty_ParameterStringFromValue = 33,
    kAudioUnitProperty_ParameterIDName = 34,
    kAudioUnitProperty_ParameterClumpName = 35,
    kAudioUnitProperty_PresentPreset = 36,
    kAudioUnitProperty_OfflineRender = 37,
    kAudioUnitProperty_ParameterValueFromString = 38,
    kAudioUnitProperty_IconLocation = 39,
    kAudioUnitProperty_PresentationLatency = 40,
    kAudioUnitProperty_DependentParameters = 45,
    kAudioUnitProperty_AUHostIdentifier = 46,
    kAudioUnitProperty_MIDIOutputCallbackInfo = 47,
    kAudioUnitProperty_MIDIOutputCallback = 48,
    kAudioUnitProperty_InputSamplesInOutput = 49,
    kAudioUnitProperty_ClassInfoFromDocument = 50,
    kAudioUnitProperty_ShouldAllocateBuffer = 51,
    kAudioUnitProperty_NickName = 54,

    // Read-only in MusicDeviceBase, which answers it in the global scope alone, with a UInt32 of
    // zero.
    kMusicDeviceProperty_InstrumentCount = 1000,
};

// Signed because negative counts are wildcards: -1 for both sides means any count as long as input
// and output match, so 2 in and 2 out fits but 1 in and 2 out does not.
struct AUChannelInfo {
    SInt16 inChannels;
    SInt16 outChannels;
};
static_assert(sizeof(AUChannelInfo) == 4);

using AudioUnitParameterUnit = UInt32;
using AudioUnitParameterOptions = UInt32;

enum : AudioUnitParameterUnit {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
    kAudioUnitParameterUnit_CustomUnit = 26,
};

// Bits for the flags field of AudioUnitParameterInfo. HasCFNameString says that cfNameString is
// valid, and CFNameRelease hands its release to the host. A parameter with both has 0x08000010
// set. The unsigned 1u keeps the shift into bit 31 positive.
enum : AudioUnitParameterOptions {
    kAudioUnitParameterFlag_CFNameRelease = 1u << 4,
    kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21,
    kAudioUnitParameterFlag_IsHighResolution = 1u << 23,
    kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
    kAudioUnitParameterFlag_IsElementMeta = 1u << 29,
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

// The order of fields is fixed by the contract. The 52-byte name is followed by 4 bytes of
// padding, so unitName starts at 56; clumpID at 64 is padded too, which puts cfNameString at 72
// and unit at 80. The fields end at 100 and tail padding brings the record to 104.
struct AudioUnitParameterInfo {
    char name[52];
    ZT::MACOS::CFStringObject* unitName;
    UInt32 clumpID;
    ZT::MACOS::CFStringObject* cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
};
static_assert(sizeof(AudioUnitParameterInfo) == 104);
static_assert(offsetof(AudioUnitParameterInfo, unit) == 80);

// Negative numbers mark a user's preset and numbers from zero the factory ones. Four bytes of
// padding after the number align the pointer, giving 16.
struct AUPreset {
    SInt32 presetNumber;
    ZT::MACOS::CFStringObject* presetName;
};
static_assert(sizeof(AUPreset) == 16);

using HostCallback_GetBeatAndTempo = OSStatus (*)(void* inHostUserData, Float64* outCurrentBeat,
                                                  Float64* outCurrentTempo);
using HostCallback_GetMusicalTimeLocation = OSStatus (*)(void* inHostUserData, UInt32* outDeltaSampleOffsetToNextBeat,
                                                         Float32* outTimeSig_Numerator,
                                                         UInt32* outTimeSig_Denominator,
                                                         Float64* outCurrentMeasureDownBeat);
using HostCallback_GetTransportState = OSStatus (*)(void* inHostUserData, Boolean* outIsPlaying,
                                                    Boolean* outTransportStateChanged,
                                                    Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                                    Float64* outCycleStartBeat, Float64* outCycleEndBeat);
using HostCallback_GetTransportState2 = OSStatus (*)(void* inHostUserData, Boolean* outIsPlaying,
                                                     Boolean* outIsRecording, Boolean* outTransportStateChanged,
                                                     Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                                     Float64* outCycleStartBeat, Float64* outCycleEndBeat);

// The host may leave any of the procedures null, so check each one before calling it, and pass
// hostUserData back as its first argument.
struct HostCallbackInfo {
    void* hostUserData;
    HostCallback_GetBeatAndTempo beatAndTempoProc;
    HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
    HostCallback_GetTransportState transportStateProc;
    HostCallback_GetTransportState2 transportStateProc2;
};
static_assert(sizeof(HostCallbackInfo) == 40);

// Property 31: where the unit's view factory lives.
struct AudioUnitCocoaViewInfo {
    ZT::MACOS::CFURLObject* mCocoaAUViewBundleLocation;
    // Declared with one entry but extended by allocation when there are more classes: the record
    // takes 8 bytes plus 8 per class, so two classes need 24. Derive the count from the property's
    // size and not from sizeof.
    ZT::MACOS::CFStringObject* mCocoaAUViewClass[1];
};
static_assert(sizeof(AudioUnitCocoaViewInfo) == 16);

// Property 33.
struct AudioUnitParameterStringFromValue {
    AudioUnitParameterID inParamID;
    // A pointer so that null can ask for the parameter's current value; any other pointer gives
    // the value to be turned into text.
    const AudioUnitParameterValue* inValue;
    ZT::MACOS::CFStringObject* outString;
};
static_assert(sizeof(AudioUnitParameterStringFromValue) == 24);

// Property 34.
struct AudioUnitParameterNameInfo {
    AudioUnitParameterID inID;
    // A limit in characters for the shortened name, signed because a negative length asks for the
    // full one.
    SInt32 inDesiredLength;
    ZT::MACOS::CFStringObject* outName;
};
static_assert(sizeof(AudioUnitParameterNameInfo) == 16);

// Property 38.
struct AudioUnitParameterValueFromString {
    AudioUnitParameterID inParamID;
    ZT::MACOS::CFStringObject* inString;
    // The unit's answer, written into the same record that brought the text. The 4 bytes of tail
    // padding after it make up the asserted 24.
    AudioUnitParameterValue outValue;
};
static_assert(sizeof(AudioUnitParameterValueFromString) == 24);

// Property 46: the host's name and its packed version (major in the top byte, then minor and
// bug-fix release as two nibbles).
struct AUHostVersionIdentifier {
    ZT::MACOS::CFStringObject* hostName;
    // As an example, 0x07530000 reads as 7.5.3: the top byte is 7 and the next two nibbles are 5
    // and 3. A nibble ends at 15, so larger minor numbers do not fit.
    UInt32 hostVersion;
};
static_assert(sizeof(AUHostVersionIdentifier) == 16);
