#pragma once
// A stream format with the helpers the SDK's classes use. Audio Units exchange 32-bit float
// linear PCM, one buffer per channel (non-interleaved).
#include "CoreAudioTypes_COREAUDIO.h"

class CAStreamBasicDescription : public AudioStreamBasicDescription {
public:
    enum CommonPCMFormat { kPCMFormatOther = 0, kPCMFormatFloat32 = 1, kPCMFormatInt16 = 2 };

    CAStreamBasicDescription() : AudioStreamBasicDescription{} {}
    CAStreamBasicDescription(const AudioStreamBasicDescription& d) : AudioStreamBasicDescription(d) {}
    CAStreamBasicDescription(double sampleRate, UInt32 channels, CommonPCMFormat format, bool interleaved);

    bool IsPCM() const { return mFormatID == kAudioFormatLinearPCM; }
    bool IsInterleaved() const { return !(mFormatFlags & kAudioFormatFlagIsNonInterleaved); }
    UInt32 NumberChannels() const { return mChannelsPerFrame; }
    // Buffers a list of this format holds: one per channel unless interleaved.
    UInt32 NumberChannelStreams() const { return IsInterleaved() ? 1 : mChannelsPerFrame; }
    UInt32 NumberInterleavedChannels() const { return IsInterleaved() ? mChannelsPerFrame : 1; }
    // Native-endian packed 32-bit float PCM, non-interleaved: the format our units process.
    bool IsCanonicalFloat32NonInterleaved() const;

    bool operator==(const AudioStreamBasicDescription& o) const;
    // Two descriptions compare through the base form; without this C++20 finds the reversed
    // candidate as good as the written one.
    bool operator==(const CAStreamBasicDescription& o) const {
        return *this == static_cast<const AudioStreamBasicDescription&>(o);
    }
    bool operator!=(const AudioStreamBasicDescription& o) const { return !(*this == o); }
};
