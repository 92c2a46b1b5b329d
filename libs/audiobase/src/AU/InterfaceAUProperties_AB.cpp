// The unit's host-visible surface apart from audio: its own properties, the vendor range,
// parameters, factory presets and the saved state.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AudioToolbox_COREAUDIO.h"
#include "Bundle_LINUX.h"
#include "CFArray_LINUX.h"
#include "CFData_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFURL_LINUX.h"
#include "CurrentDSOHandle_GP.h"
#include "DebugTrace_GP.h"
#include "IInstrument_AB.h"
#include "InterfaceAU_AB.h"

using namespace ZT::MACOS;

namespace ZT::AB {

namespace {

constexpr const char* kTraceGroup = "ZT.AB.InterfaceAU";
constexpr size_t kNameFieldSize = 52;
// Limit, in UTF-16 units, on the host text that ParameterValueFromString passes on to the
// instrument.
constexpr size_t kMaxTextUnits = 256;
constexpr OSStatus kFileNotFound = -43;

// The caller owns the returned reference and must release it or pass it on. Bytes that do not make
// a valid string give a string of no characters in place of null.
CFStringRef newString(const std::string& utf8) {
    CFStringRef s = CFStringObject::createWithBytes(utf8.data(), utf8.size(), eCFEncodingUTF8);
    return s ? s : CFStringObject::createWithCharacters(nullptr, 0);
}

// The UTF-8 text cut to fit max bytes without splitting a character.
size_t utf8Cut(const std::string& s, size_t max) {
    if (s.size() <= max) return s.size();
    // The byte at the cut tells whether a character would be split: continuation bytes have the
    // form 10xxxxxx, and the cut moves back until it stands before a first byte. With max 51 and a
    // two-byte character at 50 and 51, byte 51 is a continuation, so the cut becomes 50 and the
    // character is left out whole.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

void traceLiveMode(const void* self, const char* verb, uint32_t value) {
    using ZT::GP::DebugTrace;
    // Tested first, so that a disabled group costs no formatting.
    if (!DebugTrace::isGroupEnabled(kTraceGroup)) return;
    char line[128];
    std::snprintf(line, sizeof line, "%p: %s <kLogicCustomAudioUnitProperty_LogicLiveMode> = %d", self, verb,
                  int(value));
    DebugTrace::printLine(kTraceGroup, line);
}

bool isVendorProperty(AudioUnitPropertyID id) {
    // The upper 16 bits mark the range; the lower 16 are the id that the vendor handlers receive.
    return (id & 0xFFFF0000u) == InterfaceAU::kVendorPropertyRange;
}

}  // namespace

// ---- factory preset records ----

InterfaceAU::CAUPreset::~CAUPreset() {
    if (presetName) presetName->release();
}

void InterfaceAU::CAUPreset::set(int number, const std::string& utf8Name) {
    // Records are filled again on every GetPresets call, so the name of the last filling is
    // released before it is replaced.
    if (presetName) presetName->release();
    presetNumber = number;
    presetName = newString(utf8Name);
}

// With no instrument the count is 0, so every test of the form "id >= parameterCount()" refuses
// all ids.
uint32_t InterfaceAU::parameterCount() const { return m_pInstrument ? m_parameterSlots.size() : 0; }

// ---- properties ----

OSStatus InterfaceAU::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      UInt32& outDataSize, Boolean& outWritable) {
    // Only the global scope has properties of its own here; for other scopes, and for ids not
    // handled below, the base class answers.
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
            case kAudioUnitProperty_CocoaUI: outDataSize = sizeof(AudioUnitCocoaViewInfo), outWritable = false; return noErr;
            case kAudioUnitProperty_ParameterStringFromValue:
                outDataSize = sizeof(AudioUnitParameterStringFromValue), outWritable = false;
                return noErr;
            case kAudioUnitProperty_ParameterIDName: outDataSize = sizeof(AudioUnitParameterNameInfo), outWritable = false; return noErr;
            case kAudioUnitProperty_OfflineRender: outDataSize = sizeof(UInt32), outWritable = true; return noErr;
            case kAudioUnitProperty_ParameterValueFromString:
                outDataSize = sizeof(AudioUnitParameterValueFromString), outWritable = false;
                return noErr;
            case kAudioUnitProperty_AUHostIdentifier: outDataSize = sizeof(AUHostVersionIdentifier), outWritable = true; return noErr;
            case kAudioUnitProperty_MIDIOutputCallbackInfo: outDataSize = 8, outWritable = false; return noErr;
            case kAudioUnitProperty_MIDIOutputCallback: outDataSize = 16, outWritable = true; return noErr;
            // Set is accepted although the flag reads false: hosts set it without asking.
            case kPropertyLiveMode: outDataSize = sizeof(UInt32), outWritable = false; return noErr;
            case kPropertyInterface: outDataSize = sizeof(void*), outWritable = false; return noErr;
            default: break;
        }
        if (isVendorProperty(id)) {
            uint64_t size = 0;
            bool writable = false;
            // A vendor id the handler does not know ends here and is not offered to the base
            // class.
            if (!getVendorSpecificPropertyInfo(id & 0xFFFFu, size, writable)) return kAudioUnitErr_InvalidProperty;
            outDataSize = UInt32(size);
            outWritable = writable;
            return noErr;
        }
    }
    return MusicDeviceBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus InterfaceAU::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData) {
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
            case kAudioUnitProperty_CocoaUI: {
                // The path handed out is that of the bundle this code was loaded from, as the host
                // loads the view class from there.
                ZT::MACOS::Bundle* bundle = ZT::GP::getCurrentDSOHandle();
                if (!bundle) return kFileNotFound;
                CFStringRef path = newString(bundle->bundlePath());
                CFURLRef url = CFURLObject::createWithFileSystemPath(path, eCFURLPOSIXPathStyle, true);
                // The path was needed only to build the URL. The URL and the class name below are
                // not released here: their references go to the host with the record.
                path->release();
                if (!url) return kFileNotFound;
                AudioUnitCocoaViewInfo info{url, {newString(kViewFactoryClassName)}};
                std::memcpy(outData, &info, sizeof info);
                return noErr;
            }
            case kAudioUnitProperty_ParameterStringFromValue: {
                // Here and in the cases below, break leaves only the switch: the request goes on
                // to the vendor test and the base class.
                if (!m_pInstrument) break;
                AudioUnitParameterStringFromValue r;
                // The host's record is both question and answer. It is copied to a local one,
                // completed there and copied back only on success, so a refused request leaves the
                // host's record as it was.
                std::memcpy(&r, outData, sizeof r);
                if (r.inParamID >= parameterCount()) return kAudioUnitErr_InvalidParameter;
                float value = 0.f;
                // A null pointer asks for the text of the parameter's current value. A given value
                // is in the host's range; the instrument wants its own scaled value, which the
                // host already uses when parameters are generic.
                if (r.inValue) {
                    value = *r.inValue;
                    if (!m_bGenericParameters) value = m_pInstrument->convertParameterUnscaledToScaled(r.inParamID, value);
                } else {
                    value = m_pInstrument->getParameterValue(r.inParamID);
                }
                std::string text;
                m_pInstrument->getParameterAsString(r.inParamID, value, text);
                r.outString = newString(text);
                std::memcpy(outData, &r, sizeof r);
                return noErr;
            }
            case kAudioUnitProperty_ParameterIDName: {
                AudioUnitParameterNameInfo r;
                std::memcpy(&r, outData, sizeof r);
                // Unlike the case above, a missing instrument is no reason to refuse: the answer
                // is then an empty name.
                if (m_pInstrument && r.inID >= parameterCount()) return kAudioUnitErr_InvalidParameter;
                std::string name;
                if (m_pInstrument) m_pInstrument->getParameterName(r.inID, r.inDesiredLength, name);
                r.outName = newString(name);
                std::memcpy(outData, &r, sizeof r);
                return noErr;
            }
            case kAudioUnitProperty_OfflineRender: {
                // Any mode other than offline reads as 0.
                const UInt32 v = getProcessMode() == eProcessOffline ? 1 : 0;
                std::memcpy(outData, &v, sizeof v);
                return noErr;
            }
            case kAudioUnitProperty_ParameterValueFromString: {
                if (!m_pInstrument) break;
                AudioUnitParameterValueFromString r;
                std::memcpy(&r, outData, sizeof r);
                if (!r.inString) break;
                const std::u16string& units = r.inString->characters();
                // Cuts the text to 256 units before the instrument parses it. The cut string is a
                // reference of our own, released once its UTF-8 bytes are taken.
                CFStringRef cut = CFStringObject::createWithCharacters(units.data(), std::min(units.size(), kMaxTextUnits));
                std::string text;
                if (cut) cut->getBytes(eCFEncodingUTF8, '?', text), cut->release();
                float value = 0.f;
                if (!m_pInstrument->getParameterFromString(r.inParamID, text, value)) break;
                // The host asked what the text means: it gets the value, the parameter stays.
                r.outValue = value;
                std::memcpy(outData, &r, sizeof r);
                return noErr;
            }
            case kPropertyLiveMode:
                std::memcpy(outData, &m_iLiveMode, sizeof m_iLiveMode);
                traceLiveMode(this, "GetProperty", m_iLiveMode);
                return noErr;
            case kPropertyInterface: {
                // Typed as InterfaceAU before it is copied as raw bytes: the reader must take it
                // as exactly this type, since the address of a base class can differ. The pointer
                // is borrowed and ends with the instance.
                const InterfaceAU* self = this;
                std::memcpy(outData, &self, sizeof self);
                return noErr;
            }
            default: break;
        }
        if (isVendorProperty(id))
            return getVendorSpecificProperty(id & 0xFFFFu, outData) ? noErr : OSStatus(kAudioUnitErr_InvalidProperty);
    }
    return MusicDeviceBase::GetProperty(id, scope, element, outData);
}

OSStatus InterfaceAU::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                  const void* inData, UInt32 inDataSize) {
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
            case kAudioUnitProperty_OfflineRender: {
                if (!inData || inDataSize < sizeof(UInt32)) return kAudio_ParamError;
                UInt32 v;
                std::memcpy(&v, inData, sizeof v);
                // Only a real change between realtime and offline is stored and reported, so a
                // host that repeats the value causes no second onProcessModeChanged. A mode that
                // is neither of the two is left as it is.
                if (v != 0 && m_iProcessMode == eProcessRealtime) {
                    // Stored before the callback, so code called from it already finds the new
                    // mode.
                    m_iProcessMode = eProcessOffline;
                    onProcessModeChanged(eProcessOffline);
                } else if (v == 0 && m_iProcessMode == eProcessOffline) {
                    m_iProcessMode = eProcessRealtime;
                    onProcessModeChanged(eProcessRealtime);
                }
                return noErr;
            }
            case kAudioUnitProperty_AUHostIdentifier: {
                if (!inData || inDataSize < sizeof(AUHostVersionIdentifier)) return kAudioUnitErr_InvalidPropertyValue;
                AUHostVersionIdentifier r;
                std::memcpy(&r, inData, sizeof r);
                // Cleared first, so a record without a name leaves an empty one and not that of an
                // earlier call.
                m_sHostIdentifierName.clear();
                if (r.hostName) r.hostName->getBytes(eCFEncodingUTF8, '?', m_sHostIdentifierName);
                // The top byte is the major version, the next holds minor and bug-fix number in
                // four bits each; the lower 16 bits are dropped. The result gives each part a byte
                // of its own: 0x10718000 has major 0x10 and 0x71 below it, which becomes 0x100701.
                const uint32_t major = r.hostVersion >> 24;
                const uint32_t minorAndBug = (r.hostVersion >> 16) & 0xFF;
                m_iHostIdentifierVersion = major << 16 | (minorAndBug >> 4) << 8 | (minorAndBug & 0x0F);
                return noErr;
            }
            case kAudioUnitProperty_MIDIOutputCallbackInfo:
            case kAudioUnitProperty_MIDIOutputCallback: return kAudioUnitErr_InvalidProperty;  // no MIDI output
            case kAudioUnitProperty_CurrentPreset:
            case kAudioUnitProperty_PresentPreset: {
                // Checks the size only; the number in the record is judged below and in
                // NewFactoryPresetSet.
                if (!inData || inDataSize < sizeof(AUPreset)) return kAudio_ParamError;
                AUPreset p;
                std::memcpy(&p, inData, sizeof p);
                if (p.presetNumber < 0) break;  // a user preset: the SDK keeps its name
                // A host's selection is a program change, announced as one (current preset, then
                // present preset) whether or not the instrument announces its own program change.
                const uint64_t announced = m_iPresetAnnouncements;
                const OSStatus s = NewFactoryPresetSet(p);
                // A counter that has moved during the call means that the instrument's own
                // announcement went out, and a second one is left out.
                if (s == noErr && m_iPresetAnnouncements == announced) updatePresetInfo(true);
                return s;
            }
            case kPropertyLiveMode: {
                if (!inData || inDataSize < sizeof(UInt32)) return kAudio_ParamError;
                std::memcpy(&m_iLiveMode, inData, sizeof m_iLiveMode);
                traceLiveMode(this, "SetProperty", m_iLiveMode);
                // Sent on every set, also when the value is the same as before.
                PropertyChanged(kPropertyLiveMode, kAudioUnitScope_Global, element);
                return noErr;
            }
            default: break;
        }
        if (isVendorProperty(id))
            return setVendorSpecificProperty(id & 0xFFFFu, inData, inDataSize) ? noErr
                                                                                : OSStatus(kAudioUnitErr_InvalidProperty);
    }
    return MusicDeviceBase::SetProperty(id, scope, element, inData, inDataSize);
}

void InterfaceAU::enableLiveMode(bool on) {
    const UInt32 v = on ? 1 : 0;
    // Takes the host's own path, so the stored value, the trace and the PropertyChanged notice are
    // the same whoever switches the mode.
    SetProperty(kPropertyLiveMode, kAudioUnitScope_Global, 0, &v, sizeof v);
    AudioUnitEvent e{};
    // The event goes to the listeners of the event API, in addition to the notice that SetProperty
    // has sent.
    e.mEventType = kAudioUnitEvent_PropertyChange;
    e.mArgument.mProperty = {nullptr, kPropertyLiveMode, kAudioUnitScope_Global, 0};
    AUEventListenerNotify(nullptr, nullptr, &e);
}

// ---- vendor range ----

bool InterfaceAU::getVendorSpecificPropertyInfo(uint32_t id, uint64_t& size, bool& writable) {
    // Hosts that check sizes before a get or set learn the chunk record's here.
    if (id == kVendorPropertyGetPresetChunk || id == kVendorPropertySetPresetChunk) {
        size = sizeof(PresetChunkRecord);
        // Each of the two ids works in one direction: the get id reads as not writable, the set id
        // as writable, and the handlers below refuse the other direction.
        writable = id == kVendorPropertySetPresetChunk;
        return true;
    }
    return InterfaceBase::getVendorSpecificPropertyInfo(id, size, writable);
}

uint64_t InterfaceAU::getVendorSpecificRecordSize(uint32_t id) const {
    if (id == kVendorPropertyGetPresetChunk) return sizeof(PresetChunkRecord);
    return InterfaceBase::getVendorSpecificRecordSize(id);
}

bool InterfaceAU::getVendorSpecificProperty(uint32_t id, void* data) {
    if (id == kVendorPropertyGetPresetChunk) {
        if (!m_pInstrument || !data) return false;
        // The chunk lives in a member because the record only points into it. The host may read
        // the bytes until the next get, which closes and reopens this storage; it must not free
        // them.
        prepareChunk(m_chunk);
        PresetChunkRecord r{};
        r.m_iResult = m_pInstrument->getPresetChunkZTS(m_chunk);
        // Read after the instrument has written, since the storage can move or grow while it is
        // being filled.
        r.m_pData = m_chunk.getData();
        // The size is the write position, which stands after the last byte written; -1 tells the
        // host that there is no open storage.
        r.m_iSize = m_chunk.m_storage.isOpen() ? m_chunk.m_storage.getPos64() : -1;
        std::memcpy(data, &r, sizeof r);
        return true;
    }
    if (id == kVendorPropertySetPresetChunk) return false;
    return InterfaceBase::getVendorSpecificProperty(id, data);
}

bool InterfaceAU::setVendorSpecificProperty(uint32_t id, const void* data, uint64_t size) {
    if (id == kVendorPropertySetPresetChunk) {
        // A record too short to hold the result field is refused here, before anything is read
        // from it or written back.
        if (!m_pInstrument || !data || size < sizeof(PresetChunkRecord)) return false;
        PresetChunkRecord r;
        std::memcpy(&r, data, sizeof r);
        // An empty chunk does not reach the instrument: the record gets result 2.
        if (!r.m_pData || r.m_iSize <= 0) {
            r.m_iResult = 2;
        } else {
            ZT::GP::MemoryStream s;
            // Reads straight from the host's memory without a copy, so the bytes must stay valid
            // for the length of this call.
            s.m_storage.init(ZT::GP::IStorage::eRead, r.m_pData, size_t(r.m_iSize));
            r.m_iResult = m_pInstrument->setPresetChunkZTS(s);
            s.m_storage.deInit();  // the host's bytes are not ours to free
        }
        // Only the result field of the host's record is written.
        std::memcpy(static_cast<uint8_t*>(const_cast<void*>(data)) + offsetof(PresetChunkRecord, m_iResult),
                    &r.m_iResult, sizeof r.m_iResult);
        // True says only that the record was handled; whether the chunk was taken stands in its
        // result field.
        return true;
    }
    if (id == kVendorPropertyGetPresetChunk) return false;
    return InterfaceBase::setVendorSpecificProperty(id, data, size);
}

// ---- parameters ----

OSStatus InterfaceAU::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outNumParameters) {
    if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidPropertyValue;
    // The count is given with or without a list, so a host can ask first for the size and then for
    // the ids. The ids are the indices 0 to count - 1.
    outNumParameters = parameterCount();
    if (outList)
        for (UInt32 i = 0; i < outNumParameters; ++i) outList[i] = i;
    return noErr;
}

OSStatus InterfaceAU::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& outInfo) {
    if (scope != kAudioUnitScope_Global || id >= parameterCount() || !m_pInstrument) return kAudioUnitErr_InvalidParameter;
    // Fields not set below stay zero or null for the host.
    std::memset(&outInfo, 0, sizeof outInfo);
    ParameterInfo info;
    info.m_iNameLengthHint = int32_t(kNameFieldSize);
    // Values that stand where the instrument leaves these fields alone.
    info.m_fMin = 0.f, info.m_fMax = 1.f, info.m_fDefault = 0.5f;
    m_pInstrument->getParameterInfo(id, info);

    UInt32 flags = 0;
    if (m_bGenericParameters) {
        if (info.m_fMin != 0.f || info.m_fMax != 1.f) flags |= kAudioUnitParameterFlag_ValuesHaveStrings;
        // Generic parameters are shown to the host as 0..1, so the default moves into that range
        // too: 120 in 20..220 becomes (120 - 20) / 200 = 0.5. An empty range gives 0 and avoids
        // the division by zero.
        const float range = info.m_fMax - info.m_fMin;
        info.m_fDefault = range != 0.f ? (info.m_fDefault - info.m_fMin) / range : 0.f;
        info.m_fMin = 0.f, info.m_fMax = 1.f;
        info.m_iStepCount = 0;
    }
    // A parameter that is not automatable gets neither the readable nor the writable flag.
    flags |= info.m_bAutomatable ? kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable
                                 : kAudioUnitParameterFlag_IsElementMeta;
    // Every value has a text here: the instrument shows it.
    flags |= kAudioUnitParameterFlag_ValuesHaveStrings;

    // A new string on each call: the release flag below tells the host that this reference is its
    // own to release.
    outInfo.cfNameString = newString(info.m_sName);
    flags |= kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
    // The C name has room for 51 bytes and the terminator. A longer name is cut there, while the
    // string above keeps all of it.
    const size_t n = utf8Cut(info.m_sName, kNameFieldSize - 1);
    std::memcpy(outInfo.name, info.m_sName.data(), n);
    outInfo.name[n] = '\0';

    outInfo.minValue = info.m_fMin;
    outInfo.maxValue = info.m_fMax;
    outInfo.defaultValue = info.m_fDefault;
    outInfo.unit = info.m_iKind == ParameterInfo::eSwitch ? kAudioUnitParameterUnit_Boolean : kAudioUnitParameterUnit_Generic;
    // A label replaces only the generic unit; a switch stays Boolean even when it has one.
    if (outInfo.unit == kAudioUnitParameterUnit_Generic && !info.m_sUnitLabel.empty()) {
        outInfo.unit = kAudioUnitParameterUnit_CustomUnit;
        outInfo.unitName = newString(info.m_sUnitLabel);
    }
    outInfo.flags = flags;
    return noErr;
}

OSStatus InterfaceAU::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                   AudioUnitParameterValue& outValue) {
    if (scope != kAudioUnitScope_Global || element != 0 || id >= parameterCount() || !m_pInstrument)
        return kAudioUnitErr_InvalidParameter;
    const float v = m_pInstrument->getParameterValue(id);
    if (m_bGenericParameters) {
        outValue = v;
    } else {
        ParameterInfo info;
        m_pInstrument->getParameterInfo(id, info);
        // Spreads the instrument's 0..1 value over the range: 0.25 in 20..220 gives 20 + 0.25 *
        // 200 = 70. SetParameter goes the other way with convertParameterUnscaledToScaled.
        outValue = info.m_fMin + v * (info.m_fMax - info.m_fMin);
    }
    return noErr;
}

OSStatus InterfaceAU::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                   AudioUnitParameterValue value, UInt32 bufferOffset) {
    if (scope != kAudioUnitScope_Global || element != 0 || id >= parameterCount()) return kAudioUnitErr_InvalidParameter;
    // With parameter events switched off the change is dropped, yet the host is told noErr.
    if (!(m_iEventFeatureMask & eFeatureParamEvents) || !m_pInstrument) return noErr;
    float v = value;
    // From here on v is the instrument's scaled value, in generic mode the host's value unchanged.
    if (!m_bGenericParameters) v = m_pInstrument->convertParameterUnscaledToScaled(id, value);
    // The host reads back what it set at once (saving a project, generic views): an instrument
    // that takes values from any thread holds it now and hands it to its processing through the
    // audio thread; the event below then finds it in place.
    if (m_pInstrument->takesParameterValuesAtOnce() && std::isfinite(v))
        m_pInstrument->setParameterValue(id, v, eThreadHost);
    // Never grows the pool here (this may be the audio thread): when it is full the change
    // becomes the parameter's pending change for the next block.
    if (BufferedEvent* b = m_inputPool.allocateNoGrow()) {
        // The offset travels with the event, so the change can take effect inside the block and
        // not only at its start.
        b->m_event = Event::parameter(bufferOffset, id, v);
        // Marks the event with the load count of this moment, so that whoever takes it can compare
        // it with the count then current.
        b->m_event.m_param.m_iLoadCount = getLoadCount();
        // The item is in no list yet. It must be complete before the push, which hands it over to
        // the stack.
        b->m_pStackLink = b->m_pPrev = b->m_pNext = nullptr;
        m_inputStack.push(b);
    } else {
        // This way takes no offset: the position within the block is lost, the value is not.
        postParameterChange(id, v);
    }
    return noErr;
}

OSStatus InterfaceAU::ScheduleParameter(const AudioUnitParameterEvent* events, UInt32 numEvents) {
    // No events to schedule counts as success.
    if (!events) return noErr;
    for (UInt32 i = 0; i < numEvents; ++i) {
        const AudioUnitParameterEvent& e = events[i];
        if (e.eventType != kParameterEvent_Immediate) continue;  // ramps are not followed
        // The result is not looked at, so an event that is refused does not stop those after it.
        SetParameter(e.parameter, e.scope, e.element, e.eventValues.immediate.value,
                     e.eventValues.immediate.bufferOffset);
    }
    return noErr;
}

// ---- presets ----

OSStatus InterfaceAU::GetPresets(CFArrayRef* outData) const {
    // Without an instrument or programs there is no list of our own, and the base class answers.
    if (!m_pInstrument || m_iProgramCount == 0) return MusicDeviceBase::GetPresets(outData);
    // A call without a place for the array only asks whether there are presets.
    if (!outData) return noErr;
    // Made once, with room for the full program count. The listed count never exceeds that, so
    // later calls fill the same records again and their addresses stay as they are.
    if (!m_pFactoryPresets) m_pFactoryPresets = std::make_unique<CAUPreset[]>(m_iProgramCount);
    // Only the programs that exist are listed: a host shows every entry as a preset to pick.
    m_iFactoryPresetCount = listedPresetCount();
    std::vector<const void*> pointers(m_iFactoryPresetCount);
    for (uint32_t i = 0; i < m_iFactoryPresetCount; ++i) {
        std::string name;
        m_pInstrument->getProgramName(int(i), name);
        m_pFactoryPresets[i].set(int(i), name);
        // The array holds the addresses of the records, not copies, so what the host reads through
        // it belongs to this unit and ends with it.
        pointers[i] = &m_pFactoryPresets[i];
    }
    *outData = CFArrayObject::createWithPointers(pointers.data(), pointers.size());
    return noErr;
}

uint32_t InterfaceAU::listedPresetCount() const {
    // The instrument may list fewer programs than the unit was made with, but not more: a list of
    // 200 with a program count of 128 gives 128.
    return m_pInstrument ? std::min(m_pInstrument->getProgramListSize(m_iProgramCount), m_iProgramCount) : 0;
}

void InterfaceAU::announceSelectedPreset() {
    // The chunk loaded before announced the preset it held; the host hears of the one selected
    // after it.
    updatePresetInfo(true);
}

// Selects the program and brings the preset information up to date without announcing it;
// SetProperty, which calls this for a host's selection, sends the announcement where it is still
// needed.
OSStatus InterfaceAU::NewFactoryPresetSet(const AUPreset& preset) {
    // A number beyond the listed presets would select nothing: refused, not answered with success.
    if (!m_pInstrument || preset.presetNumber < 0 || uint32_t(preset.presetNumber) >= listedPresetCount())
        return kAudioUnitErr_InvalidPropertyValue;
    if (!m_pInstrument->setProgram(uint32_t(preset.presetNumber), eThreadGUI)) return kAudioUnitErr_InvalidPropertyValue;
    updatePresetInfo(false);
    return noErr;
}

// ---- state ----

bool InterfaceAU::prepareChunk(ZT::GP::MemoryStream& stream) {
    // Whatever the stream held before is given up, including bytes that a host was pointed to
    // through m_chunk.
    stream.m_storage.deInit();
    stream.m_storage.init(ZT::GP::IStorage::eReadWrite, kChunkBlock, kChunkBlock);
    // A fixed byte order keeps saved chunks readable on any machine; loadChunk sets the same one.
    stream.setByteOrder(ZT::GP::Endian::eLittleEndian);
    return true;
}

// Needs an instrument and does not test for it. RestoreState keeps to this by choosing a chunk
// only when there is one.
bool InterfaceAU::setChunkInternal(ZT::GP::MemoryStream& stream) { return m_pInstrument->setChunk(stream, false); }

bool InterfaceAU::saveChunk(std::vector<uint8_t>& out) {
    ZT::GP::MemoryStream stream;
    prepareChunk(stream);
    if (!m_pInstrument || !m_pInstrument->getChunk(stream, false)) return false;
    // Both checks stand before the assignment, so out keeps its old contents unless the whole
    // chunk was written without a storage error.
    const int64_t n = stream.getDataLength();
    if (n < 0 || stream.m_storage.getState() == ZT::GP::IStorage::eError) return false;
    // Copied out, as the stream and its bytes end with this call.
    out.assign(stream.getData(), stream.getData() + n);
    return true;
}

bool InterfaceAU::keepsChunk() {
    // The only way to find out is to take a chunk, so this costs as much as a save; RestoreState
    // asks only for records with neither chunk nor program number.
    std::vector<uint8_t> bytes;
    return saveChunk(bytes);
}

bool InterfaceAU::loadChunk(const uint8_t* bytes, size_t size) {
    // A private copy: the instrument reads it as its own stream.
    ZT::GP::MemoryStream s;
    // Opened for writing as well, because the bytes are first written into the stream's own
    // storage.
    s.m_storage.init(ZT::GP::IStorage::eReadWrite, size, kChunkBlock);
    s.setByteOrder(ZT::GP::Endian::eLittleEndian);
    s.m_storage.write(bytes, size);
    // The write leaves the position at the end; the instrument must start reading at the first
    // byte.
    s.m_storage.seek64(0, ZT::GP::IStorage::eSeekStart);
    return setChunkInternal(s);
}

OSStatus InterfaceAU::SaveState(CFPropertyListRef* outData) {
    // The base class makes the dictionary with the header that CheckClassInfo looks for on the way
    // back; the chunk is added to it.
    const OSStatus status = MusicDeviceBase::SaveState(outData);
    if (status != noErr) return status;
    ZT::GP::MemoryStream stream;
    prepareChunk(stream);
    // The header alone is a valid state for a unit without an instrument.
    if (!m_pInstrument) return noErr;
    // When the instrument gives no chunk, the state is still saved with noErr, just without the
    // "vstdata" entry.
    if (m_pInstrument->getChunk(stream, false)) {
        // Copies the stream's bytes, so the entry outlives the stream. The dictionary holds its
        // own reference, and ours is released after the insertion.
        CFDataRef data = CFDataObject::create(stream.getData(), size_t(stream.getDataLength()));
        if (CFDictionaryObject* d = cfCast<CFDictionaryObject>(*outData)) d->setValue("vstdata", data);
        data->release();
    }
    return noErr;
}

// All or nothing: the whole record is checked before anything changes. Its header must name
// this unit (the SDK's check), and it must load something: the host chunk ("vstdata"), else a
// chunk under "data", else a listed program ("program num"); only a unit that keeps no chunk
// (its whole state is the header) takes a record with none of them. A program number goes with
// a chunk under "data" (selected after it) or stands alone, and must name a listed program; beside
// the host chunk it is not read. A chunk the instrument refuses (its loader changes nothing then)
// or a program it does not select refuses the record: the instance's own chunk, taken before, and
// its present preset are put back, so the instance stays as it was.
OSStatus InterfaceAU::RestoreState(CFPropertyListRef inData) {
    CFDictionaryObject* d = cfCast<CFDictionaryObject>(inData);
    if (!d) return kAudioUnitErr_InvalidPropertyValue;
    // An entry of another type counts as missing, just like one that is not there.
    CFDataRef vstdata = cfCast<CFDataObject>(d->getValue("vstdata"));
    CFDataRef data = cfCast<CFDataObject>(d->getValue("data"));
    // An empty entry counts as none, so the record can still load through "data" or a program
    // number.
    const bool hostChunk = vstdata && vstdata->length() > 0;
    // Host state that has no instrument to go to gets an error of its own, before the header is
    // looked at.
    if (hostChunk && !m_pInstrument) return kAudioUnitErr_Unauthorized;
    const OSStatus header = CheckClassInfo(inData);
    if (header != noErr) return header;
    // The host chunk comes first. From here on a chunk that is not null is not empty and has an
    // instrument to load it.
    CFDataRef chunk = hostChunk ? vstdata : (data && data->length() > 0 && m_pInstrument ? data : nullptr);
    const bool hasNumber = !hostChunk && d->getValue("program num") != nullptr;
    int32_t program = -1;
    if (hasNumber) {
        CFDataRef number = cfCast<CFDataObject>(d->getValue("program num"));
        // The number is stored as the raw bytes of a 32-bit integer in a data object; longer data
        // is accepted and its first four bytes are used.
        if (!number || number->length() < sizeof program) return kAudioUnitErr_InvalidPropertyValue;
        std::memcpy(&program, number->bytes(), sizeof program);
        // Tested against the list that GetPresets shows, while nothing has changed yet.
        if (program < 0 || uint32_t(program) >= listedPresetCount()) return kAudioUnitErr_InvalidPropertyValue;
    } else if (!chunk && keepsChunk()) {
        return kAudioUnitErr_InvalidPropertyValue;
    }
    // The program is selected after the chunk: when it is not, the chunk is taken back.
    std::vector<uint8_t> own;
    // The instance's own chunk is needed only when two steps follow each other: the new chunk may
    // load and the program then fail. If the old one cannot be taken, there would be no way back,
    // so the record is refused now.
    if (chunk && hasNumber && !saveChunk(own)) return kAudioUnitErr_InvalidPropertyValue;

    AUPreset saved = GetCurrentPreset();
    // The base class may replace the present preset below and release its name; the extra
    // reference keeps the name alive for putting it back.
    if (saved.presetName) saved.presetName->retain();
    // Gives the extra reference back on every way out of the function.
    struct Release {
        AUPreset& p;
        ~Release() {
            if (p.presetName) p.presetName->release();
        }
    } const release{saved};
    // The last step before the instrument is touched: if the base class refuses, its status is
    // returned and no chunk is loaded.
    const OSStatus status = MusicDeviceBase::RestoreState(inData);
    if (status != noErr) return status;

    // With no chunk there is nothing that can fail yet, so the program number alone, or the header
    // alone, goes on.
    bool loaded = chunk ? loadChunk(chunk->bytes(), chunk->length()) : true;
    if (loaded && hasNumber) {
        loaded = m_pInstrument->setProgram(uint32_t(program), eThreadGUI);
        // The new chunk is already in place when the program fails, so the chunk taken before is
        // loaded over it.
        if (!loaded && chunk) loadChunk(own.data(), own.size());
    }
    if (!loaded) {
        // A user preset keeps the name its host gave it; a listed one is looked up again, as a
        // preset file found gone on the way has changed the list.
        if (saved.presetNumber < 0) setPresentPreset(saved.presetNumber, saved.presetName);
        else updatePresetInfo(false);
        return kAudioUnitErr_InvalidPropertyValue;
    }
    // Only now, when both steps have succeeded, does the host hear of the program.
    if (hasNumber) announceSelectedPreset();
    return noErr;
}

}  // namespace ZT::AB
