/*
 * Turns a legacy component call into one line of text and writes it to standard error.
 * traceEntryCall lends a stack buffer to formatEntryTrace, which chooses the form by selector:
 * property calls get the property's name added by traceDispatcherProperty, the open call lists its
 * arguments, and other known calls print their name alone. A length of 0 means there is no line,
 * and nothing is written. Lengths pass through fitted, so the count given to write stays inside
 * the buffer.
 */
#include "EntryTrace_EFK.h"

#include <unistd.h>

#include <cstdio>

namespace ZT::AU {

namespace {

// Lines made of names alone are far shorter than this; only an open call with many arguments can
// fill it, and its line is then cut at 511 characters plus the terminator.
constexpr size_t kLineSize = 512;

// Null for an id not listed, such as 7 or 19, which leaves the whole call without a line. The
// results are string literals, so nothing is allocated or freed.
const char* propertyName(AudioUnitPropertyID id) {
    switch (id) {
        case 0: return "kAudioUnitProperty_ClassInfo";
        case 1: return "kAudioUnitProperty_MakeConnection";
        case 2: return "kAudioUnitProperty_SampleRate";
        case 3: return "kAudioUnitProperty_ParameterList";
        case 4: return "kAudioUnitProperty_ParameterInfo";
        case 5: return "kAudioUnitProperty_FastDispatch";
        case 6: return "kAudioUnitProperty_CPULoad";
        case 8: return "kAudioUnitProperty_StreamFormat";
        case 9: return "kAudioUnitProperty_SRCAlgorithm";
        case 10: return "kAudioUnitProperty_ReverbRoomType";
        case 11: return "kAudioUnitProperty_BusCount";
        case 12: return "kAudioUnitProperty_Latency";
        case 13: return "kAudioUnitProperty_SupportedNumChannels";
        case 14: return "kAudioUnitProperty_MaximumFramesPerSlice";
        case 15: return "kAudioUnitProperty_SetExternalBuffer";
        case 16: return "kAudioUnitProperty_ParameterValueStrings";
        case 17: return "kAudioUnitProperty_MIDIControlMapping";
        case 18: return "kAudioUnitProperty_GetUIComponentList";
        case 20: return "kAudioUnitProperty_TailTime";
        case 21: return "kAudioUnitProperty_BypassEffect";
        case 22: return "kAudioUnitProperty_LastRenderError";
        case 23: return "kAudioUnitProperty_SetRenderCallback";
        case 24: return "kAudioUnitProperty_FactoryPresets";
        case 25: return "kAudioUnitProperty_ContextName";
        case 26: return "kAudioUnitProperty_RenderQuality";
        case 27: return "kAudioUnitProperty_HostCallbacks";
        case 28: return "kAudioUnitProperty_CurrentPreset";
        case 1000: return "kMusicDeviceProperty_InstrumentCount";
        case 1001: return "kMusicDeviceProperty_InstrumentName";
        case 1002: return "kMusicDeviceProperty_GroupOutputBus";
        case 1003: return "kMusicDeviceProperty_SoundBankFSSpec";
        case 1004: return "kMusicDeviceProperty_InstrumentNumber";
        case 1005: return "kAudioUnitProperty_UsesInternalReverb";
        case 1006: return "kMusicDeviceProperty_MIDIXMLNames";
        case 1007: return "kMusicDeviceProperty_BankName";
        case 2000: return "kAudioOutputUnitProperty_CurrentDevice";
        case 2001: return "kAudioOutputUnitProperty_IsRunning";
        case 2002: return "kAudioOutputUnitProperty_ChannelMap";
        case 3000: return "kAudioUnitProperty_SpatializationAlgorithm";
        case 3001: return "kAudioUnitProperty_SpeakerConfiguration";
        default: return nullptr;
    }
}

// Selectors 3, 4, 5 and -1 are absent because formatEntryTrace handles them before asking here.
// Any other value not listed, such as 14, gives null and therefore no line.
const char* plainSelectorName(SInt16 what) {
    switch (what) {
        case 1: return "kAudioUnitInitializeSelect";
        case 2: return "kAudioUnitUninitializeSelect";
        case 6: return "kAudioUnitGetParameterSelect";
        case 7: return "kAudioUnitSetParameterSelect";
        case 9: return "kAudioUnitResetSelect";
        case 10: return "kAudioUnitAddPropertyListenerSelect";
        case 11: return "kAudioUnitRemovePropertyListenerSelect";
        case 15: return "kAudioUnitAddRenderNotifySelect";
        case 16: return "kAudioUnitRemoveRenderNotifySelect";
        case 17: return "kAudioUnitScheduleParametersSelect";
        case 257: return "kMusicDeviceMIDIEventSelect";
        case 258: return "kMusicDeviceSysExSelect";
        case 259: return "kMusicDevicePrepareInstrumentSelect";
        case 260: return "kMusicDeviceReleaseInstrumentSelect";
        case 261: return "kMusicDeviceStartNoteSelect";
        case 262: return "kMusicDeviceStopNoteSelect";
        case 513: return "kAudioOutputUnitStartSelect";
        case 514: return "kAudioOutputUnitStopSelect";
        case -4: return "kComponentVersionSelect";
        case -3: return "kComponentCanDoSelect";
        case -2: return "kComponentCloseSelect";
        default: return nullptr;
    }
}

// snprintf's length, limited to what the buffer holds (a longer line is cut).
size_t fitted(int n, size_t size) {
    // snprintf returns the length the full text would have had, or a negative value on error. With
    // size 512, a return of 100 stays 100, 600 becomes 511 and -1 becomes 0.
    if (n < 0 || size == 0) return 0;
    return size_t(n) < size ? size_t(n) : size - 1;
}

}  // namespace

size_t traceDispatcherProperty(const char* selectorName, AudioUnitPropertyID id, char* out, size_t size) {
    // Looked up before anything is formatted, so out is left untouched when the property has no
    // name.
    const char* name = propertyName(id);
    if (!name) return 0;
    return fitted(std::snprintf(out, size, "  %s Event: %s - %s\n", kEntryTraceLabel, selectorName, name), size);
}

size_t formatEntryTrace(const ComponentParameters* p, char* out, size_t size) {
    if (!p || !out || size == 0) return 0;
    // paramSize counts bytes and each argument fills one long: where a long has 8 bytes, 40 bytes
    // make 5 words, while 32 make 4 and fail the property check below.
    const int words = p->paramSize / int(sizeof(long));
    // Property selectors take five arguments; the property id is the first, which lies last in
    // the block.
    auto property = [&](const char* selector) -> size_t {
        // Without this check, a shorter block would be read past its end at params[4].
        if (words < 5) return 0;
        return traceDispatcherProperty(selector, AudioUnitPropertyID(p->params[4]), out, size);
    };
    switch (p->what) {
        case 3: return property("kAudioUnitGetPropertyInfoSelect");
        case 4: return property("kAudioUnitGetPropertySelect");
        case 5: return property("kAudioUnitSetPropertySelect");
        case -1: {
            // Below 2 bytes the call counts as having no arguments, and the block is not read.
            if (p->paramSize < 2)
                return fitted(std::snprintf(out, size, "  %s Event: kComponentOpenSelect - 0 params\n", kEntryTraceLabel), size);
            size_t n = fitted(std::snprintf(out, size, "  %s Event: kComponentOpenSelect - (", kEntryTraceLabel), size);
            const int count = words > 0 ? words : 1;
            // n is the end of the text so far, and each piece overwrites the previous terminator.
            // Words 0x10 and 0x2A come out as (0x10, 0x2A). The loop stops when n reaches size -
            // 1, where only the terminator fits. The cast matches %X and keeps the low 32 bits of
            // each word.
            for (int i = 0; i < count && n < size - 1; ++i)
                n += fitted(std::snprintf(out + n, size - n, i == 0 ? "0x%X" : ", 0x%X", unsigned(p->params[i])), size - n);
            // A line already filled by its arguments goes out without the closing bracket and line
            // end.
            if (n < size - 1) n += fitted(std::snprintf(out + n, size - n, ")\n"), size - n);
            return n;
        }
        default: {
            const char* name = plainSelectorName(p->what);
            if (!name) return 0;
            return fitted(std::snprintf(out, size, "  %s Event: %s\n", kEntryTraceLabel, name), size);
        }
    }
}

void traceEntryCall(const ComponentParameters* params) {
    char line[kLineSize];
    const size_t n = formatEntryTrace(params, line, sizeof line);
    if (n > 0) {
        // Written straight to descriptor 2, standard error, because stdio would take the stream's
        // lock. The terminator is not part of n and is not sent.
        const ssize_t written = ::write(2, line, n);
        (void)written;  // a trace that cannot be written is dropped
    }
}

}  // namespace ZT::AU
