/*
 * Declares the note record and the function types through which a music device is called. Each
 * function type takes the instance as an untyped first argument and returns an OSStatus, so a
 * selector's pointer must be cast to exactly its own type before the call.
 */
#pragma once
// Music device records and the signatures of the music device selectors, written from the
// public documentation.
#include "AUComponent_COREAUDIO.h"

using MusicDeviceInstrumentID = UInt32;
using MusicDeviceGroupID = UInt32;
using NoteInstanceID = UInt32;

struct NoteParamsControlValue {
    AudioUnitParameterID mID;
    AudioUnitParameterValue mValue;
};

struct MusicDeviceNoteParams {
    // Counts pitch and velocity as well as the controls: 2 means no entry of mControls is valid, 3
    // means one.
    UInt32 argCount;
    Float32 mPitch;
    Float32 mVelocity;
    NoteParamsControlValue mControls[1];
};
// 12 bytes come before the controls and each takes 8, so n controls need 12 + 8 * n bytes.
static_assert(sizeof(MusicDeviceNoteParams) == 20);

constexpr MusicDeviceInstrumentID kMusicNoteEvent_UseGroupInstrument = 0xFFFFFFFFu;

using MusicDeviceMIDIEventProc = OSStatus (*)(void* self, UInt32 inStatus, UInt32 inData1, UInt32 inData2,
                                              UInt32 inOffsetSampleFrame);
using MusicDeviceSysExProc = OSStatus (*)(void* self, const UInt8* inData, UInt32 inLength);
using MusicDevicePrepareInstrumentProc = OSStatus (*)(void* self, MusicDeviceInstrumentID inInstrument);
using MusicDeviceReleaseInstrumentProc = OSStatus (*)(void* self, MusicDeviceInstrumentID inInstrument);
using MusicDeviceStartNoteProc = OSStatus (*)(void* self, MusicDeviceInstrumentID inInstrument,
                                              MusicDeviceGroupID inGroupID, NoteInstanceID* outNoteInstanceID,
                                              UInt32 inOffsetSampleFrame, const MusicDeviceNoteParams* inParams);
using MusicDeviceStopNoteProc = OSStatus (*)(void* self, MusicDeviceGroupID inGroupID, NoteInstanceID inNoteInstanceID,
                                             UInt32 inOffsetSampleFrame);
