/*
 * Calls one plug-in instance through its raw interface as a host does, and prints and counts the
 * results of the checks. The wrappers look each function up by its selector and pass its OSStatus
 * on untouched, so the caller decides whether a failure matters. The counts are inline variables,
 * one pair for the whole program, raised by check().
 */
#pragma once
// What the validation host's parts share: the check lines and their counts, one instance called
// through its plug-in interface, and the stream format a host sets.
#include <cstdio>
#include <string>

#include "AUComponent_COREAUDIO.h"
#include "AudioUnitProperties_COREAUDIO.h"

namespace ZT::TOOLS {

// One line per check ("ok ..." or "FAIL ...").
inline int s_iPassed = 0;
inline int s_iFailed = 0;

// Returns ok so that a caller can stop on it or chain checks with &&. Each line is flushed at
// once, so it is already out if a later call into the plug-in crashes. The counts are plain ints:
// call this from one thread at a time.
inline bool check(bool ok, const std::string& what, const std::string& why = {}) {
    if (ok) {
        std::printf("ok %s\n", what.c_str());
        ++s_iPassed;
    } else {
        std::printf("FAIL %s%s%s\n", what.c_str(), why.empty() ? "" : ": ", why.c_str());
        ++s_iFailed;
    }
    std::fflush(stdout);
    return ok;
}

// ---- one instance, called through its plug-in interface ----

struct Unit {
    AudioComponentPlugInInterface* pi = nullptr;
    bool open = false;

    // The cast checks nothing, so Proc has to be the function type that belongs to the selector,
    // and pi has to be set.
    template <class Proc>
    Proc method(SInt16 selector) const {
        return reinterpret_cast<Proc>(pi->Lookup(selector));
    }
    OSStatus initialize() const { return method<AudioUnitInitializeProc>(kAudioUnitInitializeSelect)(pi); }
    OSStatus uninitialize() const { return method<AudioUnitUninitializeProc>(kAudioUnitUninitializeSelect)(pi); }
    OSStatus info(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e, UInt32& size, Boolean& writable) const {
        return method<AudioUnitGetPropertyInfoProc>(kAudioUnitGetPropertyInfoSelect)(pi, id, scope, e, &size, &writable);
    }
    // size goes in as the room at data and may come back changed, so set it before each call.
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e, void* data, UInt32& size) const {
        return method<AudioUnitGetPropertyProc>(kAudioUnitGetPropertySelect)(pi, id, scope, e, data, &size);
    }
    // Sends the address and size of value itself: for a CFPropertyListRef that is the pointer, not
    // the object behind it.
    template <class T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e, const T& value) const {
        return method<AudioUnitSetPropertyProc>(kAudioUnitSetPropertySelect)(pi, id, scope, e, &value, UInt32(sizeof value));
    }
    OSStatus render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& ts, UInt32 frames, AudioBufferList& abl) const {
        return method<AudioUnitRenderProc>(kAudioUnitRenderSelect)(pi, &flags, &ts, 0, frames, &abl);
    }
    OSStatus reset() const { return method<AudioUnitResetProc>(kAudioUnitResetSelect)(pi, kAudioUnitScope_Global, 0); }
    OSStatus param(AudioUnitParameterID id, AudioUnitParameterValue& v) const {
        return method<AudioUnitGetParameterProc>(kAudioUnitGetParameterSelect)(pi, id, kAudioUnitScope_Global, 0, &v);
    }
    OSStatus setParam(AudioUnitParameterID id, AudioUnitParameterValue v) const {
        return method<AudioUnitSetParameterProc>(kAudioUnitSetParameterSelect)(pi, id, kAudioUnitScope_Global, 0, v, 0);
    }
    UInt32 busCount(AudioUnitScope scope) const {
        UInt32 n = 0, size = sizeof n;
        return get(kAudioUnitProperty_ElementCount, scope, 0, &n, size) == noErr ? n : 0;
    }
};

// Non-interleaved, so the byte counts describe one channel: 4 bytes a frame for mono and stereo
// alike, while mChannelsPerFrame carries the channel count.
inline OSStatus setFormat(const Unit& unit, AudioUnitScope scope, UInt32 bus, double rate, UInt32 channels) {
    AudioStreamBasicDescription f{};
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
    f.mBytesPerPacket = f.mBytesPerFrame = 4;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return unit.set(kAudioUnitProperty_StreamFormat, scope, bus, f);
}

}  // namespace ZT::TOOLS
