/*
 * Loads the bundle with dlopen on the first Bundle::get() and drives its Audio Unit through the
 * same entry points a host uses. A Unit asks the bundle's factory for an interface, opens it and
 * reaches each call by looking up its selector. Renderer then needs a fixed order on an open Unit:
 * prepare, initialize, render. Failures come back as null pointers, false or a status rather than
 * exceptions from the unit calls, so a test checks pi or openStatus before calling anything else.
 */
#pragma once
// The Audio Unit test bundle as a host loads it (once per process, with its folders redirected to
// the build tree), one instance made through its factory and called through its plug-in
// interface, the stream format a host sets, and a host playing silence through it.
#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AUComponent_COREAUDIO.h"
#include "AudioUnitProperties_COREAUDIO.h"
#include "Components_COREAUDIO.h"
#include "MusicDeviceBase_AUSDK.h"

namespace ZT::MIRELDYNAMICS::TEST {

// The test bundle, loaded once for the process with its folders redirected to the build tree.
struct Bundle {
    // These stay null when the load fails, and Unit checks factory before using it; the test-only
    // pointers below are called without a check.
    void* lib = nullptr;
    AudioComponentFactoryFunction factory = nullptr;
    OSStatus (*entry)(ComponentParameters*, void*) = nullptr;
    void (*state)(int32_t*) = nullptr;
    const void* (*application)() = nullptr;
    void (*postWillTerminate)() = nullptr;

    // A function-local static makes the load happen once even with several threads calling, and
    // fixes the folders at that moment: changing the two strings later has no effect.
    static Bundle& get() {
        static Bundle s_bundle;
        return s_bundle;
    }
    // The system data folder (factory presets) the bundle is loaded with; set before the first get().
    static inline std::string s_sSystemDataDir = ZT_SYSTEM_DATA_DIR_BUILD;
    // The user's home the bundle is loaded with (preferences, user presets); set before the first get().
    static inline std::string s_sHome = (std::filesystem::temp_directory_path() / "mireldynamics_au_test").string();
    // Filled in the order the bundle's probe writes it: live instances, module start-ups,
    // shut-downs, and the count the last shut-down saw.
    std::array<int32_t, 4> startup() const {
        std::array<int32_t, 4> s{};
        state(s.data());
        return s;
    }

private:
    Bundle() {
        const std::filesystem::path home = s_sHome;
        std::filesystem::create_directories(home);
        // The variables are set before dlopen so that even code run while the library loads sees
        // the redirected folders; the final 1 replaces values inherited from the shell.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
        setenv("ZT_SYSTEM_CONFIG_DIR", (home / "etc").c_str(), 1);
        setenv("ZT_SYSTEM_DATA_DIR", s_sSystemDataDir.c_str(), 1);
        const std::string so =
            std::string(ZT_BUNDLE_DIR) + "/MirelDynamicsTest.component/Contents/x86_64-linux/MirelDynamicsTest.so";
        // RTLD_NOW makes an unresolved function fail here instead of in the middle of a test,
        // RTLD_LOCAL keeps the bundle's symbols from serving later loads, and RTLD_NODELETE keeps
        // it mapped.
        lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!lib) return;
        factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(lib, "ZTAudioUnitEffectFactory"));
        entry = reinterpret_cast<decltype(entry)>(dlsym(lib, "ZTAudioUnitEffectEntry"));
        state = reinterpret_cast<decltype(state)>(dlsym(lib, "ZTTestStartupState"));
        application = reinterpret_cast<decltype(application)>(dlsym(lib, "ZTTestApplication"));
        postWillTerminate = reinterpret_cast<decltype(postWillTerminate)>(dlsym(lib, "ZTTestPostWillTerminate"));
    }
};

// One instance through the factory and its plug-in interface.
struct Unit {
    AudioComponentPlugInInterface* pi = nullptr;
    // Stays -1, which is not noErr, when there is no factory or it returns null, so one test of
    // openStatus covers every way of not opening.
    OSStatus openStatus = -1;

    Unit() {
        Bundle& b = Bundle::get();
        if (!b.factory) return;
        const AudioComponentDescription desc{fourCC("aufx"), fourCC("Zt$7"), fourCC("-ZT-"), 0, 0};
        pi = b.factory(&desc);
        if (pi) openStatus = pi->Open(pi, nullptr);
        if (openStatus != noErr) pi = nullptr;  // a failed open frees the block
    }
    ~Unit() { close(); }
    // Clearing pi lets a test close early, for instance to read the start-up counts afterwards,
    // without the destructor closing again.
    void close() {
        if (pi) pi->Close(pi);
        pi = nullptr;
    }
    // Proc must be the function type belonging to the selector, since the cast checks nothing; pi
    // must not be null here or in any call built on this.
    template <class Proc>
    Proc method(SInt16 selector) const {
        return reinterpret_cast<Proc>(pi->Lookup(selector));
    }
    template <class T>
    OSStatus get(AudioUnitPropertyID id, T& data, AudioUnitElement e = 0) const {
        UInt32 size = sizeof data;
        return method<AudioUnitGetPropertyProc>(kAudioUnitGetPropertySelect)(pi, id, kAudioUnitScope_Global, e, &data, &size);
    }
    // The size sent is that of T, so data must have exactly the type the property expects, not one
    // that merely converts to it.
    template <class T>
    OSStatus set(AudioUnitPropertyID id, const T& data) const {
        return method<AudioUnitSetPropertyProc>(kAudioUnitSetPropertySelect)(pi, id, kAudioUnitScope_Global, 0, &data,
                                                                             UInt32(sizeof data));
    }
    OSStatus info(AudioUnitPropertyID id, UInt32& size) const {
        Boolean writable = false;
        return method<AudioUnitGetPropertyInfoProc>(kAudioUnitGetPropertyInfoSelect)(pi, id, kAudioUnitScope_Global, 0,
                                                                                     &size, &writable);
    }
    OSStatus param(AudioUnitParameterID id, float& v) const {
        return method<AudioUnitGetParameterProc>(kAudioUnitGetParameterSelect)(pi, id, kAudioUnitScope_Global, 0, &v);
    }
    // The last argument is the offset in frames into the next block; 0 applies the value from its
    // start.
    OSStatus setParam(AudioUnitParameterID id, float v) const {
        return method<AudioUnitSetParameterProc>(kAudioUnitSetParameterSelect)(pi, id, kAudioUnitScope_Global, 0, v, 0);
    }
};

inline OSStatus setFormat(const Unit& u, AudioUnitScope scope, UInt32 bus, double rate, UInt32 channels = 2) {
    AudioStreamBasicDescription f{};
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
    // Non-interleaved audio describes one channel per buffer, so a frame is 4 bytes (one 32-bit
    // float) whatever the channel count; 2 channels mean two buffers, not 8-byte frames.
    f.mBytesPerPacket = f.mBytesPerFrame = 4;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return u.method<AudioUnitSetPropertyProc>(kAudioUnitSetPropertySelect)(u.pi, kAudioUnitProperty_StreamFormat, scope,
                                                                           bus, &f, UInt32(sizeof f));
}

// A host playing silence: the formats and render callbacks set, the unit initialised, one block
// of 64 frames rendered.
struct Renderer {
    static OSStatus silence(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                            AudioBufferList* abl) {
        // A null list ends the loop at once and a buffer without memory is skipped.
        for (UInt32 c = 0; abl && c < abl->mNumberBuffers; ++c)
            if (abl->mBuffers[c].mData) std::memset(abl->mBuffers[c].mData, 0, frames * sizeof(float));
        return noErr;
    }
    static bool prepare(const Unit& u) {
        auto setProp = u.method<AudioUnitSetPropertyProc>(kAudioUnitSetPropertySelect);
        const AURenderCallbackStruct cb{&silence, nullptr};
        // Bus 0 is the main input pair and bus 1 the sidechain pair; both need a format and a
        // source.
        for (UInt32 bus : {0u, 1u}) {
            if (setFormat(u, kAudioUnitScope_Input, bus, 44100.0) != noErr) return false;
            if (setProp(u.pi, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, &cb, sizeof cb) != noErr)
                return false;
        }
        return setFormat(u, kAudioUnitScope_Output, 0, 44100.0) == noErr;
    }
    static OSStatus initialize(const Unit& u) { return u.method<AudioUnitInitializeProc>(kAudioUnitInitializeSelect)(u.pi); }
    static OSStatus render(const Unit& u) {
        std::vector<float> l(64), r(64);
        // AudioBufferList already contains one AudioBuffer, so adding one more gives room for the
        // two channels.
        std::vector<uint8_t> storage(sizeof(AudioBufferList) + sizeof(AudioBuffer));
        auto* abl = reinterpret_cast<AudioBufferList*>(storage.data());
        abl->mNumberBuffers = 2;
        abl->mBuffers[0] = {1, 64 * sizeof(float), l.data()};
        abl->mBuffers[1] = {1, 64 * sizeof(float), r.data()};
        AudioTimeStamp ts{};
        ts.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        return u.method<AudioUnitRenderProc>(kAudioUnitRenderSelect)(u.pi, &flags, &ts, 0, 64, abl);
    }
};

}  // namespace ZT::MIRELDYNAMICS::TEST
