/*
 * Connects an instrument to an Audio Unit host: bus formats, latency and tail, transport, notes,
 * parameter gestures and presets. Stream formats can change only while the unit is uninitialized;
 * Initialize then checks the main buses against the channel configurations and, under m_lock,
 * rebuilds one audio block per bus. The render path only tries for that lock, so work done under
 * it costs silent blocks. Host MIDI and note calls become events that pushEvent puts on the input
 * stack. Changes in the instrument travel the other way, as property and parameter notices to the
 * host.
 */
#include "InterfaceAU_AB.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ABAUElement_AB.h"
#include "AudioToolbox_COREAUDIO.h"
#include "ChannelLayout_AB.h"
#include "DebugTrace_GP.h"
#include "IInstrument_AB.h"

namespace ZT::AB {

namespace {

// Matches a configured channel count: c exactly, or -N for 1 to N channels.
bool countMatches(int configured, uint32_t actual) {
    // A configured 2 accepts only 2 channels, while -2 accepts 1 or 2. A configured 0 accepts only
    // 0, which is what Initialize passes for a unit without an input bus.
    if (configured >= 0) return actual == uint32_t(configured);
    return actual >= 1 && actual <= uint32_t(-configured);
}

// The caller owns the returned reference and must release it. If the bytes cannot be made into a
// string, an empty one takes its place, so a bad name does not stop a preset update.
ZT::MACOS::CFStringRef makeString(const std::string& utf8) {
    ZT::MACOS::CFStringRef s = ZT::MACOS::CFStringObject::createWithBytes(utf8.data(), utf8.size(), ZT::MACOS::eCFEncodingUTF8);
    return s ? s : ZT::MACOS::CFStringObject::createWithCharacters(nullptr, 0);
}

}  // namespace

InterfaceAU::InterfaceAU(const ConfigAU& c)
    : InterfaceAU(c.m_componentInstance, c.m_iType, c.m_iSubtype, c.m_iNumInputs, c.m_iNumOutputs, c.m_iNumPrograms) {}

// However many input channels are asked for, the unit starts with at most one input bus, and with
// none when the number is 0. The channel numbers form the single configuration that Initialize
// matches against.
InterfaceAU::InterfaceAU(AudioComponentInstance instance, uint32_t type, uint32_t subtype, uint32_t numInputs,
                         uint32_t numOutputs, uint32_t numPrograms)
    : MusicDeviceBase(instance, numInputs ? 1 : 0, 1, 0),
      InterfaceBase(numInputs, numOutputs),
      m_channelConfigs{{SInt16(numInputs), SInt16(numOutputs)}},
      m_iSubtype(subtype),
      m_iType(type),
      m_iProgramCount(numPrograms) {
    SetComponentDescription({type, subtype, kManufacturer, 0, 0});
    setTransport(std::make_shared<SyncedClock>(this, 120.f));
    ZT::GP::DebugTrace::enableGroup(kLiveModeTraceGroup);
}

InterfaceAU::~InterfaceAU() = default;

void InterfaceAU::PreDestructor() {
    // Each controller unregisters itself while it goes.
    const std::list<ZT::AU::AbstractEditorController*> controllers = m_editorControllers;
    // The loop walks a copy, because each controller removes itself from m_editorControllers and
    // would invalidate an iterator into that list. Controllers go before deInit, while the
    // instrument side they may use is still up.
    for (ZT::AU::AbstractEditorController* c : controllers) c->destroyEditorController();
    deInit();
    MusicDeviceBase::PreDestructor();
}

// With mayWait false the result tells whether the state lock was taken, and on false the caller
// must not touch the state. With mayWait true the call blocks until it has the lock and returns
// true.
bool InterfaceAU::EnterHostCall(bool mayWait) {
    if (!mayWait) return tryLockState();
    lockState();
    return true;
}

bool InterfaceAU::ReadsWithoutState(AudioUnitPropertyID id) const {
    return id == kAudioUnitProperty_OfflineRender || MusicDeviceBase::ReadsWithoutState(id);
}

bool InterfaceAU::init() {
    if (!InterfaceBase::init()) return false;
    // The base has to succeed first, since the name and number of the preset come from the
    // instrument. No notice is sent for this first value.
    updatePresetInfo(false);
    return true;
}

AUElement* InterfaceAU::CreateElement(AudioUnitScope scope, AudioUnitElement element) {
    switch (scope) {
        case kAudioUnitScope_Input: return new ABAUElement<AUInputElement>(this, true);
        case kAudioUnitScope_Output: return new ABAUElement<AUOutputElement>(this, false);
        default: return MusicDeviceBase::CreateElement(scope, element);
    }
}

// ---- formats and buses ----

UInt32 InterfaceAU::SupportedNumChannels(const AUChannelInfo** outInfo) {
    // A null outInfo asks for the count alone. Otherwise the host gets a pointer into
    // m_channelConfigs, valid only as long as that vector is not changed.
    if (outInfo) *outInfo = m_channelConfigs.data();
    return UInt32(m_channelConfigs.size());
}

// Refusing changes after initialization keeps the bus channel counts equal to those of the blocks
// built from them; Render throws when the two differ.
bool InterfaceAU::StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return !IsInitialized(); }

OSStatus InterfaceAU::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                         const CAStreamBasicDescription& prevFormat,
                                         const CAStreamBasicDescription& newFormat) {
    // An audio block marks at most 512 channels silent; the audio base counts rates in
    // unsigned 32-bit hertz, and a rate that cuts to 0 Hz would never start it.
    if (newFormat.NumberChannels() > ConstAudioBlock::kMaxChannels || !(newFormat.mSampleRate >= 1.0) ||
        !(newFormat.mSampleRate < 4294967296.0))
        return kAudioUnitErr_FormatNotSupported;
    const OSStatus status = MusicDeviceBase::ChangeStreamFormat(scope, element, prevFormat, newFormat);
    if (status != noErr) return status;
    // The rate is cut to whole hertz for the audio base, so 44100.5 is passed on as 44100. This
    // runs only after the base class has accepted the format.
    if (newFormat.mSampleRate != double(m_iHostRate)) notifySampleRateChange(uint32_t(newFormat.mSampleRate));
    return noErr;
}

OSStatus InterfaceAU::Initialize() {
    uint32_t ins = 0, outs = 0;
    for (UInt32 i = 0; i < Inputs().GetNumberOfElements(); ++i) ins += GetInput(i)->NumberChannels();
    for (UInt32 i = 0; i < Outputs().GetNumberOfElements(); ++i) outs += GetOutput(i)->NumberChannels();
    if (Outputs().GetNumberOfElements() == 0) return kAudioUnitErr_FailedInitialization;
    const uint32_t mainIn = Inputs().GetNumberOfElements() ? GetInput(0)->NumberChannels() : 0;
    const uint32_t mainOut = GetOutput(0)->NumberChannels();
    // Only bus 0 of each direction is matched, while the sums over all buses go to
    // applyIOConfiguration. With outputs of 2 and 2 channels, a configuration of 2 matches and 4
    // is passed on.
    const bool matched = std::any_of(m_channelConfigs.begin(), m_channelConfigs.end(), [&](const AUChannelInfo& c) {
        return countMatches(c.inChannels, mainIn) && countMatches(c.outChannels, mainOut);
    });
    if (!matched) return kAudioUnitErr_FormatNotSupported;
    const OSStatus status = MusicDeviceBase::Initialize();
    if (status != noErr) return status;
    applyIOConfiguration(ins, outs);
    return noErr;
}

void InterfaceAU::applyIOConfiguration(uint32_t inputs, uint32_t outputs) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    updateIOConfiguration(inputs, outputs);
    // The audio base rebuilds only when the instrument's buses change; a format change on a
    // bus changes the blocks too.
    if (!m_pInstrument || !m_pInstrumentInputs || !m_pInstrumentOutputs) return;
    // The new blocks must exist before onIOConfigChanged, so that the instrument finds the new
    // layout when it is told. The lock keeps Render out until both are done.
    rebuildAudioBlocks();
    m_pInstrument->onIOConfigChanged();
}

void InterfaceAU::setupBusBlocks(AudioBlockArray& array, AudioUnitScope scope) {
    array.clear();
    AUScope& buses = GetScope(scope);
    for (UInt32 i = 0; i < buses.GetNumberOfElements(); ++i) {
        const uint32_t channels = buses.GetIOElement(i)->NumberChannels();
        auto* block = new AudioBlock();
        // The array takes the block before its buffers are allocated, so a throw from
        // allocateBuffers does not leave it without a holder. Zero frames are requested, as Render
        // points the blocks at other memory for each call.
        array.m_blocks.push_back(block);
        block->allocateBuffers(channels, 0);
        block->setBusType(busTypeOfChannels(channels));
    }
}

void InterfaceAU::setupInputAudioBlocks(AudioBlockArray& array) { setupBusBlocks(array, kAudioUnitScope_Input); }

void InterfaceAU::setupOutputAudioBlocks(AudioBlockArray& array) { setupBusBlocks(array, kAudioUnitScope_Output); }

// ---- reset, latency, tail, user interface ----

OSStatus InterfaceAU::Reset(AudioUnitScope scope, AudioUnitElement element) {
    MusicDeviceBase::Reset(scope, element);
    // Taken after the base class reset and held while the instrument and converters clear their
    // state, so no block is rendered from a half-reset state.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_pInstrument) m_pInstrument->onAudioReset();
    if (m_bResampling) {
        m_converters.m_in.resetAllChannels();
        m_converters.m_out.resetAllChannels();
    }
    return noErr;
}

Float64 InterfaceAU::GetLatency() {
    // The rate is read once, so the zero test and the division see the same value even if another
    // thread changes it. A latency of 480 samples at 48000 Hz gives 0.01 seconds.
    const uint32_t rate = m_iInternalRate.load(std::memory_order_relaxed);
    if (!m_pInstrument || rate == 0) return 0.0;
    return Float64(m_pInstrument->getLatency()) / Float64(rate);
}

Float64 InterfaceAU::GetTailTime() {
    const uint32_t rate = m_iInternalRate.load(std::memory_order_relaxed);
    if (!m_pInstrument || rate == 0) return 0.0;
    return Float64(m_pInstrument->getTailSamples()) / Float64(rate);
}

// A count of 0xFFFFFFFF means no tail support is reported, as does a missing instrument; a count
// of 0 still reports support.
bool InterfaceAU::SupportsTail() { return m_pInstrument && m_pInstrument->getTailSamples() != 0xFFFFFFFFu; }

void InterfaceAU::onLatencyChanged() { PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0); }

void InterfaceAU::GetUIComponentDescs(AudioComponentDescription* outDescs) {
    if (outDescs) *outDescs = {0, m_iSubtype, kManufacturer, 0, 0};
}

// ---- transport ----

void InterfaceAU::getInterfaceTimeInfo(TimeInfo& info) {
    info.m_iFlags = 0;
    const HostCallbackInfo& host = mHostCallbackInfo;
    if (host.beatAndTempoProc) {
        Float64 beat = 0.0, tempo = 0.0;
        if (host.beatAndTempoProc(host.hostUserData, &beat, &tempo) == noErr) {
            info.m_position = beatTickTimeFromBeats(beat);
            // The range test also drops NaN and infinite tempos, while the beat position is taken
            // in any case.
            if (tempo > 0.0 && tempo < 1.0e6) info.m_fTempo = float(tempo);
        }
    }
    if (host.musicalTimeLocationProc) {
        UInt32 toNextBeat = 0, denominator = 0;
        Float32 numerator = 0.f;
        Float64 downBeat = 0.0;
        if (host.musicalTimeLocationProc(host.hostUserData, &toNextBeat, &numerator, &denominator, &downBeat) == noErr) {
            // A meter the clock cannot count in keeps its default.
            if (numerator >= 1.f && numerator < 65536.f) info.m_iNumerator = uint32_t(numerator);
            if (denominator >= 1 && denominator < 65536) info.m_iDenominator = denominator;
            info.m_barStart = beatTickTimeFromBeats(downBeat);
            info.m_iFlags |= TimeInfo::eBarStartValid | TimeInfo::eTimeSigValid;
        }
    }
    if (host.transportStateProc) {
        Boolean playing = 0, changed = 0, cycling = 0;
        Float64 sample = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
        if (host.transportStateProc(host.hostUserData, &playing, &changed, &sample, &cycling, &cycleStart, &cycleEnd) ==
            noErr) {
            if (playing) info.m_iFlags |= TimeInfo::ePlaying;
            if (cycling) info.m_iFlags |= TimeInfo::eCycleActive;
            info.m_cycleStart = beatTickTimeFromBeats(cycleStart);
            info.m_cycleEnd = beatTickTimeFromBeats(cycleEnd);
            // The cycle bounds count as valid whenever the host answered; whether cycling is on is
            // told separately by eCycleActive.
            info.m_iFlags |= TimeInfo::eCycleValid;
        }
    }
}

// ---- MIDI ----

void InterfaceAU::pushEvent(const Event& e) {
    // The audio thread never grows the pool; another thread may (std::bad_alloc when it cannot).
    BufferedEvent* b = m_inputPool.allocateNoGrow();
    if (!b) b = m_inputPool.allocateGrowing();
    b->m_event = e;
    b->m_pStackLink = b->m_pPrev = b->m_pNext = nullptr;
    // Pushing hands the entry over, so its event and links must be complete by then.
    m_inputStack.push(b);
}

OSStatus InterfaceAU::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame) {
    // System messages, from 0xF0 up, carry no channel and are dropped without an error. For the
    // rest, the channel fills the low four bits: status 0x90 on channel 2 becomes 0x92.
    if (status >= 0xF0 || !(m_iEventFeatureMask & eFeatureMidiIn)) return noErr;
    MidiEvent e(inStartFrame, UInt8(status | (channel & 0x0F)), data1 & 0x7F, data2 & 0x7F);
    e.m_midi.m_iPortMask = m_iMidiPortMask;
    e.m_midi.m_fTuning = 0.f;
    pushEvent(e);
    return noErr;
}

OSStatus InterfaceAU::StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID* outNoteInstanceID,
                                UInt32 inOffsetSampleFrame, const MusicDeviceNoteParams& inParams) {
    if (!(m_iEventFeatureMask & eFeatureMidiIn)) return noErr;
    // Checked before any conversion, because turning NaN into an int is undefined.
    if (!std::isfinite(inParams.mPitch) || !std::isfinite(inParams.mVelocity)) return kAudio_ParamError;
    const double rounded = roundHalfEven(inParams.mPitch);
    const bool clamped = rounded > 127.0 || rounded < 0.0;
    const int note = int(std::clamp(rounded, 0.0, 127.0));
    const int velocity = int(std::clamp(roundHalfEven(inParams.mVelocity), 0.0, 127.0));
    MidiEvent e(inOffsetSampleFrame, 0x90, uint8_t(note), uint8_t(velocity));
    e.m_midi.m_iPortMask = 0;
    // For a pitch that rounds into 0 to 127, the tuning is what rounding took away: 60.25 plays
    // note 60 with +0.25, and 60.75 plays note 61 with -0.25.
    e.m_midi.m_fTuning = float(double(inParams.mPitch) - rounded + (clamped ? 1.0 : 0.0));
    pushEvent(e);
    // The note number serves as the instance ID, so StopNote can rebuild the note from the ID
    // alone. Two starts that round to the same note therefore share one ID.
    if (outNoteInstanceID) *outNoteInstanceID = NoteInstanceID(note);
    return noErr;
}

OSStatus InterfaceAU::StopNote(MusicDeviceGroupID, NoteInstanceID inNoteInstanceID, UInt32 inOffsetSampleFrame) {
    if (!(m_iEventFeatureMask & eFeatureMidiIn)) return noErr;
    MidiEvent e(inOffsetSampleFrame, 0x80, uint8_t(inNoteInstanceID & 0x7F), 0);
    e.m_midi.m_iPortMask = 0;
    e.m_midi.m_fTuning = 0.f;
    pushEvent(e);
    return noErr;
}

// ---- notifications ----

void InterfaceAU::touchAutomationParameter(uint32_t index, eThread) {
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_BeginParameterChangeGesture;
    e.mArgument.mParameter = {GetComponentInstance(), index, kAudioUnitScope_Global, 0};
    AUEventListenerNotify(nullptr, nullptr, &e);
}

void InterfaceAU::releaseAutomationParameter(uint32_t index, eThread) {
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_EndParameterChangeGesture;
    e.mArgument.mParameter = {GetComponentInstance(), index, kAudioUnitScope_Global, 0};
    AUEventListenerNotify(nullptr, nullptr, &e);
}

// The new value is not passed on: the notice only names the parameter, and listeners fetch the
// value themselves.
void InterfaceAU::changeAutomationParameter(uint32_t index, float, eThread) {
    const AudioUnitParameter p{GetComponentInstance(), index, kAudioUnitScope_Global, 0};
    AUParameterListenerNotify(nullptr, nullptr, &p);
}

void InterfaceAU::onProgramNameChange(int program) {
    // The current preset is refreshed before the list notice, so a host that reads both finds the
    // new name. A program of -1 skips this and becomes element 0xFFFFFFFF, the same one
    // onPresetDataChange sends.
    if (program >= 0 && GetCurrentPreset().presetNumber == program) updatePresetInfo(true);
    PropertyChanged(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, AudioUnitElement(program));
}

void InterfaceAU::onPresetDataChange() {
    PropertyChanged(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0xFFFFFFFFu);
}

void InterfaceAU::onParameterInfoChange(long index, eParameterInfoChange) {
    // An index of 0 or more reports one parameter's info; a negative one reports the whole list as
    // changed.
    if (index >= 0) PropertyChanged(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, AudioUnitElement(index));
    else PropertyChanged(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0xFFFFFFFFu);
}

void InterfaceAU::updatePresetInfo(bool notify) {
    if (!m_pInstrument) return;
    std::string name;
    m_pInstrument->getProgramName(-1, name);
    ZT::MACOS::CFStringRef s = makeString(name);
    // A state that no listed preset holds is a user preset to the host: known by its name, with
    // a negative number. A unit without program slots lists nothing to hold it.
    uint32_t program = 0;
    const bool held = m_pInstrument->getCurrentProgram(program);
    // With 8 listed presets, a held program 3 is set as factory preset 3, but a held program 9
    // goes the user preset way. Without program slots, a held program is accepted whatever its
    // number.
    if (held && (program < listedPresetCount() || m_iProgramCount == 0))
        SetAFactoryPresetAsCurrent({SInt32(program), s});
    else
        setPresentPreset(kNoFactoryPreset, s);
    // Gives back the reference from makeString, after either branch has used the string.
    s->release();
    if (notify) {
        // Counted before the notices go out, so code that runs in response to them already sees
        // the new count.
        ++m_iPresetAnnouncements;
        PropertyChanged(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0);
        PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
    }
}

}  // namespace ZT::AB
