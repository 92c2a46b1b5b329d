/*
 * Stores the host's render callback for an input bus and calls it to fill the bus's buffer list.
 */
#include "AUInputElement_AUSDK.h"

void AUInputElement::SetInputCallback(AURenderCallback proc, void* refCon) {
    mCallback.store(nullptr, std::memory_order_release);
    mRefCon.store(refCon, std::memory_order_release);
    // Stored last, so a pull that loads this proc also sees the refCon stored before it.
    mCallback.store(proc, std::memory_order_release);
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                                   AudioUnitElement inElement, UInt32 inNumberFrames) {
    const AURenderCallback proc = mCallback.load(std::memory_order_acquire);
    if (!proc) return kAudioUnitErr_NoConnection;
    // A preparation error leaves here as a thrown OSStatus, not a returned one.
    AudioBufferList& abl = WillAllocateBuffer() ? PrepareBuffer(inNumberFrames) : PrepareNullBuffer(inNumberFrames);
    return proc(mRefCon.load(std::memory_order_acquire), &ioActionFlags, &inTimeStamp, inElement, inNumberFrames, &abl);
}
