/*
 * Answers a music device's instrument-count property and turns legacy call records into method
 * calls on the unit. ComponentEntryDispatch takes the selector from the record, checks that enough
 * arguments came with it, unpacks them with arg and calls the matching method, whose status goes
 * back to the caller. Property calls go through the unit's Dispatch methods with the id, scope and
 * element from the record. Other properties fall through to AUBase, and the two note calls are
 * placeholders for a derived instrument to override. Closing ends the instance's life, so it must
 * be the last call made on it.
 */
#include "MusicDeviceBase_AUSDK.h"

#include <cstring>

OSStatus MusicDeviceBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                          UInt32& outDataSize, Boolean& outWritable) {
    if (id == kMusicDeviceProperty_InstrumentCount) {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        // This size must match what GetProperty copies for the same id, because callers size their
        // buffer from it: 4 bytes here, 4 bytes written there. The element is not examined.
        outDataSize = sizeof(UInt32);
        outWritable = false;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus MusicDeviceBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      void* outData) {
    if (id == kMusicDeviceProperty_InstrumentCount) {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        // The count is a constant zero, so a host finds no instruments to enumerate. The copy goes
        // through memcpy because outData is untyped and need not be aligned for a UInt32.
        const UInt32 n = 0;
        std::memcpy(outData, &n, sizeof n);
        return noErr;
    }
    return AUBase::GetProperty(id, scope, element, outData);
}

OSStatus MusicDeviceBase::StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID*, UInt32,
                                    const MusicDeviceNoteParams&) {
    // A device that does not override this refuses every note and leaves the caller's note id
    // unwritten, since the parameters are not even named.
    return kAudio_UnimplementedError;
}

OSStatus MusicDeviceBase::StopNote(MusicDeviceGroupID, NoteInstanceID, UInt32) { return kAudio_UnimplementedError; }

namespace {
// Argument i (0-based) of a call with n arguments.
template <class T>
T arg(const ComponentParameters* p, int n, int i) {
    const long* params = p->params;  // the record continues past its declared end
    long v = params[n - 1 - i];
    T out;
    // A wider type would make the memcpy read past the single slot held in v.
    static_assert(sizeof(T) <= sizeof(long));
    // Copies bytes instead of converting the number, which is what a Float32 needs: a slot holding
    // 0x3F800000 gives 1.0, where a cast from long would give 1065353216.0. Narrow types take the
    // slot's first bytes, which are the low ones on a little-endian machine.
    std::memcpy(&out, &v, sizeof out);
    return out;
}
}  // namespace

OSStatus MusicDeviceBase::ComponentEntryDispatch(ComponentParameters* p, MusicDeviceBase* This) {
    if (!p) return kAudio_ParamError;
    // Without an instance no selector can be served, not even version or can-do, because every
    // case below sits behind this check.
    if (!This) return badComponentSelector;
    // paramSize counts bytes and each argument fills one long, so with 8-byte longs a paramSize of
    // 40 gives n = 5.
    const int n = p->paramSize / int(sizeof(long));
    // Every selector reads at most this many arguments; a shorter record is refused.
    auto needs = [&](int count) { return n >= count; };
    // Every call into the unit happens inside this lambda, so that CallGuarded surrounds it; a
    // case moved outside would lose the no-throw promise made in the header.
    return CallGuarded([&]() -> OSStatus {
        switch (p->what) {
            case kComponentCloseSelect:
                // Runs while the object is still complete, so virtual calls reach the derived
                // class; inside the base destructor they no longer would. After the delete nothing
                // may touch This.
                This->PreDestructor();
                delete This;
                return noErr;
            case kComponentVersionSelect: return This->Version();
            case kComponentCanDoSelect: {
                if (!needs(1)) return kAudio_ParamError;
                const SInt16 s = arg<SInt16>(p, 1, 0);
                // This test has to agree with the cases of the switch, so a selector added there
                // must be added here too. Selector 17 answers 1; 8, 12, 13 and 18 answer 0, and so
                // does open (-1), which has no case.
                const bool known = (s >= kAudioUnitInitializeSelect && s <= kAudioUnitScheduleParametersSelect && s != 8 &&
                                    s != 12 && s != 13) ||
                                   (s >= kMusicDeviceMIDIEventSelect && s <= kMusicDeviceStopNoteSelect) ||
                                   (s >= kComponentVersionSelect && s <= kComponentCloseSelect);
                return known ? 1 : 0;
            }
            case kAudioUnitInitializeSelect: return This->DoInitialize();
            case kAudioUnitUninitializeSelect: return This->DoCleanup();
            case kAudioUnitGetPropertyInfoSelect: {
                if (!needs(5)) return kAudio_ParamError;
                // Both locals start at zero so that the writes below have defined values even if
                // the lookup fails without setting them. Either output pointer may be null.
                UInt32 size = 0;
                Boolean writable = false;
                const OSStatus s = This->DispatchGetPropertyInfo(arg<UInt32>(p, 5, 0), arg<UInt32>(p, 5, 1),
                                                                 arg<UInt32>(p, 5, 2), size, writable);
                if (auto* out = arg<UInt32*>(p, 5, 3)) *out = size;
                if (auto* out = arg<Boolean*>(p, 5, 4)) *out = writable;
                return s;
            }
            case kAudioUnitGetPropertySelect: {
                if (!needs(5)) return kAudio_ParamError;
                void* data = arg<void*>(p, 5, 3);
                auto* ioSize = arg<UInt32*>(p, 5, 4);
                UInt32 size = 0;
                Boolean writable = false;
                // The size is asked for first, so an unknown property reports its own error before
                // the caller's pointers are judged.
                OSStatus s = This->DispatchGetPropertyInfo(arg<UInt32>(p, 5, 0), arg<UInt32>(p, 5, 1),
                                                           arg<UInt32>(p, 5, 2), size, writable);
                if (s != noErr || !ioSize) return s != noErr ? s : kAudio_ParamError;
                // A null buffer is a size query and succeeds; a short one fails but still learns
                // the size needed. For a 4-byte property and *ioSize = 2, the caller gets *ioSize
                // = 4 and kAudio_ParamError, with no data written.
                if (!data || *ioSize < size) {
                    *ioSize = size;
                    return data ? kAudio_ParamError : noErr;
                }
                s = This->DispatchGetProperty(arg<UInt32>(p, 5, 0), arg<UInt32>(p, 5, 1), arg<UInt32>(p, 5, 2), data);
                // A larger buffer is accepted and its size is cut down to the bytes the property
                // really has; on failure the caller's value stays as it was.
                if (s == noErr) *ioSize = size;
                return s;
            }
            case kAudioUnitSetPropertySelect:
                if (!needs(5)) return kAudio_ParamError;
                return This->DispatchSetProperty(arg<UInt32>(p, 5, 0), arg<UInt32>(p, 5, 1), arg<UInt32>(p, 5, 2),
                                                 arg<const void*>(p, 5, 3), arg<UInt32>(p, 5, 4));
            case kAudioUnitGetParameterSelect: {
                if (!needs(4)) return kAudio_ParamError;
                auto* out = arg<AudioUnitParameterValue*>(p, 4, 3);
                if (!out) return kAudio_ParamError;
                return This->GetParameter(arg<UInt32>(p, 4, 0), arg<UInt32>(p, 4, 1), arg<UInt32>(p, 4, 2), *out);
            }
            case kAudioUnitSetParameterSelect:
                if (!needs(5)) return kAudio_ParamError;
                return This->SetParameter(arg<UInt32>(p, 5, 0), arg<UInt32>(p, 5, 1), arg<UInt32>(p, 5, 2),
                                          arg<Float32>(p, 5, 3), arg<UInt32>(p, 5, 4));
            case kAudioUnitResetSelect:
                if (!needs(2)) return kAudio_ParamError;
                return This->DoReset(arg<UInt32>(p, 2, 0), arg<UInt32>(p, 2, 1));
            case kAudioUnitAddPropertyListenerSelect:
                if (!needs(3)) return kAudio_ParamError;
                return This->AddPropertyListener(arg<UInt32>(p, 3, 0), arg<AudioUnitPropertyListenerProc>(p, 3, 1),
                                                 arg<void*>(p, 3, 2));
            case kAudioUnitRemovePropertyListenerSelect:
                if (!needs(2)) return kAudio_ParamError;
                // This selector carries no user data, so null and false fill the last two
                // parameters. The variant with user data, selector 18, has no case and ends in the
                // default.
                return This->RemovePropertyListener(arg<UInt32>(p, 2, 0), arg<AudioUnitPropertyListenerProc>(p, 2, 1),
                                                    nullptr, false);
            case kAudioUnitRenderSelect: {
                if (!needs(5)) return kAudio_ParamError;
                auto* flags = arg<AudioUnitRenderActionFlags*>(p, 5, 0);
                auto* ts = arg<const AudioTimeStamp*>(p, 5, 1);
                auto* abl = arg<AudioBufferList*>(p, 5, 4);
                if (!ts || !abl) return kAudio_ParamError;
                AudioUnitRenderActionFlags local = 0;
                // Both arms are lvalues of one type, so the conditional names the caller's own
                // flag word and not a copy. With null flags, the zeroed local stands in.
                return This->DoRender(flags ? *flags : local, *ts, arg<UInt32>(p, 5, 2), arg<UInt32>(p, 5, 3), *abl);
            }
            case kAudioUnitAddRenderNotifySelect:
                if (!needs(2)) return kAudio_ParamError;
                return This->SetRenderNotification(arg<AURenderCallback>(p, 2, 0), arg<void*>(p, 2, 1));
            case kAudioUnitRemoveRenderNotifySelect:
                if (!needs(2)) return kAudio_ParamError;
                return This->RemoveRenderNotification(arg<AURenderCallback>(p, 2, 0), arg<void*>(p, 2, 1));
            case kAudioUnitScheduleParametersSelect:
                if (!needs(2)) return kAudio_ParamError;
                return This->ScheduleParameter(arg<const AudioUnitParameterEvent*>(p, 2, 0), arg<UInt32>(p, 2, 1));
            case kMusicDeviceMIDIEventSelect:
                if (!needs(4)) return kAudio_ParamError;
                return This->MIDIEvent(arg<UInt32>(p, 4, 0), arg<UInt32>(p, 4, 1), arg<UInt32>(p, 4, 2),
                                       arg<UInt32>(p, 4, 3));
            case kMusicDeviceSysExSelect:
                if (!needs(2)) return kAudio_ParamError;
                return This->SysEx(arg<const UInt8*>(p, 2, 0), arg<UInt32>(p, 2, 1));
            case kMusicDevicePrepareInstrumentSelect:
                if (!needs(1)) return kAudio_ParamError;
                return This->PrepareInstrument(arg<UInt32>(p, 1, 0));
            case kMusicDeviceReleaseInstrumentSelect:
                if (!needs(1)) return kAudio_ParamError;
                return This->ReleaseInstrument(arg<UInt32>(p, 1, 0));
            case kMusicDeviceStartNoteSelect: {
                if (!needs(5)) return kAudio_ParamError;
                auto* params = arg<const MusicDeviceNoteParams*>(p, 5, 4);
                // StartNote takes the parameters by reference, so null has to be refused before
                // the dereference.
                if (!params) return kAudio_ParamError;
                return This->StartNote(arg<UInt32>(p, 5, 0), arg<UInt32>(p, 5, 1), arg<NoteInstanceID*>(p, 5, 2),
                                       arg<UInt32>(p, 5, 3), *params);
            }
            case kMusicDeviceStopNoteSelect:
                if (!needs(3)) return kAudio_ParamError;
                return This->StopNote(arg<UInt32>(p, 3, 0), arg<UInt32>(p, 3, 1), arg<UInt32>(p, 3, 2));
            default: return badComponentSelector;
        }
    });
}
