/*
 * Builds linear PCM descriptions from a few parameters and tests or compares them field by field.
 */
#include "CAStreamBasicDescription_AUSDK.h"

CAStreamBasicDescription::CAStreamBasicDescription(double sampleRate, UInt32 channels, CommonPCMFormat format,
                                                   bool interleaved)
    : AudioStreamBasicDescription{} {
    mSampleRate = sampleRate;
    mFormatID = kAudioFormatLinearPCM;
    // Uncompressed audio has one frame per packet, which is why the packet and frame byte sizes
    // are set equal below.
    mFramesPerPacket = 1;
    mChannelsPerFrame = channels;
    UInt32 bytes = 0;
    switch (format) {
        case kPCMFormatFloat32:
            mFormatFlags = kAudioFormatFlagsNativeFloatPacked;
            bytes = 4;
            break;
        case kPCMFormatInt16:
            mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
            bytes = 2;
            break;
        // Any other format leaves flags, bit depth and byte sizes at the zeros of the base
        // initialiser.
        default: return;
    }
    mBitsPerChannel = bytes * 8;
    if (interleaved) {
        mBytesPerFrame = mBytesPerPacket = bytes * channels;
    } else {
        mFormatFlags |= kAudioFormatFlagIsNonInterleaved;
        // Sizes describe one channel's buffer here: two Int16 channels give 2 bytes per frame,
        // against 4 when interleaved.
        mBytesPerFrame = mBytesPerPacket = bytes;
    }
}

bool CAStreamBasicDescription::IsCanonicalFloat32NonInterleaved() const {
    // Big-endian and signed-integer are in the mask so that setting either fails the test; flags
    // outside it, the sample rate and the channel count do not matter.
    constexpr UInt32 kRelevant = kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsSignedInteger |
                                 kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    return IsPCM() && (mFormatFlags & kRelevant) == (kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved) &&
           mBitsPerChannel == 32 && mBytesPerFrame == 4 && mBytesPerPacket == 4 && mFramesPerPacket == 1;
}

bool CAStreamBasicDescription::operator==(const AudioStreamBasicDescription& o) const {
    // The rate must match exactly and the flags as a whole, so two formats that both pass the
    // canonical test can still differ.
    return mSampleRate == o.mSampleRate && mFormatID == o.mFormatID && mFormatFlags == o.mFormatFlags &&
           mBytesPerPacket == o.mBytesPerPacket && mFramesPerPacket == o.mFramesPerPacket &&
           mBytesPerFrame == o.mBytesPerFrame && mChannelsPerFrame == o.mChannelsPerFrame &&
           mBitsPerChannel == o.mBitsPerChannel;
}
