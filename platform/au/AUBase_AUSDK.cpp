/*
 * Answers a host's calls on an Audio Unit instance and runs its renders. Calls that change the
 * life cycle go through a HostCall, which may be refused, while DoRender takes no such entry: it
 * counts itself in mRenders and tests mInitialized, and DoCleanup clears that flag and waits for
 * the count to reach zero. Frame limit, element counts and bus formats are also published as one
 * shape by ShapeChanged. Base versions of the parameter, preset and render methods do nothing or
 * report an error, leaving the real work to a subclass. Property changes go to listeners at once,
 * or wait in a queue until the thread that made them sends them.
 */
#include "AUBase_AUSDK.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "CFData_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFNumber_LINUX.h"

using namespace ZT::MACOS;

namespace {

// The caller owns the returned string and must release it, as SaveState does once the dictionary
// has it.
CFStringRef makeString(const char* utf8) { return CFStringObject::createWithBytes(utf8, std::strlen(utf8), eCFEncodingUTF8); }

// Drops its own reference once the number is stored, so the entry lives on with the dictionary and
// nothing is left for the caller to release.
void setNumber(CFDictionaryObject& d, const char* key, int64_t v) {
    CFNumberRef n = CFNumberObject::createInteger(v);
    d.setValue(key, n);
    n->release();
}

// A whole number only: a real number with a fraction is no value of an integer field.
bool getNumber(CFDictionaryObject& d, const char* key, int64_t& v) {
    // A missing or wrongly typed entry fails here. For a stored 1.5, an integer reading of 1
    // compares unequal to 1.5 and is turned down as well.
    CFNumberRef n = cfCast<CFNumberObject>(d.getValue(key));
    return n && n->getInteger(v) && double(v) == n->getFloat();
}

// A four-character code as the class information stores it (signed 32-bit), compared whole: a
// value off by a multiple of 2^32 names another component.
bool sameCode(int64_t stored, UInt32 code) { return stored == int64_t(SInt32(code)); }

// The renders running on this thread, innermost first (a render may pull another unit's).
struct RenderingUnit {
    // Each link sits on the stack of the DoRender call that made it, so the list needs no
    // allocation and ends with the outermost render.
    const AUBase* unit;
    const RenderingUnit* outer;
};
// Null means that this thread is inside no render; DoRender puts the outer link back when it
// returns.
thread_local const RenderingUnit* t_pRendering = nullptr;

// Walks outwards through the whole chain: if unit A's render pulls unit B, both A and B are found,
// although B is the innermost.
bool renderingOnThisThread(const AUBase* unit) {
    for (const RenderingUnit* r = t_pRendering; r; r = r->outer)
        if (r->unit == unit) return true;
    return false;
}

// Zeroes the non-null buffers of a host list, within their byte sizes.
void silenceHostList(AudioBufferList& abl, UInt32 frames) {
    // The smaller size wins: 512 frames ask for 2048 bytes, but a buffer of 1024 bytes has just
    // those 1024 cleared. Widening to size_t before the multiplication keeps a huge frame count
    // from wrapping to a small one.
    for (UInt32 i = 0; i < abl.mNumberBuffers; ++i)
        if (abl.mBuffers[i].mData)
            std::memset(abl.mBuffers[i].mData, 0, std::min<size_t>(abl.mBuffers[i].mDataByteSize, size_t(frames) * 4));
}

}  // namespace

namespace {
thread_local unsigned t_iHostCalls = 0;  // host calls this thread is inside, of any unit
}  // namespace

// Compares with the thread that last entered DoRender, so it stays true between renders on that
// thread. Relaxed order is enough because no other data is handed over through the id.
bool AUBase::rendersOnThisThread() const { return mRenderThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

// Only a call made inside a render must not wait; between renders a thread waits as any host
// thread, and what the render itself uses is read without the lock (ReadsWithoutState).
AUBase::HostCall::HostCall(AUBase& unit) : m_unit(unit), m_bEntered(unit.EnterHostCall(t_pRendering == nullptr)) {
    // Counted even when entry was refused, because the destructor takes one off in either case.
    ++t_iHostCalls;
}

// The count drops after the unit let go, so listeners told then still see a nested call.
AUBase::HostCall::~HostCall() {
    // A refused call holds nothing, so it must not leave the unit either.
    if (m_bEntered) m_unit.LeaveHostCall();
    --t_iHostCalls;
}

namespace {
// Counted as a host call, so that a listener the loop's work tells, calling in, lends it no turn.
struct LoopTurnCounted {
    LoopTurnCounted() { ++t_iHostCalls; }
    ~LoopTurnCounted() { --t_iHostCalls; }
};
}  // namespace

// Main-loop work never runs inside a render: it may take instances' state. On a thread that
// renders the unit too (a host rendering on its main thread) it runs after the call, one job,
// without waiting, so that a read there costs at most one job's time.
bool AUBase::beforePropertyCall() {
    // A nested call, or one made inside any unit's render, gets false and so lends no turn before
    // or after itself.
    if (t_iHostCalls != 0 || t_pRendering != nullptr) return false;
    // True tells the caller to pass it on to afterPropertyCall once the property call is done,
    // which moves the loop's turn behind the answer.
    if (rendersOnThisThread()) return true;
    const LoopTurnCounted counted;
    LendMainLoop({/*patientTries=*/true, /*oneJob=*/false});
    return false;
}

// Takes the result of beforePropertyCall, so a property call lends its turn on one side at most.
void AUBase::afterPropertyCall(bool lendAfter) {
    if (!lendAfter) return;
    const LoopTurnCounted counted;
    LendMainLoop({/*patientTries=*/false, /*oneJob=*/true});
}

// Builds a complete local copy first and publishes it in one step, so a reader is not given a
// shape that is half filled in. Whatever changes the frame limit, element counts or formats has to
// be followed by a call to this.
void AUBase::ShapeChanged() {
    AUPublishedShape::Shape shape;
    shape.maxFramesPerSlice = mMaxFramesPerSlice;
    shape.globalElements = mGlobal.GetNumberOfElements();
    shape.groupElements = mGroups.GetNumberOfElements();
    for (UInt32 i = 0; i < mInputs.GetNumberOfElements(); ++i) {
        // An element that is absent or no I/O element still gets a zeroed entry, which keeps the
        // list index equal to the bus number.
        const AUIOElement* io = mInputs.GetElement(i) ? mInputs.GetElement(i)->AsIOElement() : nullptr;
        shape.inputs.push_back(io ? AudioStreamBasicDescription(io->GetStreamFormat()) : AudioStreamBasicDescription{});
    }
    for (UInt32 i = 0; i < mOutputs.GetNumberOfElements(); ++i) {
        const AUIOElement* io = mOutputs.GetElement(i) ? mOutputs.GetElement(i)->AsIOElement() : nullptr;
        shape.outputs.push_back(io ? AudioStreamBasicDescription(io->GetStreamFormat()) : AudioStreamBasicDescription{});
    }
    mPublishedShape.publish(shape);
}

AUBase::AUBase(AudioComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements,
               UInt32 numGroupElements)
    : ComponentBase(instance),
      mInitialInputs(numInputElements),
      mInitialOutputs(numOutputElements),
      mInitialGroups(numGroupElements) {
    // Gives readers a shape to find from the start; the scopes are set up later, by
    // CreateElements.
    ShapeChanged();
}

AUBase::~AUBase() {
    // These references were taken by setPresentPreset and keptName; names handed out by keptName
    // stop being valid here.
    if (mCurrentPreset.presetName) mCurrentPreset.presetName->release();
    for (const auto& kept : mKeptNames) kept.second->release();
}

// Cleans up ahead of destruction, because a virtual call made from the base destructor would no
// longer reach a subclass.
void AUBase::PreDestructor() { DoCleanup(); }

void AUBase::CreateElements() {
    // Makes a repeated call harmless: the scopes are set up once, with the counts given to the
    // constructor.
    if (mElementsCreated) return;
    mGlobal.Initialize(this, kAudioUnitScope_Global, 1);
    mInputs.Initialize(this, kAudioUnitScope_Input, mInitialInputs);
    mOutputs.Initialize(this, kAudioUnitScope_Output, mInitialOutputs);
    mGroups.Initialize(this, kAudioUnitScope_Group, mInitialGroups);
    mElementsCreated = true;
}

// Ownership of the new element passes to the caller. An override must keep to these types for
// input and output, since GetInput and GetOutput cast without checking.
AUElement* AUBase::CreateElement(AudioUnitScope scope, AudioUnitElement) {
    switch (scope) {
        case kAudioUnitScope_Input: return new AUInputElement(this);
        case kAudioUnitScope_Output: return new AUOutputElement(this);
        default: return new AUElement(this);
    }
}

// An unknown scope throws instead of returning a status, so callers must be ready for an
// exception.
AUScope& AUBase::GetScope(AudioUnitScope scope) {
    switch (scope) {
        case kAudioUnitScope_Global: return mGlobal;
        case kAudioUnitScope_Input: return mInputs;
        case kAudioUnitScope_Output: return mOutputs;
        case kAudioUnitScope_Group: return mGroups;
        default: throw CAXException("scope", kAudioUnitErr_InvalidScope);
    }
}

AUInputElement* AUBase::GetInput(UInt32 bus) { return static_cast<AUInputElement*>(mInputs.GetIOElement(bus)); }
AUOutputElement* AUBase::GetOutput(UInt32 bus) { return static_cast<AUOutputElement*>(mOutputs.GetIOElement(bus)); }

AUIOElement* AUBase::GetIOElement(AudioUnitScope scope, AudioUnitElement element) {
    // Global and group elements are made as plain AUElement objects, which have no I/O side to
    // return.
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
        throw CAXException("scope", kAudioUnitErr_InvalidScope);
    return GetScope(scope).GetIOElement(element);
}

const CAStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope scope, AudioUnitElement element) {
    return GetIOElement(scope, element)->GetStreamFormat();
}

// ---- life cycle ----

OSStatus AUBase::DoInitialize() {
    const HostCall call(*this);
    if (call.refused()) return kAudioUnitErr_CannotDoInCurrentContext;
    // Initialising twice is a success that leaves buffers and state as they are.
    if (mInitialized) return noErr;
    // Runs before any buffer is allocated, so a failure leaves the unit uninitialised with nothing
    // to undo here.
    const OSStatus status = Initialize();
    if (status != noErr) return status;
    for (AUScope* s : {&mInputs, &mOutputs})
        for (UInt32 i = 0; i < s->GetNumberOfElements(); ++i) s->GetIOElement(i)->AllocateBuffer(mMaxFramesPerSlice);
    mSilence = std::make_unique<float[]>(mMaxFramesPerSlice);  // zeros
    // Set last: DoRender goes by this flag without a HostCall, so the buffers must be in place
    // before it turns true.
    mInitialized = true;
    return noErr;
}

OSStatus AUBase::DoCleanup() {
    const HostCall call(*this);
    if (call.refused()) return kAudioUnitErr_CannotDoInCurrentContext;
    if (!mInitialized) return noErr;
    // This thread's own render is part of mRenders, so waiting for zero below would never end.
    if (renderingOnThisThread(this)) return kAudioUnitErr_CannotDoInCurrentContext;
    // Cleared before the wait. DoRender counts itself before it tests the flag, so a render either
    // finds the unit uninitialised or is waited for below.
    mInitialized = false;
    // A render that saw the unit initialised still uses its buffers: it ends without waiting
    // for anything, so this wait is short.
    while (mRenders.load() != 0) std::this_thread::yield();
    // By now no render is using the buffers, and they are still allocated while the unit's own
    // clean-up runs.
    Cleanup();
    for (AUScope* s : {&mInputs, &mOutputs})
        for (UInt32 i = 0; i < s->GetNumberOfElements(); ++i) s->GetIOElement(i)->DeallocateBuffer();
    mSilence.reset();
    return noErr;
}

OSStatus AUBase::DoReset(AudioUnitScope scope, AudioUnitElement element) {
    const HostCall call(*this);
    if (call.refused()) return kAudioUnitErr_CannotDoInCurrentContext;
    return Reset(scope, element);
}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

OSStatus AUBase::SetMaxFramesPerSlice(UInt32 frames) {
    // Zero and values above the limit are refused before the state is looked at, so they give a
    // parameter error even on an initialised unit.
    if (frames == 0 || frames > kMaxFramesPerSliceLimit) return kAudio_ParamError;
    // The bus buffers and mSilence are sized from this value in DoInitialize, so it must stay
    // fixed until DoCleanup.
    if (mInitialized) return kAudioUnitErr_Initialized;
    mMaxFramesPerSlice = frames;
    ShapeChanged();
    return noErr;
}

OSStatus AUBase::SetBusCount(AudioUnitScope scope, UInt32 count) {
    if (mInitialized) return kAudioUnitErr_Initialized;
    // The global scope is left out: it keeps the single element that CreateElements gives it.
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output && scope != kAudioUnitScope_Group)
        return kAudioUnitErr_InvalidScope;
    GetScope(scope).SetNumberOfElements(count);
    return noErr;
}

// ---- formats ----

bool AUBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return !mInitialized; }

// No entries and a null pointer: the base class lists no channel combinations of its own.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo) *outInfo = nullptr;
    return 0;
}

bool AUBase::ValidFormat(AudioUnitScope, AudioUnitElement, const CAStreamBasicDescription& format) {
    // The finite test is needed beside the comparison, because an infinite rate is greater than
    // zero too.
    return format.IsCanonicalFloat32NonInterleaved() && format.mChannelsPerFrame >= 1 &&
           std::isfinite(format.mSampleRate) && format.mSampleRate > 0.0;
}

// The base version just stores the format; the old one is passed for overrides that need to
// compare.
OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element, const CAStreamBasicDescription&,
                                    const CAStreamBasicDescription& newFormat) {
    return GetIOElement(scope, element)->SetStreamFormat(newFormat);
}

// The order of the checks decides the answer. On an initialised unit at 44100 Hz, a malformed
// format is unsupported, the same format again succeeds, and a valid one at 48000 Hz is not
// writable.
OSStatus AUBase::setStreamFormat(AudioUnitScope scope, AudioUnitElement element, const CAStreamBasicDescription& format) {
    AUIOElement* io = GetIOElement(scope, element);
    if (!ValidFormat(scope, element, format)) return kAudioUnitErr_FormatNotSupported;
    // A copy, not a reference, since the change below overwrites the bus format and the old rate
    // is compared afterwards.
    const CAStreamBasicDescription prev = io->GetStreamFormat();
    // Hosts re-send the format a bus already has, initialised or not: that changes nothing.
    if (prev == format) return noErr;
    if (!StreamFormatWritable(scope, element)) return kAudioUnitErr_PropertyNotWritable;
    const OSStatus status = ChangeStreamFormat(scope, element, prev, format);
    if (status == noErr) {
        // Listeners are told after the new format is in place, so one that reads it back gets the
        // new value. The sample rate is reported separately when it differs.
        PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
        if (prev.mSampleRate != format.mSampleRate) PropertyChanged(kAudioUnitProperty_SampleRate, scope, element);
    }
    return status;
}

UInt32 AUBase::GetChannelLayoutTags(AudioUnitScope scope, AudioUnitElement element, AudioChannelLayoutTag* outTags) {
    return GetIOElement(scope, element)->GetChannelLayoutTags(outTags);
}

UInt32 AUBase::GetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element, AudioChannelLayout* outLayout,
                                     Boolean& outWritable) {
    return GetIOElement(scope, element)->GetAudioChannelLayout(outLayout, outWritable);
}

OSStatus AUBase::SetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element, const AudioChannelLayout* inLayout) {
    if (!inLayout) return kAudio_ParamError;
    return GetIOElement(scope, element)->SetAudioChannelLayout(*inLayout);
}

// ---- parameters ----

OSStatus AUBase::GetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement, AudioUnitParameterValue&) {
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::SetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement, AudioUnitParameterValue, UInt32) {
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::ScheduleParameter(const AudioUnitParameterEvent* events, UInt32 numEvents) {
    // A null list is accepted when it holds no events; the loop then does nothing.
    if (!events && numEvents) return kAudio_ParamError;
    for (UInt32 i = 0; i < numEvents; ++i) {
        const AudioUnitParameterEvent& e = events[i];
        // Other event types are passed over without an error, so the caller still gets noErr for
        // them.
        if (e.eventType != kParameterEvent_Immediate) continue;
        const OSStatus s = SetParameter(e.parameter, e.scope, e.element, e.eventValues.immediate.value,
                                        e.eventValues.immediate.bufferOffset);
        // Stops at the first failure without undoing anything: if the second of three events
        // fails, the first stays set and the third is not tried.
        if (s != noErr) return s;
    }
    return noErr;
}

OSStatus AUBase::GetParameterList(AudioUnitScope, AudioUnitParameterID*, UInt32& outNumParameters) {
    // Having no parameters is a success with a count of zero, unlike asking for a particular one,
    // which is an error.
    outNumParameters = 0;
    return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return kAudioUnitErr_InvalidParameter;
}

// ---- presets and state ----

OSStatus AUBase::GetPresets(CFArrayRef*) const { return kAudioUnitErr_InvalidProperty; }

// Returns the first string kept with the same characters, so a pointer handed out stays valid
// until the unit is destroyed. Equal names share one entry and one reference, so asking repeatedly
// does not make the map grow.
CFStringRef AUBase::keptName(CFStringRef name) {
    if (!name) return nullptr;
    const std::lock_guard<std::mutex> guard(mKeptNamesLock);
    const auto [it, added] = mKeptNames.try_emplace(name->characters(), name);
    if (added) name->retain();
    return it->second;
}

void AUBase::setPresentPreset(SInt32 number, CFStringRef name) {
    // Retained before the old name is released: when both are the same object, releasing first
    // could destroy it.
    if (name) name->retain();
    if (mCurrentPreset.presetName) mCurrentPreset.presetName->release();
    mCurrentPreset.presetNumber = number;
    mCurrentPreset.presetName = name;
}

OSStatus AUBase::SetAFactoryPresetAsCurrent(const AUPreset& preset) {
    // Negative numbers are no factory presets; RestoreState uses -1 for a state that came from
    // saved class information.
    if (preset.presetNumber < 0) return kAudio_ParamError;
    setPresentPreset(preset.presetNumber, preset.presetName);
    return noErr;
}

// On success the caller receives the new dictionary together with its creation reference and has
// to release it.
OSStatus AUBase::SaveState(CFPropertyListRef* outData) {
    if (!outData) return kAudio_ParamError;
    const AudioComponentDescription& desc = GetComponentDescription();
    CFDictionaryObject* d = CFDictionaryObject::create();
    setNumber(*d, "version", 0);
    // Stored through SInt32 so that sameCode gets the same sign back: a code of 0x80000000 is
    // written as -2147483648, not 2147483648.
    setNumber(*d, "type", int64_t(SInt32(desc.componentType)));
    setNumber(*d, "subtype", int64_t(SInt32(desc.componentSubType)));
    setNumber(*d, "manufacturer", int64_t(SInt32(desc.componentManufacturer)));
    // The unit keeps no parameter values in its elements: the data record is empty.
    CFDataRef data = CFDataObject::create(nullptr, 0);
    d->setValue("data", data);
    data->release();
    CFStringRef name = mCurrentPreset.presetName;
    // The name entry is written even without a present preset, so a saved state has one in either
    // case.
    if (name) {
        d->setValue("name", name);
    } else {
        CFStringRef untitled = makeString("Untitled");
        d->setValue("name", untitled);
        untitled->release();
    }
    *outData = d;
    return noErr;
}

// Changes nothing in the unit, so a state can be tested before it is applied. Version and the
// three component codes must be there and match; name and data are not looked at.
OSStatus AUBase::CheckClassInfo(CFPropertyListRef inData) const {
    CFDictionaryObject* d = cfCast<CFDictionaryObject>(inData);
    if (!d) return kAudioUnitErr_InvalidPropertyValue;
    int64_t version = -1, type = 0, subtype = 0, manufacturer = 0;
    if (!getNumber(*d, "version", version) || version != 0) return kAudioUnitErr_InvalidPropertyValue;
    const AudioComponentDescription& desc = GetComponentDescription();
    if (!getNumber(*d, "type", type) || !getNumber(*d, "subtype", subtype) ||
        !getNumber(*d, "manufacturer", manufacturer) || !sameCode(type, desc.componentType) ||
        !sameCode(subtype, desc.componentSubType) || !sameCode(manufacturer, desc.componentManufacturer))
        return kAudioUnitErr_InvalidPropertyValue;
    return noErr;
}

OSStatus AUBase::RestoreState(CFPropertyListRef inData) {
    // Checked before anything is touched, so a refused state leaves the present preset alone.
    const OSStatus status = CheckClassInfo(inData);
    if (status != noErr) return status;
    CFDictionaryObject* d = cfCast<CFDictionaryObject>(inData);
    // A missing name, or one that is not a string, is no error: the present preset then stays as
    // it was.
    if (CFStringRef name = cfCast<CFStringObject>(d->getValue("name"))) setPresentPreset(-1, name);
    return noErr;
}

// ---- listeners and notifications ----

// Without the unit's lock: a removal may wait for a listener's call on another thread, and that
// call may be waiting for the lock.
OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData) {
    if (!proc) return kAudio_ParamError;
    mPropertyListeners.add(id, proc, userData);
    return noErr;
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                        bool matchUserData) {
    mPropertyListeners.remove(id, proc, userData, matchUserData);
    return noErr;
}

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    // While changes are deferred they are queued under the calling thread's id, and that same
    // thread must call SendDeferredPropertyChanges to get them out.
    if (DefersPropertyChanges()) {
        const std::lock_guard<std::mutex> guard(mDeferredLock);
        mDeferred.push_back({std::this_thread::get_id(), id, scope, element});
        return;
    }
    mPropertyListeners.notify(GetComponentInstance(), id, scope, element);
}

// Takes this thread's changes in the order they were made and leaves the rest. With A1, B1, A2
// queued, thread A sends A1 and A2, and B1 stays for thread B.
void AUBase::SendDeferredPropertyChanges() {
    std::vector<DeferredChange> mine;
    {
        const std::lock_guard<std::mutex> guard(mDeferredLock);
        const auto own = std::stable_partition(mDeferred.begin(), mDeferred.end(), [](const DeferredChange& c) {
            return c.thread == std::this_thread::get_id();
        });
        mine.assign(mDeferred.begin(), own);
        mDeferred.erase(mDeferred.begin(), own);
    }
    // Sent after the lock is let go: PropertyChanged may take mDeferredLock itself, and a listener
    // may cause further changes.
    for (const DeferredChange& c : mine) PropertyChanged(c.id, c.scope, c.element);
}

OSStatus AUBase::SetRenderNotification(AURenderCallback proc, void* userData) {
    if (!proc) return kAudio_ParamError;
    // Adding a pair that is already present succeeds without a second entry, so it is not called
    // twice per render.
    for (RenderNotification& n : mRenderNotifications)
        if (n.proc.load() == proc && n.userData.load() == userData) return noErr;
    for (RenderNotification& n : mRenderNotifications) {
        if (n.proc.load() == nullptr) {
            // The user data goes in before the callback. notifyRender loads the callback first, so
            // one that finds it there also finds the data stored ahead of it.
            n.userData.store(userData);
            n.proc.store(proc);
            return noErr;
        }
    }
    // The number of slots is fixed; a callback that finds none free is turned away.
    return kAudio_MemFullError;
}

OSStatus AUBase::RemoveRenderNotification(AURenderCallback proc, void* userData) {
    // A null callback is what marks a slot as free; the user data can stay behind, as it is not
    // read while the callback is null.
    for (RenderNotification& n : mRenderNotifications)
        if (n.proc.load() == proc && n.userData.load() == userData) n.proc.store(nullptr);
    return noErr;
}

void AUBase::notifyRender(AudioUnitRenderActionFlags flags, const AudioTimeStamp& ts, UInt32 bus, UInt32 frames,
                          AudioBufferList& ioData) {
    for (RenderNotification& n : mRenderNotifications) {
        const AURenderCallback proc = n.proc.load(std::memory_order_acquire);
        if (!proc) continue;
        // A fresh copy for each callback, so what one writes to its flags reaches neither the next
        // callback nor the render.
        AudioUnitRenderActionFlags f = flags;
        proc(n.userData.load(std::memory_order_acquire), &f, &ts, bus, frames, &ioData);
    }
}

// ---- render ----

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) { return noErr; }

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                          UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList& ioData) {
    // Ties the render count and this thread's chain to the scope, so every return below undoes
    // both.
    struct Counted {
        AUBase& unit;
        RenderingUnit rendering;
        explicit Counted(AUBase& u) : unit(u), rendering{&u, t_pRendering} {
            // Must come before the mInitialized test, or DoCleanup could see a count of zero while
            // this render goes on to use the buffers.
            ++unit.mRenders;
            t_pRendering = &rendering;
            unit.mRenderThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        }
        ~Counted() {
            t_pRendering = rendering.outer;
            --unit.mRenders;
        }
    } const counted(*this);
    // Returns from here down to the list check come before notifyRender, so render notifications
    // hear nothing of a call refused this early.
    if (!mInitialized) {
        silenceHostList(ioData, inNumberFrames);
        return kAudioUnitErr_Uninitialized;
    }
    // The buffers hold mMaxFramesPerSlice frames: with a limit of 512, a request for 1024 is
    // refused and not shortened.
    if (inNumberFrames > mMaxFramesPerSlice) {
        silenceHostList(ioData, inNumberFrames);
        ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
        return kAudioUnitErr_TooManyFramesToProcess;
    }
    // Looked up through the scope with a null test, not through GetOutput, so a bad bus number
    // becomes a status here.
    AUOutputElement* output = static_cast<AUOutputElement*>(mOutputs.GetElement(inBusNumber));
    if (!output) {
        silenceHostList(ioData, inNumberFrames);
        return kAudioUnitErr_InvalidElement;
    }
    // The host's list must match the bus: one buffer per channel, each long enough when given.
    const CAStreamBasicDescription& format = output->GetStreamFormat();
    // The first buffer decides for the whole list: if it has memory, the others must have it too;
    // if it is null, the bus supplies its own.
    const bool hostBuffers = ioData.mNumberBuffers > 0 && ioData.mBuffers[0].mData != nullptr;
    bool listOk = ioData.mNumberBuffers == format.NumberChannelStreams();
    // For a stereo bus of 32-bit floats in separate buffers, 512 frames need two buffers of at
    // least 512 * 4 = 2048 bytes. Longer ones are accepted.
    for (UInt32 i = 0; listOk && hostBuffers && i < ioData.mNumberBuffers; ++i)
        listOk = ioData.mBuffers[i].mData && ioData.mBuffers[i].mDataByteSize >= inNumberFrames * format.mBytesPerFrame;
    if (!listOk) {
        silenceHostList(ioData, inNumberFrames);
        return kAudio_ParamError;
    }

    notifyRender(ioActionFlags | kAudioUnitRenderAction_PreRender, inTimeStamp, inBusNumber, inNumberFrames, ioData);
    OSStatus status = CallGuarded([&] {
        // With host memory the output bus is pointed at it before Render, so the result needs no
        // copy afterwards.
        if (hostBuffers) output->SetBufferList(ioData);
        return Render(ioActionFlags, inTimeStamp, inNumberFrames);
    });
    // The host gave no memory, so its list is filled in from the bus's own buffers, after Render
    // has succeeded.
    if (status == noErr && !hostBuffers) {
        status = CallGuarded([&] {
            output->PrepareBuffer(inNumberFrames);  // keeps the data, sets the sizes for this call
            output->CopyBufferListTo(ioData);
            return noErr;
        });
    }
    // Done after failures too, since the host's memory is lent for this call and the bus must not
    // keep hold of it.
    output->ReleaseHostBuffers();
    if (status != noErr) {
        // A failed render may have written part of its output, so the host gets silence in place
        // of it.
        silenceHostList(ioData, inNumberFrames);
        ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
    }
    // Built after the silence flag is settled, so the callbacks see the flags and the buffers as
    // the host will get them.
    AudioUnitRenderActionFlags post = ioActionFlags | kAudioUnitRenderAction_PostRender;
    if (status != noErr) post |= kAudioUnitRenderAction_PostRenderError;
    notifyRender(post, inTimeStamp, inBusNumber, inNumberFrames, ioData);
    return status;
}
