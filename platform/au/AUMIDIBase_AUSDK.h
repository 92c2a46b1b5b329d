#pragma once
// MIDI input of a unit: splits a host MIDI event into status and channel for HandleMidiEvent.
#include "MusicDevice_COREAUDIO.h"

class AUBase;

class AUMIDIBase {
public:
    explicit AUMIDIBase(AUBase* base) : mAUBaseInstance(base) {}
    virtual ~AUMIDIBase() = default;
    AUMIDIBase(const AUMIDIBase&) = delete;
    AUMIDIBase& operator=(const AUMIDIBase&) = delete;

    // Any thread.
    OSStatus MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame);
    OSStatus SysEx(const UInt8* inData, UInt32 inLength);

    // status: the high nibble of the status byte (or the whole byte from 0xF0); channel: the low
    // nibble for channel messages.
    virtual OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame);
    virtual OSStatus HandleSysEx(const UInt8*, UInt32) { return noErr; }

protected:
    AUBase* mAUBaseInstance;
};
