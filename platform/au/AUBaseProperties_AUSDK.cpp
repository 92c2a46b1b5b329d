// AUBase: the default answers of the common properties, and the dispatch that lets a subclass
// answer first.
#include <cstring>

#include "AUBase_AUSDK.h"

using namespace ZT::MACOS;

namespace {
// Global, group and the other scopes give false. The callers turn that into
// kAudioUnitErr_InvalidScope before looking at an element.
bool isIOScope(AudioUnitScope scope) { return scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output; }
}  // namespace

// Picks the properties that the get dispatches answer without taking a HostCall, and so without
// the chance of being refused. In the base class the format, rate, bus count and slice size come
// from mPublishedShape rather than the live members. An id added here must have both its info and
// its value readable without that guard.
bool AUBase::ReadsWithoutState(AudioUnitPropertyID id) const {
    switch (id) {
        case kAudioUnitProperty_Latency:
        case kAudioUnitProperty_TailTime:
        case kAudioUnitProperty_MaximumFramesPerSlice:
        case kAudioUnitProperty_StreamFormat:
        case kAudioUnitProperty_SampleRate:
        case kAudioUnitProperty_ElementCount: return true;
        default: return false;
    }
}

// Calls GetPropertyInfo unqualified, so an override in a subclass answers before the defaults
// below.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32& outDataSize, Boolean& outWritable) {
    // Cleared before anything can fail, so a refusal or an exception leaves size 0 and not
    // writable instead of stale values.
    outDataSize = 0;
    outWritable = false;
    if (ReadsWithoutState(id))
        return CallGuarded([&] { return GetPropertyInfo(id, scope, element, outDataSize, outWritable); });
    // The guard lives until the function returns and so spans the whole query. When it refuses,
    // GetPropertyInfo is not run at all.
    const HostCall call(*this);
    if (call.refused()) return kAudioUnitErr_CannotDoInCurrentContext;
    return CallGuarded([&] { return GetPropertyInfo(id, scope, element, outDataSize, outWritable); });
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* outData) {
    // Tested ahead of beforePropertyCall, so this early return cannot leave the before and after
    // pair half done.
    if (!outData) return kAudio_ParamError;
    // The result must reach afterPropertyCall on every path. CallGuarded makes that hold by
    // turning exceptions into a status, and a refusal is also stored as a status instead of
    // returned early.
    const bool lendAfter = beforePropertyCall();
    OSStatus status;
    if (ReadsWithoutState(id)) {
        status = CallGuarded([&] { return GetProperty(id, scope, element, outData); });
    } else {
        // Scoped to this branch, so the HostCall has ended by the time afterPropertyCall runs.
        const HostCall call(*this);
        status = call.refused() ? OSStatus(kAudioUnitErr_CannotDoInCurrentContext)
                                : CallGuarded([&] { return GetProperty(id, scope, element, outData); });
    }
    afterPropertyCall(lendAfter);
    return status;
}

// Unlike the gets, a set takes the HostCall for every id, including those in ReadsWithoutState,
// because it changes the state that the guard covers.
OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* inData, UInt32 inDataSize) {
    const bool lendAfter = beforePropertyCall();
    OSStatus status;
    {
        // The extra braces end the HostCall before afterPropertyCall, the same order as in
        // DispatchGetProperty.
        const HostCall call(*this);
        status = call.refused() ? OSStatus(kAudioUnitErr_CannotDoInCurrentContext)
                                : CallGuarded([&] { return SetProperty(id, scope, element, inData, inDataSize); });
    }
    afterPropertyCall(lendAfter);
    return status;
}

// Works in two passes: the first switch rejects a wrong scope for properties that exist only
// globally, the second gives size and writability. GetProperty runs this same function as its
// check, so a condition tightened here also applies to reading the value.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 UInt32& outDataSize, Boolean& outWritable) {
    outWritable = false;
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
        case kAudioUnitProperty_Latency:
        case kAudioUnitProperty_HostCallbacks:
        case kAudioUnitProperty_CurrentPreset:
        case kAudioUnitProperty_PresentPreset:
        case kAudioUnitProperty_MaximumFramesPerSlice:
        case kAudioUnitProperty_SupportedNumChannels:
        case kAudioUnitProperty_TailTime:
        case kAudioUnitProperty_FactoryPresets:
            // For example, Latency asked on the input scope stops here with InvalidScope, so the
            // cases below need no scope test for these ids.
            if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
            break;
        default: break;
    }
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
            outDataSize = sizeof(CFPropertyListRef);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_SampleRate:
        case kAudioUnitProperty_StreamFormat: {
            AudioStreamBasicDescription f;
            // Fetched mainly for its status: a scope or element without a format fails here, and
            // the format itself is not needed for the size.
            const OSStatus s = mPublishedShape.streamFormat(scope, element, f);
            if (s != noErr) return s;
            outDataSize = id == kAudioUnitProperty_SampleRate ? sizeof(Float64) : sizeof(AudioStreamBasicDescription);
            outWritable = StreamFormatWritable(scope, element);
            return noErr;
        }
        case kAudioUnitProperty_ParameterList: {
            UInt32 n = 0;
            // A null list asks only for the count. Twelve parameters give 12 * 4 = 48 bytes; a
            // scope with none gives size 0 and still succeeds.
            const OSStatus s = GetParameterList(scope, nullptr, n);
            if (s != noErr) return s;
            outDataSize = n * sizeof(AudioUnitParameterID);
            return noErr;
        }
        case kAudioUnitProperty_ParameterInfo:
            // The size is fixed, so the parameter is not looked up here. For this property the
            // element argument carries the parameter ID, and GetParameterInfo judges it when the
            // value is read.
            outDataSize = sizeof(AudioUnitParameterInfo);
            return noErr;
        case kAudioUnitProperty_ElementCount: {
            UInt32 n = 0;
            if (!mPublishedShape.elementCount(scope, n)) return kAudioUnitErr_InvalidScope;
            outDataSize = sizeof(UInt32);
            outWritable = BusCountWritable(scope);
            return noErr;
        }
        case kAudioUnitProperty_Latency: outDataSize = sizeof(Float64); return noErr;
        case kAudioUnitProperty_SupportedNumChannels: {
            // Null asks for the count alone. Zero means the unit does not offer the property,
            // which differs from an empty list; three entries give 3 * 4 = 12 bytes.
            const UInt32 n = SupportedNumChannels(nullptr);
            if (n == 0) return kAudioUnitErr_InvalidProperty;
            outDataSize = n * sizeof(AUChannelInfo);
            return noErr;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice:
            outDataSize = sizeof(UInt32);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_AudioChannelLayout: {
            if (!isIOScope(scope)) return kAudioUnitErr_InvalidScope;
            // Without a destination the call returns just the size, which varies with the layout,
            // and fills in outWritable. Size 0 means this element has no layout.
            const UInt32 size = GetAudioChannelLayout(scope, element, nullptr, outWritable);
            if (size == 0) return kAudioUnitErr_InvalidProperty;
            outDataSize = size;
            return noErr;
        }
        case kAudioUnitProperty_TailTime:
            // A unit without a tail reports the property as missing instead of a tail of zero
            // seconds.
            if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
            outDataSize = sizeof(Float64);
            return noErr;
        case kAudioUnitProperty_SetRenderCallback:
            if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
            // The returned input is not used. The call matters for a failure it raises on this
            // element, which CallGuarded in the dispatch turns into a status.
            GetInput(element);
            outDataSize = sizeof(AURenderCallbackStruct);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_FactoryPresets:
            // With null this is only a test for whether factory presets are supported; GetProperty
            // passes the real destination.
            if (GetPresets(nullptr) != noErr) return kAudioUnitErr_InvalidProperty;
            outDataSize = sizeof(CFArrayRef);
            return noErr;
        case kAudioUnitProperty_HostCallbacks:
            outDataSize = sizeof(HostCallbackInfo);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_CurrentPreset:
        case kAudioUnitProperty_PresentPreset:
            outDataSize = sizeof(AUPreset);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_SupportedChannelLayoutTags: {
            if (!isIOScope(scope)) return kAudioUnitErr_InvalidScope;
            // Counts first, as with the channel list: two tags give 2 * 4 = 8 bytes, none means
            // the property is not offered.
            const UInt32 n = GetChannelLayoutTags(scope, element, nullptr);
            if (n == 0) return kAudioUnitErr_InvalidProperty;
            outDataSize = n * sizeof(AudioChannelLayoutTag);
            return noErr;
        }
        default: return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData) {
    UInt32 size = 0;
    Boolean writable = false;
    // The same checks as the info, so every get answers exactly what the info announced.
    const OSStatus info = AUBase::GetPropertyInfo(id, scope, element, size, writable);
    // The qualified call above runs the base checks even when a subclass overrides the info. The
    // cases below lean on it: TailTime, for instance, does not ask SupportsTail again.
    if (info != noErr) return info;
    switch (id) {
        case kAudioUnitProperty_ClassInfo: return SaveState(static_cast<CFPropertyListRef*>(outData));
        // The shape as last published: one publication, read whole, so a format and its rate agree.
        case kAudioUnitProperty_SampleRate:
        case kAudioUnitProperty_StreamFormat: {
            AudioStreamBasicDescription f;
            // This is a second read of the shape, separate from the one in the check above, so its
            // status is tested again before f is used.
            const OSStatus s = mPublishedShape.streamFormat(scope, element, f);
            if (s != noErr) return s;
            // Copied bytewise, so the caller's buffer need not be aligned for the type.
            if (id == kAudioUnitProperty_SampleRate) std::memcpy(outData, &f.mSampleRate, sizeof f.mSampleRate);
            else std::memcpy(outData, &f, sizeof f);
            return noErr;
        }
        case kAudioUnitProperty_ParameterList: {
            UInt32 n = 0;
            return GetParameterList(scope, static_cast<AudioUnitParameterID*>(outData), n);
        }
        case kAudioUnitProperty_ParameterInfo:
            return GetParameterInfo(scope, element, *static_cast<AudioUnitParameterInfo*>(outData));
        case kAudioUnitProperty_ElementCount: {
            UInt32 n = 0;
            // The result can be ignored: the info check has already refused scopes without a
            // count, and n starts at 0.
            mPublishedShape.elementCount(scope, n);
            std::memcpy(outData, &n, sizeof n);
            return noErr;
        }
        case kAudioUnitProperty_Latency: {
            const Float64 v = GetLatency();
            std::memcpy(outData, &v, sizeof v);
            return noErr;
        }
        case kAudioUnitProperty_SupportedNumChannels: {
            const AUChannelInfo* infos = nullptr;
            // This time the unit points infos at its table, which is copied out. The table must be
            // as long as the count given to GetPropertyInfo, since the caller sized the buffer
            // from that.
            const UInt32 n = SupportedNumChannels(&infos);
            if (infos) std::memcpy(outData, infos, n * sizeof(AUChannelInfo));
            return noErr;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice: {
            const UInt32 n = mPublishedShape.maxFramesPerSlice();
            std::memcpy(outData, &n, sizeof n);
            return noErr;
        }
        case kAudioUnitProperty_AudioChannelLayout:
            GetAudioChannelLayout(scope, element, static_cast<AudioChannelLayout*>(outData), writable);
            return noErr;
        case kAudioUnitProperty_TailTime: {
            const Float64 v = GetTailTime();
            std::memcpy(outData, &v, sizeof v);
            return noErr;
        }
        case kAudioUnitProperty_SetRenderCallback: return kAudioUnitErr_InvalidProperty;  // write-only
        case kAudioUnitProperty_FactoryPresets: return GetPresets(static_cast<CFArrayRef*>(outData));
        case kAudioUnitProperty_HostCallbacks:
            std::memcpy(outData, &mHostCallbackInfo, sizeof mHostCallbackInfo);
            return noErr;
        case kAudioUnitProperty_CurrentPreset:
        case kAudioUnitProperty_PresentPreset: {
            // A copy of the struct, so swapping the name pointer below leaves mCurrentPreset as it
            // is.
            AUPreset p = mCurrentPreset;
            // The present preset's name belongs to the caller; the legacy current preset's does
            // not, and stays valid for the unit's life.
            if (id == kAudioUnitProperty_PresentPreset && p.presetName) p.presetName->retain();
            else p.presetName = keptName(p.presetName);
            std::memcpy(outData, &p, sizeof p);
            return noErr;
        }
        case kAudioUnitProperty_SupportedChannelLayoutTags:
            GetChannelLayoutTags(scope, element, static_cast<AudioChannelLayoutTag*>(outData));
            return noErr;
        default: return kAudioUnitErr_InvalidProperty;
    }
}

// Values are copied out of inData before use and sent to the unit's setters. Listeners are told
// from here only after success, so a refused value triggers no notification from this function.
OSStatus AUBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             const void* inData, UInt32 inDataSize) {
    if (!inData) return kAudio_ParamError;
    // A minimum, not an exact match: a 4-byte buffer for a Float64 rate is refused, a 16-byte one
    // is accepted and its extra bytes are ignored.
    auto need = [&](size_t n) { return inDataSize >= n; };
    switch (id) {
        case kAudioUnitProperty_ClassInfo: {
            if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
            if (!need(sizeof(CFPropertyListRef))) return kAudio_ParamError;
            CFPropertyListRef plist;
            std::memcpy(&plist, inData, sizeof plist);
            const OSStatus s = RestoreState(plist);
            // Restoring a state can also change which preset is present, so listeners to that
            // property are told, though the host set ClassInfo.
            if (s == noErr) PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
            return s;
        }
        case kAudioUnitProperty_SampleRate: {
            if (!isIOScope(scope)) return kAudioUnitErr_InvalidScope;
            if (!need(sizeof(Float64))) return kAudio_ParamError;
            // Starts from the current format and replaces the rate alone, so going from 44100 to
            // 48000 keeps the channel count and sample layout. The result takes the same path as a
            // full format change.
            CAStreamBasicDescription f = GetStreamFormat(scope, element);
            std::memcpy(&f.mSampleRate, inData, sizeof(Float64));
            return setStreamFormat(scope, element, f);
        }
        case kAudioUnitProperty_StreamFormat: {
            if (!isIOScope(scope)) return kAudioUnitErr_InvalidScope;
            if (!need(sizeof(AudioStreamBasicDescription))) return kAudio_ParamError;
            AudioStreamBasicDescription f;
            std::memcpy(&f, inData, sizeof f);
            return setStreamFormat(scope, element, CAStreamBasicDescription(f));
        }
        case kAudioUnitProperty_ElementCount: {
            if (!need(sizeof(UInt32))) return kAudio_ParamError;
            // The returned scope is unused; a failure raised for an unknown scope surfaces here,
            // ahead of the writability answer.
            GetScope(scope);
            if (!BusCountWritable(scope)) return kAudioUnitErr_PropertyNotWritable;
            UInt32 n;
            std::memcpy(&n, inData, sizeof n);
            const OSStatus s = SetBusCount(scope, n);
            if (s == noErr) PropertyChanged(kAudioUnitProperty_ElementCount, scope, 0);
            return s;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice: {
            if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
            if (!need(sizeof(UInt32))) return kAudio_ParamError;
            UInt32 n;
            std::memcpy(&n, inData, sizeof n);
            // Setting the present value again succeeds at once, without SetMaxFramesPerSlice and
            // without a notification, so a host may repeat it freely.
            if (n == mMaxFramesPerSlice) return noErr;
            const OSStatus s = SetMaxFramesPerSlice(n);
            if (s == noErr) PropertyChanged(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
            return s;
        }
        case kAudioUnitProperty_AudioChannelLayout: {
            if (!isIOScope(scope)) return kAudioUnitErr_InvalidScope;
            // Checked in two steps: the fixed part must be there before mNumberChannelDescriptions
            // can be read, and then the buffer must hold as many descriptions as that field
            // claims. A layout claiming 6 needs audioChannelLayoutSize(6) bytes.
            if (!need(audioChannelLayoutSize(0))) return kAudio_ParamError;
            const auto* layout = static_cast<const AudioChannelLayout*>(inData);
            if (!need(audioChannelLayoutSize(layout->mNumberChannelDescriptions))) return kAudio_ParamError;
            return SetAudioChannelLayout(scope, element, layout);
        }
        case kAudioUnitProperty_SetRenderCallback: {
            if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
            if (!need(sizeof(AURenderCallbackStruct))) return kAudio_ParamError;
            AURenderCallbackStruct cb;
            std::memcpy(&cb, inData, sizeof cb);
            // Callback and context are set together from one struct, so the input does not pair a
            // new callback with an old context.
            GetInput(element)->SetInputCallback(cb.inputProc, cb.inputProcRefCon);
            PropertyChanged(kAudioUnitProperty_SetRenderCallback, scope, element);
            return noErr;
        }
        case kAudioUnitProperty_HostCallbacks: {
            if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
            // Older hosts pass a shorter record: the rest stays empty.
            HostCallbackInfo info{};
            // Copies the smaller of the two sizes, so a longer record is cut to the known fields.
            // A size of 0 with a non-null pointer clears all the callbacks.
            std::memcpy(&info, inData, inDataSize < sizeof info ? inDataSize : sizeof info);
            mHostCallbackInfo = info;
            PropertyChanged(kAudioUnitProperty_HostCallbacks, scope, 0);
            return noErr;
        }
        case kAudioUnitProperty_CurrentPreset:
        case kAudioUnitProperty_PresentPreset: {
            if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
            if (!need(sizeof(AUPreset))) return kAudio_ParamError;
            AUPreset p;
            std::memcpy(&p, inData, sizeof p);
            OSStatus s = noErr;
            // Numbers from 0 up name factory presets, which NewFactoryPresetSet may refuse. Every
            // negative number is a user preset and is stored as -1, so setting -5 reads back as -1
            // with the given name.
            if (p.presetNumber >= 0) s = NewFactoryPresetSet(p);
            else setPresentPreset(-1, p.presetName);  // a user preset: only the name
            if (s == noErr) PropertyChanged(id, scope, 0);
            return s;
        }
        // These are known but read-only, and answering NotWritable lets a host tell them apart
        // from ids that the unit does not have.
        case kAudioUnitProperty_ParameterList:
        case kAudioUnitProperty_ParameterInfo:
        case kAudioUnitProperty_Latency:
        case kAudioUnitProperty_SupportedNumChannels:
        case kAudioUnitProperty_TailTime:
        case kAudioUnitProperty_FactoryPresets:
        case kAudioUnitProperty_SupportedChannelLayoutTags: return kAudioUnitErr_PropertyNotWritable;
        default: return kAudioUnitErr_InvalidProperty;
    }
}
