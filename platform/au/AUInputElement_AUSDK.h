#pragma once
// An input bus: where its audio comes from (the host's render callback) and the pull.
// Connections to other units are not offered: the unit has no way to render another unit.
#include <atomic>

#include "AUIOElement_AUSDK.h"

class AUInputElement : public AUIOElement {
public:
    explicit AUInputElement(AUBase* audioUnit) : AUIOElement(audioUnit) {}

    // Main thread. A null callback disconnects the bus.
    void SetInputCallback(AURenderCallback proc, void* refCon);
    bool IsCallback() const { return mCallback.load(std::memory_order_acquire) != nullptr; }
    bool HasConnection() const { return false; }
    bool IsActive() const { return IsCallback() || HasConnection(); }

    // Audio thread: asks the host for frames of this bus into the bus's own buffers (or a null
    // list when the bus allocates nothing). kAudioUnitErr_NoConnection without a source;
    // otherwise the host's status. The pulled list is GetBufferList().
    OSStatus PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                       AudioUnitElement inElement, UInt32 inNumberFrames);

private:
    std::atomic<AURenderCallback> mCallback{nullptr};
    std::atomic<void*> mRefCon{nullptr};
};
