#pragma once
// A unit that takes notes and MIDI: the Audio Unit base with MIDI input, the note calls, and
// the legacy Component Manager entry dispatch.
#include "AUBase_AUSDK.h"
#include "AUMIDIBase_AUSDK.h"

// The Component Manager's call record. The call's arguments follow in params, last argument
// first; the instance is not among them.
struct ComponentParameters {
    UInt8 flags;
    UInt8 paramSize;  // bytes of arguments
    SInt16 what;      // the selector
    UInt32 padding;
    long params[1];
};
static_assert(sizeof(ComponentParameters) == 16);

class MusicDeviceBase : public AUBase, public AUMIDIBase {
public:
    MusicDeviceBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs, UInt32 numGroups = 0)
        : AUBase(instance, numInputs, numOutputs, numGroups), AUMIDIBase(this) {}

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData) override;

    virtual OSStatus PrepareInstrument(MusicDeviceInstrumentID) { return noErr; }
    virtual OSStatus ReleaseInstrument(MusicDeviceInstrumentID) { return noErr; }
    virtual OSStatus StartNote(MusicDeviceInstrumentID inInstrument, MusicDeviceGroupID inGroupID,
                               NoteInstanceID* outNoteInstanceID, UInt32 inOffsetSampleFrame,
                               const MusicDeviceNoteParams& inParams);
    virtual OSStatus StopNote(MusicDeviceGroupID inGroupID, NoteInstanceID inNoteInstanceID, UInt32 inOffsetSampleFrame);

    // The legacy entry's dispatch: every selector of the interface and of music devices, with
    // close (-2) running the pre-destructor and deleting the instance. Never throws.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, MusicDeviceBase* This);
};
