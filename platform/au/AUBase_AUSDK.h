#pragma once
// The Audio Unit base class: scopes and elements, initialisation, the default answers of the
// common properties, property listeners, render notifications, the render entry and the
// class-information dictionary. Subclasses override the virtual operations.
//
// Threads: DoRender, SetParameter and ScheduleParameter may come on the audio thread; they
// never allocate here. The other entries the dispatch calls may come on any host thread (a host
// saves the state on a worker thread); each runs between EnterHostCall and LeaveHostCall, but
// the listeners' and render notifications' entries and the reads of what the render itself uses
// (ReadsWithoutState), which take no lock.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AUPropertyListeners_AUSDK.h"
#include "AUPublishedShape_AUSDK.h"

#include "AUInputElement_AUSDK.h"
#include "AUOutputElement_AUSDK.h"
#include "AUScope_AUSDK.h"
#include "AudioUnitProperties_COREAUDIO.h"
#include "CFArray_LINUX.h"
#include "CFString_LINUX.h"
#include "CFType_LINUX.h"
#include "ComponentBase_AUSDK.h"

class AUBase : public ComponentBase {
public:
    static constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;
    // Largest slice a host may ask for; larger requests are refused.
    static constexpr UInt32 kMaxFramesPerSliceLimit = 1u << 20;
    static constexpr size_t kMaxRenderNotifications = 16;

    AUBase(AudioComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements,
           UInt32 numGroupElements = 0);
    ~AUBase() override;

    // Creates the elements (once; later calls do nothing).
    void PostConstructor() override { CreateElements(); }
    void PreDestructor() override;
    void CreateElements();

    // ---- entries the dispatch calls ----
    OSStatus DoInitialize();
    // Main thread. Waits for a render running on another thread to finish before the buffers
    // go; refused (kAudioUnitErr_CannotDoInCurrentContext) from inside this unit's own render.
    OSStatus DoCleanup();
    OSStatus DoReset(AudioUnitScope scope, AudioUnitElement element);
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, Boolean& outWritable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    // Any thread but the audio thread; neither takes the unit's lock. A removal returns once no
    // other thread is inside a call of the listeners it removed.
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                    bool matchUserData);
    OSStatus SetRenderNotification(AURenderCallback proc, void* userData);
    OSStatus RemoveRenderNotification(AURenderCallback proc, void* userData);
    // Audio thread. Host buffers (non-null data) are rendered into; null data receives the
    // bus's own buffers. On any error the host's buffers are silent.
    OSStatus DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp, UInt32 inBusNumber,
                      UInt32 inNumberFrames, AudioBufferList& ioData);

    // ---- overridable operations ----
    // Around every entry above but DoRender, the listeners' and the render notifications', and
    // the reads of what the render itself uses (ReadsWithoutState), nested on one thread when a
    // call leads to another: a unit whose state host threads share takes its lock here. mayWait
    // is false inside a render of any unit (a host's render callback calling in), and only there:
    // false then refuses the call (kAudioUnitErr_CannotDoInCurrentContext). Any other thread waits
    // as a host thread does, a thread between its renders and one that bounced offline among them.
    // LeaveHostCall follows only an entry that answered true.
    virtual bool EnterHostCall(bool /*mayWait*/) { return true; }
    virtual void LeaveHostCall() {}
    // How a property get or set lends the main loop its turn, when no host call (of any unit) on
    // this thread encloses it and no render runs around it: this unit holds nothing of this thread
    // then, so work run there that tells another unit's listeners leaves them free to call into
    // this unit from any thread. A call made from inside the work counts as enclosed.
    struct MainLoopTurn {
        // The work's tries of instances' state wait a little for them. False on a thread that
        // renders the unit (the latest render's): the work then takes no turn it would wait for.
        bool patientTries;
        // At most one job runs, after the call's answer was read (a thread that renders the unit:
        // a read costs it one job at most); otherwise all that is ready runs, before the call.
        bool oneJob;
    };
    virtual void LendMainLoop(const MainLoopTurn& /*turn*/) {}
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, Boolean& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 bufferOffset);
    virtual bool CanScheduleParameters() const { return false; }
    virtual OSStatus ScheduleParameter(const AudioUnitParameterEvent* events, UInt32 numEvents);
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                            UInt32 inNumberFrames);
    virtual bool BusCountWritable(AudioUnitScope) { return false; }
    virtual OSStatus SetBusCount(AudioUnitScope scope, UInt32 count);
    virtual OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outNumParameters);
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& outInfo);
    virtual OSStatus SaveState(ZT::MACOS::CFPropertyListRef* outData);
    virtual OSStatus RestoreState(ZT::MACOS::CFPropertyListRef inData);
    // The class information's header (format version, type, subtype, manufacturer) names this
    // unit: whole integers equal to the unit's; changes nothing.
    OSStatus CheckClassInfo(ZT::MACOS::CFPropertyListRef inData) const;
    // Without an out pointer: 0 when the unit has factory presets.
    virtual OSStatus GetPresets(ZT::MACOS::CFArrayRef* outData) const;
    virtual OSStatus NewFactoryPresetSet(const AUPreset&) { return kAudioUnitErr_InvalidProperty; }
    virtual UInt32 GetNumCustomUIComponents() { return 0; }
    virtual void GetUIComponentDescs(AudioComponentDescription*) {}
    virtual Float64 GetLatency() { return 0.0; }
    virtual Float64 GetTailTime() { return 0.0; }
    virtual bool SupportsTail() { return false; }
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element);
    // The channel configurations; 0 when the unit accepts any.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
    virtual OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                       const CAStreamBasicDescription& prevFormat,
                                       const CAStreamBasicDescription& newFormat);
    // 32-bit float, non-interleaved, at least one channel, a positive finite rate.
    virtual bool ValidFormat(AudioUnitScope scope, AudioUnitElement element, const CAStreamBasicDescription& format);
    virtual AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element);
    virtual UInt32 GetChannelLayoutTags(AudioUnitScope scope, AudioUnitElement element, AudioChannelLayoutTag* outTags);
    virtual UInt32 GetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element, AudioChannelLayout* outLayout,
                                         Boolean& outWritable);
    virtual OSStatus SetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element,
                                           const AudioChannelLayout* inLayout);

    // What the render itself uses, read from any thread without EnterHostCall, so that no thread
    // rendering the unit is refused it or made to wait for another thread's hold of the state:
    // here the latency, the tail time, the maximum slice, the stream formats, sample rates and
    // element counts. The property's info and get run unguarded for these ids; StreamFormatWritable
    // and BusCountWritable are then asked unguarded too.
    virtual bool ReadsWithoutState(AudioUnitPropertyID id) const;

    // ---- helpers ----
    bool IsInitialized() const { return mInitialized; }
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
    // The scopes and buses call it after their count or a format changed: the shape read without
    // the lock is published again.
    void ShapeChanged();
    // Main thread, while uninitialised.
    OSStatus SetMaxFramesPerSlice(UInt32 frames);
    AUScope& GetScope(AudioUnitScope scope);  // throws kAudioUnitErr_InvalidScope
    AUScope& Globals() { return mGlobal; }
    AUScope& Inputs() { return mInputs; }
    AUScope& Outputs() { return mOutputs; }
    AUScope& Groups() { return mGroups; }
    // Throw kAudioUnitErr_InvalidElement when absent.
    AUInputElement* GetInput(UInt32 bus);
    AUOutputElement* GetOutput(UInt32 bus);
    AUIOElement* GetIOElement(AudioUnitScope scope, AudioUnitElement element);
    const CAStreamBasicDescription& GetStreamFormat(AudioUnitScope scope, AudioUnitElement element);
    // Zeros of the maximum slice length, prepared at initialisation; null before.
    const float* GetSilenceBuffer() const { return mSilence.get(); }
    const HostCallbackInfo& GetHostCallbackInfo() const { return mHostCallbackInfo; }

    // The present preset: a factory preset number (>= 0) and its name (retained here). Read and
    // changed under the host-call guard.
    OSStatus SetAFactoryPresetAsCurrent(const AUPreset& preset);
    const AUPreset& GetCurrentPreset() const { return mCurrentPreset; }
    // Calls the listeners of the property (any thread, without a lock); while
    // DefersPropertyChanges, keeps the change for SendDeferredPropertyChanges on this thread instead.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

protected:
    // The present preset as it is: a factory preset number, or -1 for a user preset's name.
    void setPresentPreset(SInt32 number, ZT::MACOS::CFStringRef name);
    // True while this thread holds a lock that a listener's own call into the unit, or one it
    // hands to another thread and waits for, would wait for: the listeners hear of changes once
    // it is let go. Never true on the audio thread.
    virtual bool DefersPropertyChanges() const { return false; }
    // The changes this thread kept, in order, to their listeners.
    void SendDeferredPropertyChanges();

    HostCallbackInfo mHostCallbackInfo{};

private:
    // Around a property get or set: the main loop's turn (LendMainLoop) before the call, or
    // after it on a thread that renders the unit (beforePropertyCall then answers true).
    bool beforePropertyCall();
    void afterPropertyCall(bool lendAfter);
    // The latest render of the unit ran on this thread.
    bool rendersOnThisThread() const;
    // The legacy current preset's name: the caller does not own it, and it must outlive any
    // change of the present preset on another thread. One kept string per distinct name handed
    // out, for the unit's life.
    ZT::MACOS::CFStringRef keptName(ZT::MACOS::CFStringRef name);

    class HostCall {
    public:
        explicit HostCall(AUBase& unit);
        ~HostCall();
        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;
        bool refused() const { return !m_bEntered; }

    private:
        AUBase& m_unit;
        bool m_bEntered;
    };
    struct DeferredChange {
        std::thread::id thread;
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
    };
    struct RenderNotification {
        std::atomic<AURenderCallback> proc{nullptr};
        std::atomic<void*> userData{nullptr};
    };

    void notifyRender(AudioUnitRenderActionFlags flags, const AudioTimeStamp& ts, UInt32 bus, UInt32 frames,
                      AudioBufferList& ioData);
    OSStatus setStreamFormat(AudioUnitScope scope, AudioUnitElement element, const CAStreamBasicDescription& format);

    UInt32 mInitialInputs, mInitialOutputs, mInitialGroups;
    bool mElementsCreated = false;
    // Set after the buffers exist, cleared before they go; a render reads it once, counted in
    // mRenders, so that the clean-up can wait for the renders that saw it set.
    std::atomic<bool> mInitialized{false};
    std::atomic<unsigned> mRenders{0};
    // The thread of the latest render: written by the rendering thread, read by property calls so
    // that its main-loop work does not wait.
    std::atomic<std::thread::id> mRenderThread{};
    UInt32 mMaxFramesPerSlice = kDefaultMaxFramesPerSlice;
    // Before the scopes, which publish into it as they are made.
    AUPublishedShape mPublishedShape;
    AUScope mGlobal, mInputs, mOutputs, mGroups;
    std::unique_ptr<float[]> mSilence;
    AUPropertyListeners mPropertyListeners;
    std::array<RenderNotification, kMaxRenderNotifications> mRenderNotifications;
    AUPreset mCurrentPreset{-1, nullptr};
    std::mutex mKeptNamesLock;
    std::map<std::u16string, ZT::MACOS::CFStringRef> mKeptNames;  // retained
    std::mutex mDeferredLock;
    std::vector<DeferredChange> mDeferred;
};
