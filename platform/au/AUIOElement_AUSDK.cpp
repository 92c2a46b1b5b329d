/*
 * Ties a bus's stream format to its buffer list, choosing between own memory and a list adopted
 * for one render call. The header is reserved whenever the format is set, so adopting a list or
 * preparing a null one works before any sample memory exists.
 */
#include "AUIOElement_AUSDK.h"

#include "AUBase_AUSDK.h"

AUIOElement::AUIOElement(AUBase* audioUnit)
    : AUElement(audioUnit), mStreamFormat(44100.0, 2, CAStreamBasicDescription::kPCMFormatFloat32, false) {
    mIOBuffer.ReserveHeader(mStreamFormat.NumberChannelStreams());
}

OSStatus AUIOElement::SetStreamFormat(const AudioStreamBasicDescription& format) {
    mStreamFormat = format;
    mIOBuffer.ReserveHeader(mStreamFormat.NumberChannelStreams());
    if (mAudioUnit) mAudioUnit->ShapeChanged();
    return noErr;
}

UInt32 AUIOElement::GetChannelLayoutTags(AudioChannelLayoutTag*) { return 0; }

UInt32 AUIOElement::GetAudioChannelLayout(AudioChannelLayout*, Boolean& writable) {
    writable = false;
    return 0;
}

OSStatus AUIOElement::SetAudioChannelLayout(const AudioChannelLayout&) { return kAudioUnitErr_InvalidProperty; }

void AUIOElement::AllocateBuffer(UInt32 maxFrames) {
    // Without the flag, memory left from an earlier allocation is released.
    if (mWillAllocate) mIOBuffer.Allocate(mStreamFormat, maxFrames);
    else mIOBuffer.Deallocate();
}

AudioBufferList& AUIOElement::PrepareBuffer(UInt32 frames) {
    // The adopted list is returned as it is; frames is not checked against it.
    if (mUsesHostBuffers) return mIOBuffer.GetBufferList();
    if (!mWillAllocate) throw OSStatus(kAudioUnitErr_InvalidPropertyValue);
    return mIOBuffer.PrepareBuffer(mStreamFormat, frames);
}

AudioBufferList& AUIOElement::SetBufferList(const AudioBufferList& abl) {
    AudioBufferList& list = mIOBuffer.SetBufferList(abl);
    // Set only after adoption succeeds, since SetBufferList throws on too many buffers.
    mUsesHostBuffers = true;
    return list;
}
