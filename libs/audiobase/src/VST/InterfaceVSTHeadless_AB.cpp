/*
 * Adapts an instrument to a VST 2 host without an editor: host calls arrive through dispatcher,
 * the parameter calls and processReplacing, and end in calls on m_pInstrument. Events from
 * processEvents wait in m_pPendingMidi until the next block turns them into timed input events and
 * renders into the host's own buffers. Program, chunk and vendor calls hold a StateLock, and
 * notifications raised while the state is held are queued by notifyHost for sendQueuedNotices.
 * setBlockSize must have run before a null host output can be replaced by a scratch buffer, and
 * deInit frees those buffers again.
 */
#include "InterfaceVSTHeadless_AB.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Assertion_GP.h"
#include "IInstrument_AB.h"

namespace ZT::AB {

namespace {

// Copies text into a host buffer of `bytes` bytes, terminator included.
void copyText(char* dst, const std::string& text, size_t bytes) {
    if (!dst || bytes == 0) return;
    // One byte is kept for the terminator: a text of 20 bytes going into a buffer of 8 leaves 7
    // bytes and a zero at index 7.
    const size_t n = std::min(text.size(), bytes - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}

// Runs f and turns an exception into the given fallback value. The host's code is not prepared for
// C++ exceptions, and since the wrapper is noexcept, one that got past the catch would end the
// process.
template <class F>
auto guarded(F&& f, decltype(f()) failed) noexcept -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        return failed;
    }
}

// Marks the audio thread as real-time for assertions during one call.
struct RealtimeMark {
    // The destructor clears the mark on every way out of the scope, an exception included.
    RealtimeMark() { ZT::GP::Assertion::setThreadAsRealtimeThread(); }
    ~RealtimeMark() { ZT::GP::Assertion::clearRealtimeThread(); }
};

constexpr VstInt32 kTimeFilter = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                                 kVstCyclePosValid | kVstTimeSigValid;  // 0x3E02
static_assert(kTimeFilter == 0x3E02);

}  // namespace

InterfaceVSTHeadless::InterfaceVSTHeadless(const ConfigVST2& config)
    : AudioEffectX(config.m_hostCallback, VstInt32(config.m_iNumPrograms), VstInt32(config.m_iNumParameters)),
      InterfaceBase(config.m_iNumInputs, config.m_iNumOutputs),
      m_hostCallback(config.m_hostCallback) {
    setNumInputs(VstInt32(config.m_iNumInputs));
    setNumOutputs(VstInt32(config.m_iNumOutputs));
    setUniqueID(VstInt32(config.m_iUniqueId));
    setParameterCount(config.m_iNumParameters);
    // Both arrays hold one pointer per output, at least one, and start as nulls. The channel
    // buffers behind m_ppOutputScratch come later from setBlockSize.
    m_ppOutputScratch = new float*[std::max(1u, config.m_iNumOutputs)]();
    m_ppOutputPointers = new float*[std::max(1u, config.m_iNumOutputs)]();
    m_pPendingMidi = std::make_unique<PendingMidiEvent[]>(kMaxPendingMidiEvents);
    setTransport(std::make_shared<SyncedClock>(this, 120.f));
    // Comes last because it calls the host through this object, whose channel counts and id are
    // set by now.
    m_hostInfo.init(this);
}

InterfaceVSTHeadless::~InterfaceVSTHeadless() {
    // Frees the channel buffers while the array that points to them still exists. An earlier
    // close() does no harm, because deInit leaves null pointers behind.
    InterfaceVSTHeadless::deInit();
    delete[] m_ppOutputScratch;
    delete[] m_ppOutputPointers;
}

bool InterfaceVSTHeadless::init() {
    if (!InterfaceBase::init()) return false;
    updateInitialDelay();
    return true;
}

void InterfaceVSTHeadless::deInit() {
    m_iPendingMidiCount.store(0);
    InterfaceBase::deInit();
    if (m_ppOutputScratch)
        for (uint32_t c = 0; c < m_iNumOutputs; ++c) {
            delete[] m_ppOutputScratch[c];
            m_ppOutputScratch[c] = nullptr;
        }
    // With the buffers gone the size must return to 0; otherwise setBlockSize would take the same
    // block size for covered and return without allocating.
    m_iLargestBlockSize = 0;
}

void InterfaceVSTHeadless::close() { deInit(); }

void InterfaceVSTHeadless::updateInitialDelay() {
    if (!m_pInstrument) return;
    const uint32_t latency = m_pInstrument->getLatency();
    uint32_t delay = latency;
    // The instrument states its latency in frames at the internal rate, while the host counts at
    // its own. With 44100 outside, 48000 inside and a latency of 64, the result is 0.91875 * 64 =
    // 58.8, cut to 58. An internal rate of 0 skips the division and passes the latency on
    // unchanged.
    if (m_iHostRate != m_iInternalRate && m_iInternalRate)
        delay = uint32_t((float(m_iHostRate) / float(m_iInternalRate)) * float(latency));
    setInitialDelay(VstInt32(delay));
}

// ---- dispatcher ----

VstIntPtr InterfaceVSTHeadless::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // The whole switch runs inside guarded, so an exception thrown below it becomes the answer 0.
    // The editor opcodes end here with 0, both idle opcodes drive pollEventLoop, and what the
    // switch does not answer goes on to AudioEffectX, which calls the virtual methods below.
    return guarded(
        [&]() -> VstIntPtr {
            switch (opcode) {
                case effEditGetRect:
                case effEditOpen:
                case effEditClose: return 0;
                case effEditIdle:
                case effIdle: pollEventLoop(); return 1;
                case effCanDo:
                    // Answered ahead of canDo, which does not list this string and would give 0.
                    if (ptr && std::strcmp(static_cast<const char*>(ptr), "DLVCallbacks") == 0) return 1;
                    break;
                default: break;
            }
            return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        },
        VstIntPtr(0));
}

// The answers follow the VST 2 convention: 1 for yes, -1 for a definite no, 0 for don't know.
VstInt32 InterfaceVSTHeadless::canDo(const char* text) {
    if (!text) return 0;
    static const char* const kYes[] = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
                                       "receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
                                       "conformsToWindowRules"};
    for (const char* s : kYes)
        if (std::strcmp(text, s) == 0) return 1;
    if (std::strcmp(text, "offline") == 0 || std::strcmp(text, "noRealTime") == 0) return -1;
    return 0;
}

// The tests run in order of priority: a synth is reported as one whatever its channels, and an
// effect with 6 inputs and 8 outputs counts as surround because the inputs are tested first.
VstInt32 InterfaceVSTHeadless::getPlugCategory() {
    if (m_effect.flags & effFlagsIsSynth) return kPlugCategSynth;
    if (m_effect.numInputs == 6) return kPlugSurroundFx;
    if (m_effect.numOutputs == 8) return kPlugCategSpacializer;
    return kPlugCategEffect;
}

// The answer is true even when no product name is set and the text is empty, so a caller that
// needs a name must look at the first character, as getClassId does.
bool InterfaceVSTHeadless::getEffectName(char* name) {
    copyText(name, ZT::VST2::s_pProductName ? ZT::VST2::s_pProductName : "", kVstMaxEffectNameLen);
    return true;
}

bool InterfaceVSTHeadless::getProductString(char* text) {
    copyText(text, ZT::VST2::s_pProductName ? ZT::VST2::s_pProductName : "", kVstMaxEffectNameLen);
    return true;
}

bool InterfaceVSTHeadless::getVendorString(char* text) {
    copyText(text, kVendorName, kVstMaxVendorStrLen);
    return true;
}

// The module's version belongs to the application layer, which overrides this.
VstInt32 InterfaceVSTHeadless::getVendorVersion() { return 0; }

// ---- life cycle ----

void InterfaceVSTHeadless::setSampleRate(float sampleRate) {
    AudioEffect::setSampleRate(sampleRate);
    // Converting a float beyond the range of uint32_t is undefined, so zero, negative and too
    // large rates are passed on as 0. NaN fails both comparisons and becomes 0 as well. The delay
    // is computed afterwards because it depends on the ratio of the rates.
    notifySampleRateChange(sampleRate > 0.f && sampleRate < 4.0e9f ? uint32_t(sampleRate) : 0u);
    updateInitialDelay();
}

// Main thread, while suspended: the scratch buffers grow here, never on the audio thread. A size
// beyond any host's blocks would take gigabytes of zeroed memory: the buffers stay as they are.
void InterfaceVSTHeadless::setBlockSize(VstInt32 blockSize) {
    AudioEffect::setBlockSize(blockSize);
    // The base class has the new size by now; the rest concerns the scratch buffers, which grow
    // but do not shrink here. After 512, a call with 256 returns at this point and the 512-frame
    // buffers stay in use.
    if (blockSize <= 0 || uint32_t(blockSize) <= m_iLargestBlockSize || uint32_t(blockSize) > kMaxBlockSize) return;
    // processReplacing tries this same lock and gives silence when it fails, so no block is using
    // a buffer while it is exchanged.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (uint32_t c = 0; c < m_iNumOutputs; ++c) {
        // The new buffer is allocated before the old one is deleted: if new throws, the channel
        // keeps what it had. m_iLargestBlockSize is raised after the loop for the same reason, so
        // that it does not promise a length some channel lacks.
        float* fresh = new float[size_t(blockSize)]();
        delete[] m_ppOutputScratch[c];
        m_ppOutputScratch[c] = fresh;
    }
    m_iLargestBlockSize = uint32_t(blockSize);
}

void InterfaceVSTHeadless::resume() {
    updateInitialDelay();
    m_bResumed = true;
    wantEvents(1);
}

void InterfaceVSTHeadless::suspend() {
    // The flag falls first, so that parameter changes go straight to the instrument from here on.
    // Events left over are dropped, and the lock then waits for a block in progress before the
    // instrument and the converters are reset.
    m_bResumed = false;
    m_iPendingMidiCount.store(0);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_pInstrument) m_pInstrument->onAudioReset();
    if (m_bResampling) {
        m_converters.m_in.resetAllChannels();
        m_converters.m_out.resetAllChannels();
    }
}

VstInt32 InterfaceVSTHeadless::startProcess() {
    if (m_pInstrument) m_pInstrument->onAudioProcessingStart();
    return 0;
}

VstInt32 InterfaceVSTHeadless::stopProcess() {
    if (m_pInstrument) m_pInstrument->onAudioProcessingStop();
    return 0;
}

// Needs both the host's resume and the base class's own condition. processReplacing asks the base
// class directly, as it has just set m_bResumed itself.
bool InterfaceVSTHeadless::isAudioRunning() const { return m_bResumed.load() && InterfaceBase::isAudioRunning(); }

// Only channel messages reach the instrument; anything beyond the storage is dropped.
VstInt32 InterfaceVSTHeadless::processEvents(VstEvents* events) {
    if (!events) return 1;
    // Starts at the count already stored, so several calls ahead of one block add up instead of
    // overwriting each other.
    uint32_t n = m_iPendingMidiCount.load(std::memory_order_relaxed);
    const VstInt32 count = std::max(0, events->numEvents);
    for (VstInt32 i = 0; i < count && n < kMaxPendingMidiEvents; ++i) {
        const VstEvent* ev = events->events[i];
        if (!ev || ev->type != kVstMidiType) continue;
        const auto* me = reinterpret_cast<const VstMidiEvent*>(ev);
        const uint8_t status = uint8_t(me->midiData[0]);
        // A note-on 0x90 passes; a clock tick 0xF8 or a stray data byte such as 0x40 is skipped.
        if (status < 0x80 || status > 0xEF) continue;
        m_pPendingMidi[n++] = {me->deltaFrames, status, uint8_t(me->midiData[1]), uint8_t(me->midiData[2]),
                               int8_t(me->detune)};
    }
    // The release store publishes the records written above: prepareProcessAudio loads the count
    // with acquire and so finds them complete.
    m_iPendingMidiCount.store(n, std::memory_order_release);
    return 1;
}

// ---- audio ----

void InterfaceVSTHeadless::silence(float** outputs, VstInt32 frames) {
    if (!outputs || frames <= 0) return;
    for (uint32_t c = 0; c < uint32_t(std::max(0, m_effect.numOutputs)); ++c)
        if (outputs[c]) std::memset(outputs[c], 0, sizeof(float) * size_t(frames));
}

void InterfaceVSTHeadless::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    RealtimeMark mark;
    // A host that asks for audio without having called resume counts as running from here on,
    // which also decides the path setParameter takes.
    m_bResumed = true;
    const uint32_t frames = sampleFrames > 0 ? uint32_t(sampleFrames) : 0;
    bool done = false;
    try {
        // The body runs once. A break is the way out for a block that cannot be rendered: done
        // stays false and the outputs are silenced below.
        do {
            if (!InterfaceBase::isAudioRunning() || !m_pInstrument || frames == 0) break;
            if (m_bOverloadWatchdog) {
                // The load must reach the threshold in two blocks running before the countdown
                // starts to fall. Once the instrument has declined to act, it is asked again after
                // one second's worth of overloaded frames: at 48000 Hz with blocks of 480, that is
                // 100 blocks later.
                if (m_fOverloadThreshold > m_fSmoothedLoad) {
                    m_iOverloadBlocks = 0;
                } else if (++m_iOverloadBlocks >= 2) {
                    m_iFramesToOverloadCheck -= int32_t(frames);
                    if (m_iFramesToOverloadCheck <= 0) {
                        m_iFramesToOverloadCheck = int32_t(m_iHostRate);
                        // When the instrument reacts, this block is given up as silence, and load
                        // and countdown start again from 0. When it does not, the load is set to
                        // the threshold, which still counts as overloaded because the test above
                        // asks for a threshold strictly greater.
                        if (m_pInstrument->onCPUOverload()) {
                            ++m_iOverloadCount;
                            m_fSmoothedLoad = 0.f;
                            m_iFramesToOverloadCheck = 0;
                            break;
                        }
                        m_fSmoothedLoad = m_fOverloadThreshold;
                    }
                }
            }
            // The audio thread must not wait for a thread that is resetting the instrument or
            // exchanging buffers, so a lock that is taken costs one silent block.
            std::unique_lock<std::recursive_mutex> lock(m_lock, std::try_to_lock);
            if (!lock.owns_lock() || !m_pCurrentHostOutputs) break;

            const uint32_t mode = getCurrentProcessLevel() == kVstProcessLevelOffline ? eProcessOffline : eProcessRealtime;
            // The level is asked for in each block that gets this far, but onProcessModeChanged
            // runs just on a change, under the lock and before the block is prepared.
            if (mode != m_iProcessMode) {
                m_iProcessMode = mode;
                onProcessModeChanged(eProcessMode(mode));
            }
            prepareProcessAudio(frames);

            if (m_pCurrentHostInputs) {
                uint32_t next = 0;
                // The blocks borrow the host's pointers, with no samples copied here. Blocks of 2
                // and 1 channels take inputs 0 to 1 and input 2; a block that would reach past
                // m_iNumInputs gets null, which keeps the pointer arithmetic within the host's
                // array.
                for (AudioBlock* b : m_pCurrentHostInputs->m_blocks) {
                    const uint32_t ch = b->getNumChannels();
                    b->wrapBuffers(inputs && next + ch <= m_iNumInputs ? inputs + next : nullptr, frames);
                    next += ch;
                }
                m_pCurrentHostInputs->m_iFrames = m_pCurrentHostInputs->m_iAllocatedFrames = frames;
                m_pCurrentHostInputs->m_iAdvanced = 0;
            }
            // Null host outputs get the scratch buffers while they are long enough.
            for (uint32_t c = 0; c < m_iNumOutputs; ++c) {
                float* p = outputs ? outputs[c] : nullptr;
                // A block longer than the scratch buffers must not use them, so a null host output
                // stays null in that case.
                m_ppOutputPointers[c] = p ? p : (frames <= m_iLargestBlockSize ? m_ppOutputScratch[c] : nullptr);
            }
            uint32_t next = 0;
            for (AudioBlock* b : m_pCurrentHostOutputs->m_blocks) {
                const uint32_t ch = b->getNumChannels();
                b->wrapBuffers(next + ch <= m_iNumOutputs ? m_ppOutputPointers + next : nullptr, frames);
                next += ch;
            }
            m_pCurrentHostOutputs->m_iFrames = m_pCurrentHostOutputs->m_iAllocatedFrames = frames;
            m_pCurrentHostOutputs->m_iAdvanced = 0;

            processAudio();

            for (AudioBlock* b : m_pCurrentHostOutputs->m_blocks) {
                // The full frame count is set before the zeroing, and a channel reported as
                // disconnected is cleared so that the host does not hear what its buffer held
                // before.
                b->setFrames(frames);
                for (uint32_t c = 0; c < b->getNumChannels(); ++c)
                    if (b->isChannelDisconnected(c)) b->zeroChannel(c);
            }
            done = true;
        } while (false);
    } catch (...) {
        done = false;
    }
    // Reached by a break as well as by an exception. A block that failed halfway may have written
    // part of its output, which this overwrites.
    if (!done) silence(outputs, VstInt32(frames));
    // The events belonged to this block whether or not it was rendered; kept, they would sound
    // late in the next one.
    m_iPendingMidiCount.store(0, std::memory_order_relaxed);
}

void InterfaceVSTHeadless::prepareProcessAudio(uint32_t frames) {
    TimeInfo info;
    getInterfaceTimeInfo(info);
    if (SyncedClock* clock = getClock()) {
        // The clock is synced even when the host gave no time, in which case info still has its
        // defaults. Its events enter m_inputEvents ahead of the MIDI below.
        clock->syncTo(info, frames, false);
        clock->createEvents(m_inputEvents, m_iEventFeatureMask);
    }
    const uint32_t pending = m_iPendingMidiCount.load(std::memory_order_acquire);
    if ((m_iEventFeatureMask & eFeatureMidiIn) && pending) {
        const uint32_t last = frames ? frames - 1 : 0;
        for (uint32_t i = 0; i < pending; ++i) {
            const PendingMidiEvent& me = m_pPendingMidi[i];
            const uint8_t status = me.status;
            // The offset is forced into the block: in 512 frames, -3 becomes 0 and 600 becomes
            // 511. The scaling follows the clamp, so with a ratio of 0.5 the frame 511 becomes
            // 255.
            uint32_t frame = std::min(uint32_t(std::max(0, me.deltaFrames)), last);
            if (m_bEventFrameScaling) frame = uint32_t(double(frame) * m_dEventFrameRatio);
            MidiEvent m(frame, status, me.data1 & 0x7F, me.data2 & 0x7F);
            const uint8_t kind = status & 0xF0;
            // Maps the detune of a note-on or note-off to a fraction: -64 gives 0, 63 gives 127 /
            // 128, about 0.99. A detune of 0 would give 0.5 and is skipped, leaving the event's
            // own default.
            if ((kind == 0x80 || kind == 0x90) && me.detune != 0) m.m_midi.m_fTuning = (float(me.detune) + 64.f) / 128.f;
            if (BufferedEvent* b = m_inputEvents.insertMidiEvent(frame, m)) b->m_event.m_midi.m_iPortMask = m_iMidiPortMask;
        }
    }
    // The base class goes last, when the clock and MIDI events of this block are already in
    // m_inputEvents.
    InterfaceBase::prepareProcessAudio(frames);
}

void InterfaceVSTHeadless::getInterfaceTimeInfo(TimeInfo& info) {
    const VstTimeInfo* t = getTimeInfo(kTimeFilter);
    // Without an answer from the host, info is left as the caller made it.
    if (!t) return;
    // A field counts just when its flag is set, whatever the filter asked for, since a host may
    // fill in less. Positions are in quarter notes: in 4/4, a ppqPos of 5 with a barStartPos of 4
    // is the second beat of the second bar.
    info.m_position = (t->flags & kVstPpqPosValid) ? BeatTickTime::fromQuarterNotes(t->ppqPos) : BeatTickTime{};
    info.m_fTempo = (t->flags & kVstTempoValid) ? float(t->tempo) : 120.f;
    if (t->flags & kVstBarsValid) {
        info.m_barStart = BeatTickTime::fromQuarterNotes(t->barStartPos);
        info.m_iFlags |= TimeInfo::eBarStartValid;
    }
    if (t->flags & kVstCyclePosValid) {
        info.m_cycleStart = BeatTickTime::fromQuarterNotes(t->cycleStartPos);
        info.m_cycleEnd = BeatTickTime::fromQuarterNotes(t->cycleEndPos);
        info.m_iFlags |= TimeInfo::eCycleValid;
    }
    if (t->flags & kVstTransportPlaying) info.m_iFlags |= TimeInfo::ePlaying;
    if (t->flags & kVstTransportCycleActive) info.m_iFlags |= TimeInfo::eCycleActive;
    if (t->flags & kVstTimeSigValid) {
        // Both parts of the signature are kept at 1 or more, so later arithmetic does not meet a
        // zero or a negative value turned into a huge unsigned one.
        info.m_iNumerator = uint32_t(std::max(1, t->timeSigNumerator));
        info.m_iDenominator = uint32_t(std::max(1, t->timeSigDenominator));
        info.m_iFlags |= TimeInfo::eTimeSigValid;
    }
}

// ---- parameters ----

// The host reads back what it set at once (generic editors, automation write, saving), so an
// instrument that takes values from any thread gets them now and forwards them to its DSP through
// the audio thread; other instruments get a pending change for the next block. Either way the
// memory and the next block's work are bounded by the parameter count, not by the calls. A value
// that is not a finite number leaves the parameter as it is.
void InterfaceVSTHeadless::setParameter(VstInt32 index, float value) {
    try {
        if (!(m_iEventFeatureMask & eFeatureParamEvents) || index < 0 || !m_pInstrument) return;
        if (!std::isfinite(value)) return;
        // A suspended instance runs no block that would pick up a pending change, so it takes the
        // value directly whatever kind of instrument it is.
        if (!m_bResumed.load() || m_pInstrument->takesParameterValuesAtOnce())
            m_pInstrument->setParameterValue(uint32_t(index), value, eThreadHost);
        else
            postParameterChange(uint32_t(index), value);
    } catch (...) {
        // The change is lost; the host entry must not throw.
    }
}

float InterfaceVSTHeadless::getParameter(VstInt32 index) {
    return guarded([&] { return m_pInstrument && index >= 0 ? m_pInstrument->getParameterValue(uint32_t(index)) : 0.f; }, 0.f);
}

void InterfaceVSTHeadless::getParameterName(VstInt32 index, char* text) {
    if (!text) return;
    *text = 0;
    if (!m_pInstrument || index < 0) return;
    ParameterInfo info;
    info.m_iNameLengthHint = 16;
    m_pInstrument->getParameterInfo(uint32_t(index), info);
    copyText(text, info.m_sName, 17);
}

void InterfaceVSTHeadless::getParameterLabel(VstInt32 index, char* label) {
    if (!label) return;
    *label = 0;
    if (!m_pInstrument || index < 0) return;
    ParameterInfo info;
    m_pInstrument->getParameterInfo(uint32_t(index), info);
    copyText(label, info.m_sUnitLabel, 8);
}

void InterfaceVSTHeadless::getParameterDisplay(VstInt32 index, char* text) {
    if (!text) return;
    *text = 0;
    if (!m_pInstrument || index < 0) return;
    std::string s;
    // When the instrument cannot format the value, the host reads the empty string set at the
    // start.
    if (m_pInstrument->getParameterAsString(uint32_t(index), m_pInstrument->getParameterValue(uint32_t(index)), s))
        copyText(text, s, 16);
}

bool InterfaceVSTHeadless::string2parameter(VstInt32 index, char* text) {
    if (!m_pInstrument || !text || index < 0 || index >= getNumParams()) return false;
    float v = 0.f;
    // A text that does not parse, or parses to infinity or NaN, is refused before the parameter is
    // touched. True means the value was accepted; on a running instance it may still be pending.
    if (!m_pInstrument->getParameterFromString(uint32_t(index), text, v) || !std::isfinite(v)) return false;
    // The same way as a host's setParameter, so a running instance's DSP is not written here.
    if (!m_bResumed.load() || m_pInstrument->takesParameterValuesAtOnce())
        m_pInstrument->setParameterValue(uint32_t(index), v, eThreadHost);
    else
        postParameterChange(uint32_t(index), v);
    return true;
}

bool InterfaceVSTHeadless::canParameterBeAutomated(VstInt32 index) {
    return guarded(
        [&] {
            if (!m_pInstrument || index < 0 || index >= getNumParams()) return false;
            ParameterInfo info;
            m_pInstrument->getParameterInfo(uint32_t(index), info);
            return info.m_bAutomatable;
        },
        false);
}

bool InterfaceVSTHeadless::getParameterProperties(VstInt32 index, VstParameterProperties* props) {
    if (!m_pInstrument || !props || index < 0 || index >= getNumParams()) return false;
    ParameterInfo info;
    info.m_iNameLengthHint = 63;
    m_pInstrument->getParameterInfo(uint32_t(index), info);
    copyText(props->label, info.m_sName, 64);
    // The instrument is asked a second time because the length hint is an input: with 7 it can
    // shorten the name itself, where copyText could merely cut off the long one.
    ParameterInfo shortInfo;
    shortInfo.m_iNameLengthHint = 7;
    m_pInstrument->getParameterInfo(uint32_t(index), shortInfo);
    copyText(props->shortLabel, shortInfo.m_sName, 8);
    // Two steps make a switch with the range 0 to 1. A count of 0 or 1 is treated as continuous
    // and gets float steps.
    if (info.m_iStepCount == 2) {
        props->flags = kVstParameterIsSwitch | kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
        props->minInteger = 0, props->maxInteger = 1;
        props->stepInteger = 1, props->largeStepInteger = 1;
    } else if (info.m_iStepCount <= 1) {
        props->flags = kVstParameterUsesFloatStep;
        props->stepFloat = 0.001f, props->smallStepFloat = 0.0001f, props->largeStepFloat = 0.01f;
    } else {
        props->flags = kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
        props->minInteger = 0, props->maxInteger = VstInt32(info.m_iStepCount);
        props->stepInteger = 1, props->largeStepInteger = 1;
    }
    return true;
}

// ---- programs ----

VstInt32 InterfaceVSTHeadless::getProgram() {
    if (!m_pInstrument) return 0;
    const StateLock state(this);
    return currentProgram();
}

// A host indexes its program slots with the answer, so it is always one of them. The last slot
// holds no preset: it stands for a state that no other slot holds (a preset from elsewhere, one
// whose file has gone, or one past the other slots in a long list). It is named after that state
// and selecting it loads nothing, so a host that selects the program it read back after
// restoring a chunk (as hosts do) never loads a preset over the state.
VstInt32 InterfaceVSTHeadless::currentProgram() const {
    uint32_t program = 0;
    const VstInt32 slots = getNumPrograms();
    if (slots <= 0) return 0;
    const VstInt32 unheld = slots - 1;
    // With 128 slots, unheld is 127: program 5 answers 5, while 127, 300 or no current program
    // answers 127. With a single slot, unheld is 0 and so is the answer. The caller must have
    // checked m_pInstrument.
    if (m_pInstrument->getCurrentProgram(program) && program < uint32_t(unheld)) return VstInt32(program);
    return unheld;
}

bool InterfaceVSTHeadless::isUnheldSlot(VstInt32 program) const {
    // A lone slot is exempt; otherwise a plug-in with one program could not have it selected at
    // all.
    return getNumPrograms() > 1 && program == getNumPrograms() - 1;
}

void InterfaceVSTHeadless::setProgram(VstInt32 program) {
    if (!m_pInstrument || program < 0 || isUnheldSlot(program)) return;
    const StateLock state(this);
    m_pInstrument->setProgram(uint32_t(program), eThreadHost);
}

void InterfaceVSTHeadless::setProgramName(const char* name) {
    if (!m_pInstrument || !name) return;
    const StateLock state(this);
    // Index -1 names the current program. strnlen bounds the read in case the host's text has no
    // terminator within the length.
    m_pInstrument->setProgramName(-1, std::string(name, strnlen(name, kVstMaxProgNameLen)));
}

void InterfaceVSTHeadless::getProgramName(char* name) {
    if (!name) return;
    *name = 0;
    if (!m_pInstrument) return;
    const StateLock state(this);
    std::string s;
    m_pInstrument->getProgramName(-1, s);
    copyText(name, s, kVstMaxProgNameLen);
}

// Only the host's program slots: the instrument's index -1 (the current program) is not one.
bool InterfaceVSTHeadless::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
    if (!m_pInstrument || !text || index < 0 || index >= getNumPrograms()) return false;
    const StateLock state(this);
    std::string s;
    // The last slot has a name just while it is the current one. Otherwise the text is empty, yet
    // the answer is true because the slot exists.
    if (!isUnheldSlot(index)) m_pInstrument->getProgramName(index, s);
    else if (currentProgram() == index) m_pInstrument->getProgramName(-1, s);
    copyText(text, s, kVstMaxProgNameLen);
    return true;
}

// ---- pins ----

namespace {
// Finds the bus a pin falls into by adding up channel counts. With a stereo bus followed by a mono
// bus, input pin 2 lies past the first bus (0 to 1) and becomes "In 2" and "I2", since buses are
// numbered from 1 for the host.
bool pinProperties(const InterfaceBase::BusPropertyCache& cache, bool input, uint32_t pin, uint32_t total,
                   VstPinProperties* props) {
    if (!props || pin >= total) return false;
    std::memset(props, 0, sizeof *props);
    const auto& buses = input ? cache.m_inputs : cache.m_outputs;
    uint32_t first = 0;
    for (size_t b = 0; b < buses.size(); ++b) {
        const uint32_t ch = channelsOfBusType(buses[b].m_iBusType);
        if (pin < first + ch) {
            const std::string n = std::to_string(b + 1);
            copyText(props->label, (input ? "In " : "Out ") + n, sizeof props->label);
            copyText(props->shortLabel, (input ? "I" : "O") + n, sizeof props->shortLabel);
            props->flags = kVstPinIsActive;
            // The stereo flag goes on the first pin of a pair; the second is left without it, as
            // the flag already speaks for both.
            if (ch == 2 && pin == first) props->flags |= kVstPinIsStereo;
            return true;
        }
        first += ch;
    }
    // A pin below the total that the cached buses do not cover still gets a label without a number
    // and counts as active.
    copyText(props->label, input ? "In" : "Out", sizeof props->label);
    props->flags = kVstPinIsActive;
    return true;
}
}  // namespace

bool InterfaceVSTHeadless::getInputProperties(VstInt32 index, VstPinProperties* props) {
    return index >= 0 && pinProperties(m_busProps, true, uint32_t(index), m_iNumInputs, props);
}

bool InterfaceVSTHeadless::getOutputProperties(VstInt32 index, VstPinProperties* props) {
    return index >= 0 && pinProperties(m_busProps, false, uint32_t(index), m_iNumOutputs, props);
}

// ---- chunks ----

VstInt32 InterfaceVSTHeadless::getChunk(void** data, bool isPreset) {
    if (!m_pInstrument || !data) return 0;
    const StateLock state(this);
    // The previous chunk is released here, so a pointer lent to the host lasts no longer than
    // until the next call. The memory stays with m_chunkStream; the host does not free it.
    m_chunkStream.m_storage.deInit();
    m_chunkStream.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(0x40000), size_t(0x40000));
    m_pInstrument->getChunk(m_chunkStream, isPreset);
    const int64_t n = m_chunkStream.getDataLength();
    // The size must fit the 32-bit answer. An empty, oversized or failed chunk answers 0 and
    // leaves the host's pointer as it was.
    if (n <= 0 || n > INT32_MAX || m_chunkStream.m_storage.getState() == ZT::GP::IStorage::eError) return 0;
    *data = m_chunkStream.getData();
    return VstInt32(n);
}

// The host may pass back the very buffer getChunk lent it, and the instrument may call the host
// while it reads (which may ask for a chunk again): the bytes are copied first, so nothing of
// ours is freed or rewritten under the reader. A refused chunk answers 0.
VstInt32 InterfaceVSTHeadless::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
    if (!m_pInstrument || !data || byteSize <= 0) return 0;
    const StateLock state(this);
    const auto* first = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> bytes(first, first + byteSize);
    ZT::GP::MemoryStream input;
    input.m_storage.init(ZT::GP::IStorage::eRead, bytes.data(), bytes.size());
    const bool accepted = m_pInstrument->setChunk(input, isPreset);
    const int64_t pos = input.m_storage.getPos64();
    input.m_storage.deInit();  // the bytes belong to the vector
    // An accepted chunk answers how far the instrument read, held within the input: 640 for a
    // chunk of 1000 bytes read up to 640.
    return accepted ? VstInt32(std::clamp<int64_t>(pos, 0, byteSize)) : 0;
}

// ---- vendor-specific ----

VstIntPtr InterfaceVSTHeadless::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float /*opt*/) {
    const StateLock state(this);
    // The high half of index is the operation, the low half the property id. The id then goes
    // through the virtual property methods, so layers derived from this class answer their own
    // ids.
    const uint32_t selector = uint32_t(index) >> 16;
    const uint32_t id = uint32_t(index) & 0xFFFF;
    // A read carries no size in the plain protocol; a host that passes one in value (above 0)
    // bounds the call by it: a record or answer that does not fit is refused, nothing written.
    const bool bounded = value > 0;
    switch (selector) {
        case kSelectorGet:
            // With the chunk property 48 of the layer above, whose record is 16 bytes, a host
            // passing 8 is refused, while 0 leaves the read unbounded.
            if (bounded && uint64_t(value) < getVendorSpecificRecordSize(id)) return 0;
            return getVendorSpecificProperty(id, ptr) ? 1 : 0;
        // A negative size is refused first, because as uint64_t it would turn into a huge length.
        case kSelectorSet: return value >= 0 && setVendorSpecificProperty(id, ptr, uint64_t(value)) ? 1 : 0;
        case kSelectorInfo: {
            if (bounded && uint64_t(value) < kInfoAnswerSize) return 0;
            uint64_t size = 0;
            bool writable = false;
            if (!getVendorSpecificPropertyInfo(id, size, writable)) return 0;
            if (ptr) {
                // The answer is packed by hand: 8 bytes of size, then one byte for writable. With
                // a null ptr the host learns just whether the property exists.
                std::memcpy(ptr, &size, sizeof size);
                static_cast<uint8_t*>(ptr)[sizeof size] = writable ? 1 : 0;
            }
            return 1;
        }
        default: return 0;
    }
}

bool InterfaceVSTHeadless::sendVendorSpecificError(std::string_view text) {
    // The length travels with the pointer because a string_view need not end in a zero. The record
    // goes straight to callHost: a queued notice would copy these 16 bytes but not the text they
    // point to, which may be gone by the time it is sent.
    struct {
        uint64_t m_iLength;
        const char* m_pText;
    } record{text.size(), text.data()};
    static_assert(sizeof record == 16);
    return callHost(audioMasterVendorSpecific, VstInt32((kSelectorGet << 16) | 50), 16, &record) == 1;
}

// ---- notifications sent after the state lock ----

bool InterfaceVSTHeadless::notifyHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, const void* data, size_t bytes,
                                      float opt) {
    // Outside the state lock the host is called at once and the result tells whether it answered
    // 1. Under the lock the notice is queued, since the host may call back in response, and true
    // then means no more than that it will be sent.
    if (!holdsState()) return callHost(opcode, index, value, const_cast<void*>(data), opt) == 1;
    std::lock_guard<std::mutex> guard(m_noticeLock);
    // One display or I/O update stands for any number of them.
    const bool once = opcode == audioMasterUpdateDisplay || opcode == audioMasterIOChanged;
    if (once && std::any_of(m_notices.begin(), m_notices.end(), [&](const Notice& n) { return n.opcode == opcode; }))
        return true;
    Notice n{opcode, index, value, opt, {}, data != nullptr};
    // The bytes are copied because the caller's buffer may not outlive this call.
    if (data) n.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    m_notices.push_back(std::move(n));
    return true;
}

void InterfaceVSTHeadless::sendQueuedNotices() {
    std::vector<Notice> notices;
    {
        // The list is taken out under the lock and sent without it. m_noticeLock is not recursive,
        // so a host that calls back and causes another notice would otherwise block in notifyHost.
        std::lock_guard<std::mutex> guard(m_noticeLock);
        notices.swap(m_notices);
    }
    for (Notice& n : notices) callHost(n.opcode, n.index, n.value, n.hasData ? n.data.data() : nullptr, n.opt);
}

// ---- notifications to the host ----

void InterfaceVSTHeadless::onProgramChange() {
    // Stores the host's slot, not the instrument's own program number, which may lie beyond the
    // slots.
    if (m_pInstrument) m_iCurProgram = currentProgram();
    notifyHost(audioMasterUpdateDisplay);
}
void InterfaceVSTHeadless::onProgramNameChange(int) { notifyHost(audioMasterUpdateDisplay); }
void InterfaceVSTHeadless::onPresetDataChange() { notifyHost(audioMasterUpdateDisplay); }
void InterfaceVSTHeadless::onParameterInfoChange(long, eParameterInfoChange) { notifyHost(audioMasterUpdateDisplay); }

void InterfaceVSTHeadless::onLatencyChanged() {
    // The delay is updated before the host is told, because the host reads it again in response.
    updateInitialDelay();
    notifyHost(audioMasterIOChanged);
}

void InterfaceVSTHeadless::touchAutomationParameter(uint32_t index, eThread thread) {
    // On the user interface thread the host is called directly; from other threads the gesture is
    // queued. Touch, change and release all choose by the same rule, so one gesture should stay on
    // one thread to keep its order.
    if (thread == eThreadGUI) notifyHost(audioMasterBeginEdit, VstInt32(index));
    else queueAutomationGesture(index, 0.f, Event::eTouch);
}

void InterfaceVSTHeadless::changeAutomationParameter(uint32_t index, float normalised, eThread thread) {
    if (thread == eThreadGUI) notifyHost(audioMasterAutomate, VstInt32(index), 0, nullptr, 0, normalised);
    else queueAutomationGesture(index, normalised, Event::eChange);
}

void InterfaceVSTHeadless::releaseAutomationParameter(uint32_t index, eThread thread) {
    if (thread == eThreadGUI) notifyHost(audioMasterEndEdit, VstInt32(index));
    else queueAutomationGesture(index, 0.f, Event::eRelease);
}

bool InterfaceVSTHeadless::sendMidiEvent(MidiEvent* event) {
    if (!event) return false;
    VstMidiEvent m{};
    m.type = kVstMidiType;
    m.byteSize = 24;
    m.deltaFrames = VstInt32(std::min(event->m_iFrame, m_iLargestBlockSize));
    const uint8_t status = event->getStatus();
    const uint8_t kind = status & 0xF0;
    int bytes = 1;
    // The length follows from the status: 0x93 takes 3 bytes, the program change 0xC5 takes 2, a
    // clock tick 0xF8 just 1. Bytes not filled stay 0, as the record starts out zeroed.
    if (kind == 0x80 || kind == 0x90 || kind == 0xA0 || kind == 0xB0 || kind == 0xE0 || status == 0xF2) bytes = 3;
    else if (kind == 0xC0 || kind == 0xD0 || status == 0xF1 || status == 0xF3) bytes = 2;
    m.midiData[0] = char(status);
    if (bytes >= 2) m.midiData[1] = char(event->getData1() & 0x7F);
    if (bytes >= 3) m.midiData[2] = char(event->getData2() & 0x7F);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&m);
    return sendVstEventsToHost(&list);
}

}  // namespace ZT::AB
