#pragma once
// An input or output bus: its stream format, channel layout and buffers. The format changes
// only while the unit is uninitialised; buffers are allocated at initialisation.
#include "AUBufferList_AUSDK.h"
#include "AUElement_AUSDK.h"
#include "CAStreamBasicDescription_AUSDK.h"

class AUIOElement : public AUElement {
public:
    // Default format: 44.1 kHz stereo, 32-bit float, non-interleaved.
    explicit AUIOElement(AUBase* audioUnit);

    AUIOElement* AsIOElement() override { return this; }

    const CAStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
    // Main thread. Stores the format (the unit has validated it) and has the unit publish it.
    virtual OSStatus SetStreamFormat(const AudioStreamBasicDescription& format);
    UInt32 NumberChannels() const { return mStreamFormat.NumberChannels(); }

    // Channel layouts: the tags the bus supports (count; copied out when tags is given), the
    // current layout (its size; filled in when layout is given), and setting one.
    virtual UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* tags);
    virtual UInt32 GetAudioChannelLayout(AudioChannelLayout* layout, Boolean& writable);
    virtual OSStatus SetAudioChannelLayout(const AudioChannelLayout& layout);

    bool WillAllocateBuffer() const { return mWillAllocate; }
    void SetWillAllocateBuffer(bool b) { mWillAllocate = b; }
    // Main thread: own memory for maxFrames, when the bus allocates.
    void AllocateBuffer(UInt32 maxFrames);
    void DeallocateBuffer() { mIOBuffer.Deallocate(); }

    // Audio thread. Host buffers adopted for this render call when set, else the bus's own
    // memory. Throws kAudioUnitErr_InvalidPropertyValue for a bus that allocates nothing.
    AudioBufferList& PrepareBuffer(UInt32 frames);
    AudioBufferList& PrepareNullBuffer(UInt32 frames) { return mIOBuffer.PrepareNullBuffer(mStreamFormat, frames); }
    // Adopts the host's list for the current render call (until ReleaseHostBuffers).
    AudioBufferList& SetBufferList(const AudioBufferList& abl);
    void ReleaseHostBuffers() { mUsesHostBuffers = false; }
    bool UsesHostBuffers() const { return mUsesHostBuffers; }
    AudioBufferList& GetBufferList() { return mIOBuffer.GetBufferList(); }
    void CopyBufferListTo(AudioBufferList& abl) const { mIOBuffer.CopyBufferListTo(abl); }

protected:
    CAStreamBasicDescription mStreamFormat;
    AUBufferList mIOBuffer;
    bool mWillAllocate = true;
    bool mUsesHostBuffers = false;
};
