#pragma once
// The buffer list of one bus: either the bus's own memory (allocated on the main thread for the
// maximum frames per slice) or a list the host hands in for one render call. Preparing a list
// on the audio thread never allocates.
#include <memory>
#include <vector>

#include "CAStreamBasicDescription_AUSDK.h"

class AUBufferList {
public:
    AUBufferList() = default;
    AUBufferList(const AUBufferList&) = delete;
    AUBufferList& operator=(const AUBufferList&) = delete;

    // Main thread: memory for the format's channel streams x frames, zeroed. Throws std::bad_alloc.
    void Allocate(const CAStreamBasicDescription& format, UInt32 frames);
    void Deallocate();
    bool IsAllocated() const { return m_iFrames != 0; }
    // Main thread: room in the list for this many buffers (the list itself, no sample memory).
    void ReserveHeader(UInt32 buffers);
    UInt32 GetAllocatedFrames() const { return m_iFrames; }

    // Audio thread. The list points into the bus's own memory, sized for frames. Throws -1
    // when nothing is allocated for the format and kAudioUnitErr_TooManyFramesToProcess for
    // more frames than allocated.
    AudioBufferList& PrepareBuffer(const CAStreamBasicDescription& format, UInt32 frames);
    // The list with the format's buffer count and null data pointers, sized for frames.
    AudioBufferList& PrepareNullBuffer(const CAStreamBasicDescription& format, UInt32 frames);
    // Audio thread: adopts the host's pointers and sizes (at most the allocated buffer count;
    // more throws kAudio_ParamError).
    AudioBufferList& SetBufferList(const AudioBufferList& abl);
    AudioBufferList& GetBufferList() { return *list(); }
    const AudioBufferList& GetBufferList() const { return *list(); }
    // Copies the data pointers and sizes into abl (as many buffers as both hold).
    void CopyBufferListTo(AudioBufferList& abl) const;
    static void ZeroBuffer(AudioBufferList& abl);

private:
    AudioBufferList* list() const { return reinterpret_cast<AudioBufferList*>(m_header.get()); }

    std::unique_ptr<unsigned char[]> m_header;  // an AudioBufferList with room for m_iMaxBuffers
    UInt32 m_iMaxBuffers = 0;
    std::unique_ptr<float[]> m_memory;
    UInt32 m_iFrames = 0;
    UInt32 m_iStreams = 0;
    UInt32 m_iStreamStride = 0;  // floats per stream
};
