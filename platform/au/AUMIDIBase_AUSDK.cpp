/*
 * Turns the host's packed MIDI arguments into calls of the virtual handlers.
 */
#include "AUMIDIBase_AUSDK.h"

OSStatus AUMIDIBase::MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame) {
    const UInt8 statusByte = UInt8(inStatus);
    // Status 0x93 becomes 0x90 with channel 3, while 0xF8 carries no channel and stays whole with
    // channel 0.
    const UInt8 status = statusByte >= 0xF0 ? statusByte : UInt8(statusByte & 0xF0);
    const UInt8 channel = statusByte >= 0xF0 ? 0 : UInt8(statusByte & 0x0F);
    return HandleMidiEvent(status, channel, UInt8(inData1), UInt8(inData2), inOffsetSampleFrame);
}

OSStatus AUMIDIBase::SysEx(const UInt8* inData, UInt32 inLength) {
    if (!inData && inLength) return kAudio_ParamError;
    return HandleSysEx(inData, inLength);
}

OSStatus AUMIDIBase::HandleMidiEvent(UInt8, UInt8, UInt8, UInt8, UInt32) { return noErr; }
