/*
 * Gives stream formats, buffer lists, time stamps and channel layouts a fixed memory layout, with
 * the flags and codes that fill them. Nothing here holds state. The static assertions pin sizes
 * and offsets, so a changed field stops the build instead of shifting what the other side reads.
 * Two records end in a one-element array standing for a variable count; the size helpers tell how
 * many bytes such a record takes.
 */
#pragma once
// Core Audio's basic types, written from the public documentation: stream formats, buffer
// lists, time stamps and channel layouts. Layouts and numbers are the public ones, so that a
// host written from the same documentation exchanges these records with our units unchanged.
#include <cstddef>
#include <cstdint>

using OSStatus = int32_t;
using OSType = uint32_t;
using Boolean = unsigned char;
using Float32 = float;
using Float64 = double;
using UInt8 = uint8_t;
using SInt16 = int16_t;
using UInt16 = uint16_t;
using SInt32 = int32_t;
using UInt32 = uint32_t;
using SInt64 = int64_t;
using UInt64 = uint64_t;

// A four-character code as a 32-bit number, first character in the high byte.
constexpr OSType fourCC(const char (&s)[5]) {
    // Each character passes through uint8_t first, so that one above 0x7F is not sign-extended
    // over the higher bytes. "lpcm" is 0x6C, 0x70, 0x63, 0x6D and gives 0x6C70636D.
    return OSType(uint8_t(s[0])) << 24 | OSType(uint8_t(s[1])) << 16 | OSType(uint8_t(s[2])) << 8 | OSType(uint8_t(s[3]));
}

enum : OSStatus {
    noErr = 0,
    kAudio_UnimplementedError = -4,
    kAudio_FileNotFoundError = -43,
    kAudio_ParamError = -50,
    kAudio_MemFullError = -108,
};

// ---- stream formats ----

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    UInt32 mFormatID;
    UInt32 mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    // With kAudioFormatFlagIsNonInterleaved set this counts one channel only: stereo 32-bit float
    // has 4 bytes per frame, against 8 when interleaved.
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};
// 8 bytes of rate and eight 4-byte fields leave no padding: 8 + 8 * 4 = 40.
static_assert(sizeof(AudioStreamBasicDescription) == 40);
static_assert(offsetof(AudioStreamBasicDescription, mChannelsPerFrame) == 28);

constexpr UInt32 kAudioFormatLinearPCM = fourCC("lpcm");
static_assert(kAudioFormatLinearPCM == 0x6C70636D);

enum : UInt32 {
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsAlignedHigh = 1u << 4,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    kAudioFormatFlagIsNonMixable = 1u << 6,
    // The big-endian bit stays clear, which makes this the native order on little-endian machines
    // only.
    kAudioFormatFlagsNativeFloatPacked = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
};

// ---- buffers ----

struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};
// 4 + 4 + 8 holds only with 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(AudioBuffer) == 16);

// Variable length: mNumberBuffers entries follow from mBuffers.
struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};
static_assert(sizeof(AudioBufferList) == 24);
// The pointer in AudioBuffer needs 8-byte alignment, so 4 bytes of padding follow the count.
static_assert(offsetof(AudioBufferList, mBuffers) == 8);

constexpr size_t audioBufferListSize(UInt32 buffers) {
    // Starting from the offset keeps that padding in the sum. Zero buffers are sized as one, so
    // the result is never below sizeof(AudioBufferList): 0 and 1 give 24, 2 gives 8 + 2 * 16 = 40.
    return offsetof(AudioBufferList, mBuffers) + size_t(buffers ? buffers : 1) * sizeof(AudioBuffer);
}

// ---- time stamps ----

struct SMPTETime {
    SInt16 mSubframes;
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    UInt32 mType;
    UInt32 mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
};
static_assert(sizeof(SMPTETime) == 24);

struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    // Tells which of the fields above hold a value; a reader must test the bit before using the
    // field.
    UInt32 mFlags;
    UInt32 mReserved;
};
static_assert(sizeof(AudioTimeStamp) == 64);
static_assert(offsetof(AudioTimeStamp, mFlags) == 56);

enum : UInt32 {
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
    kAudioTimeStampRateScalarValid = 1u << 2,
    kAudioTimeStampWordClockTimeValid = 1u << 3,
    kAudioTimeStampSMPTETimeValid = 1u << 4,
};

// ---- channel layouts ----

using AudioChannelLabel = UInt32;
using AudioChannelLayoutTag = UInt32;
using AudioChannelBitmap = UInt32;
using AudioChannelFlags = UInt32;

struct AudioChannelDescription {
    AudioChannelLabel mChannelLabel;
    AudioChannelFlags mChannelFlags;
    Float32 mCoordinates[3];
};
static_assert(sizeof(AudioChannelDescription) == 20);

// Variable length: mNumberChannelDescriptions entries follow from mChannelDescriptions.
struct AudioChannelLayout {
    AudioChannelLayoutTag mChannelLayoutTag;
    AudioChannelBitmap mChannelBitmap;
    UInt32 mNumberChannelDescriptions;
    AudioChannelDescription mChannelDescriptions[1];
};
static_assert(sizeof(AudioChannelLayout) == 32);
static_assert(offsetof(AudioChannelLayout, mChannelDescriptions) == 12);

constexpr size_t audioChannelLayoutSize(UInt32 descriptions) {
    // Zero descriptions are sized as one here too: 0 and 1 give 12 + 20 = 32, 6 give 132.
    return offsetof(AudioChannelLayout, mChannelDescriptions) +
           size_t(descriptions ? descriptions : 1) * sizeof(AudioChannelDescription);
}

// A tag is (layout number << 16) | channel count.
enum : AudioChannelLayoutTag {
    // The low half is zero in this tag and the next, because the channel count then comes from the
    // descriptions or from the bits set in the bitmap.
    kAudioChannelLayoutTag_UseChannelDescriptions = (0u << 16) | 0,
    kAudioChannelLayoutTag_UseChannelBitmap = (1u << 16) | 0,
    kAudioChannelLayoutTag_Mono = (100u << 16) | 1,
    kAudioChannelLayoutTag_Stereo = (101u << 16) | 2,
    kAudioChannelLayoutTag_Quadraphonic = (108u << 16) | 4,
    kAudioChannelLayoutTag_MPEG_3_0_A = (113u << 16) | 3,
    kAudioChannelLayoutTag_MPEG_5_0_A = (117u << 16) | 5,
    kAudioChannelLayoutTag_MPEG_5_1_A = (121u << 16) | 6,
    kAudioChannelLayoutTag_MPEG_6_1_A = (125u << 16) | 7,
    kAudioChannelLayoutTag_MPEG_7_1_A = (126u << 16) | 8,
    kAudioChannelLayoutTag_Unknown = 0xFFFF0000u,
};
static_assert(kAudioChannelLayoutTag_Mono == 0x00640001);
static_assert(kAudioChannelLayoutTag_Stereo == 0x00650002);
static_assert(kAudioChannelLayoutTag_MPEG_7_1_A == 0x007E0008);

// Stereo, 0x00650002, gives 2. The descriptions, bitmap and unknown tags give 0, which means that
// the tag does not tell the count, not that there are no channels.
constexpr UInt32 channelCountOfLayoutTag(AudioChannelLayoutTag tag) { return tag & 0xFFFF; }
