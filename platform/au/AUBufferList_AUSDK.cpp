/*
 * Keeps one bus's sample memory and the AudioBufferList header that points into it, or into
 * buffers owned by someone else. ReserveHeader and Allocate do the allocating up front; the
 * prepare and adopt calls then only rewrite header entries, and throw an OSStatus when the
 * reserved room does not suffice. The header outlives Deallocate, so a bus without sample memory
 * can still present null or adopted buffers.
 */
#include "AUBufferList_AUSDK.h"

#include <cstring>

#include "AUComponent_COREAUDIO.h"

namespace {
constexpr UInt32 kMinHeaderBuffers = 2;
}

void AUBufferList::ReserveHeader(UInt32 buffers) {
    buffers = buffers < kMinHeaderBuffers ? kMinHeaderBuffers : buffers;
    // The header only grows; a smaller request keeps the present one and its entries, while growth
    // starts from a zeroed list.
    if (m_header && m_iMaxBuffers >= buffers) return;
    auto header = std::make_unique<unsigned char[]>(audioBufferListSize(buffers));
    std::memset(header.get(), 0, audioBufferListSize(buffers));
    m_header = std::move(header);
    m_iMaxBuffers = buffers;
}

void AUBufferList::Allocate(const CAStreamBasicDescription& format, UInt32 frames) {
    const UInt32 streams = format.NumberChannelStreams();
    // Counted in floats: 512 frames of non-interleaved stereo give 2 streams with a stride of 512,
    // 1024 floats in all.
    const UInt32 stride = frames * format.NumberInterleavedChannels();
    ReserveHeader(streams);
    // Made before the members change, so a bad_alloc leaves the earlier sample memory and its
    // sizes in place.
    auto memory = std::make_unique<float[]>(size_t(stride) * streams);  // value-initialised: zeros
    m_memory = std::move(memory);
    m_iFrames = frames;
    m_iStreams = streams;
    m_iStreamStride = stride;
    // Clears entries that may still point into the memory just released.
    PrepareNullBuffer(format, 0);
}

void AUBufferList::Deallocate() {
    m_memory.reset();
    m_iFrames = m_iStreams = m_iStreamStride = 0;
    if (m_header) list()->mNumberBuffers = 0;
}

AudioBufferList& AUBufferList::PrepareBuffer(const CAStreamBasicDescription& format, UInt32 frames) {
    const UInt32 streams = format.NumberChannelStreams();
    if (!m_memory || streams != m_iStreams) throw OSStatus(-1);
    if (frames > m_iFrames) throw OSStatus(kAudioUnitErr_TooManyFramesToProcess);
    AudioBufferList& abl = *list();
    abl.mNumberBuffers = streams;
    for (UInt32 i = 0; i < streams; ++i) {
        abl.mBuffers[i].mNumberChannels = format.NumberInterleavedChannels();
        abl.mBuffers[i].mDataByteSize = frames * format.mBytesPerFrame;
        // Streams start a full allocated stride apart, even for a shorter slice: with 512 frames
        // allocated, stream 1 begins at float 512 when only 256 are prepared.
        abl.mBuffers[i].mData = m_memory.get() + size_t(i) * m_iStreamStride;
    }
    return abl;
}

AudioBufferList& AUBufferList::PrepareNullBuffer(const CAStreamBasicDescription& format, UInt32 frames) {
    const UInt32 streams = format.NumberChannelStreams();
    if (!m_header || streams > m_iMaxBuffers) throw OSStatus(-1);
    AudioBufferList& abl = *list();
    abl.mNumberBuffers = streams;
    for (UInt32 i = 0; i < streams; ++i) {
        abl.mBuffers[i].mNumberChannels = format.NumberInterleavedChannels();
        abl.mBuffers[i].mDataByteSize = frames * format.mBytesPerFrame;
        abl.mBuffers[i].mData = nullptr;
    }
    return abl;
}

AudioBufferList& AUBufferList::SetBufferList(const AudioBufferList& in) {
    if (!m_header || in.mNumberBuffers > m_iMaxBuffers) throw OSStatus(kAudio_ParamError);
    AudioBufferList& abl = *list();
    abl.mNumberBuffers = in.mNumberBuffers;
    // Copies pointers, not samples, so the adopted memory must outlive the use of this list.
    for (UInt32 i = 0; i < in.mNumberBuffers; ++i) abl.mBuffers[i] = in.mBuffers[i];
    return abl;
}

void AUBufferList::CopyBufferListTo(AudioBufferList& abl) const {
    if (!m_header) return;
    const AudioBufferList& mine = *list();
    // The caller's buffer count stays as it is, and its entries beyond the shorter list are
    // untouched.
    const UInt32 n = abl.mNumberBuffers < mine.mNumberBuffers ? abl.mNumberBuffers : mine.mNumberBuffers;
    for (UInt32 i = 0; i < n; ++i) {
        abl.mBuffers[i].mData = mine.mBuffers[i].mData;
        abl.mBuffers[i].mDataByteSize = mine.mBuffers[i].mDataByteSize;
    }
}

void AUBufferList::ZeroBuffer(AudioBufferList& abl) {
    for (UInt32 i = 0; i < abl.mNumberBuffers; ++i)
        if (abl.mBuffers[i].mData) std::memset(abl.mBuffers[i].mData, 0, abl.mBuffers[i].mDataByteSize);
}
