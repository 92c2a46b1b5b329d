/*
 * Runs an instrument inside a host block by block, at the host's sample rate or at a converted one
 * the instrument accepts. init fetches the instrument's block arrays, shapes them through setupIO
 * and marks audio as running; deInit undoes that and deletes the instrument. For each block
 * prepareProcessAudio collects the stacked parameter events, then processAudio applies pending
 * changes and masks, converts if needed, runs the instrument and measures the load.
 * Reconfiguration and teardown take m_lock to keep clear of a running block, while a second,
 * recursive lock guards the instance's state.
 */
#include "InterfaceBase_AB.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "FloatEnvScope_AB.h"
#include "IInstrument_AB.h"
#include "Timer_GP.h"

namespace ZT::AB {

namespace {
constexpr uint32_t kInputPoolCount = 1000;
constexpr uint32_t kAutomationPoolCount = 10;

// Resizes a vector of atomics, keeping old entries; new entries are 0.
void resizeMasks(std::vector<std::atomic<uint32_t>>& v, size_t n) {
    if (v.size() == n) return;
    // std::atomic can be neither copied nor moved, so the values are loaded one by one into a new
    // vector that is then swapped in.
    std::vector<std::atomic<uint32_t>> w(n);
    for (size_t i = 0; i < std::min(n, v.size()); ++i) w[i].store(v[i].load());
    v.swap(w);
}

uint32_t maskAt(const std::vector<std::atomic<uint32_t>>& v, size_t i) {
    return i < v.size() ? v[i].load(std::memory_order_relaxed) : 0;
}

// Identity exchange: a bijective byte transform of the target, keyed by the source.
constexpr uint8_t kIdentityKey[8] = {0x5A, 0x74, 0x9C, 0x31, 0xE7, 0x0B, 0x66, 0xD2};

// Rotating loses no bit, which keeps the exchange reversible: 0x81 gives 0x08 | 0x04 = 0x0C.
uint8_t rotl3(uint8_t v) { return uint8_t((v << 3) | (v >> 5)); }
}  // namespace

InterfaceBase::InterfaceBase(uint32_t numInputs, uint32_t numOutputs)
    : m_iNumOutputs(numOutputs),
      m_iNumInputs(numInputs),
      m_inputPool(kInputPoolCount, kInputPoolCount),
      m_inputEvents(&m_inputPool),
      m_automationPool(kAutomationPoolCount, kAutomationPoolCount),
      m_automationEvents(&m_automationPool),
      m_fLoadScale(float(44100.0 * 110.0 / double(ZT::GP::Timer::getTicksPerSec()))) {}

// By now the derived adapter is destroyed, so the deInit called here is this class's own. The
// final drain also returns events that were queued while there was no instrument.
InterfaceBase::~InterfaceBase() {
    m_bAudioRunning = false;
    { std::lock_guard<std::recursive_mutex> guard(m_lock); }  // a block still inside finishes first
    if (m_pInstrument) deInit();
    drainEvents();
}

// Events still on the lock-free stacks are moved into the buffers first, because clear gives back
// to the pools just what the buffers hold.
void InterfaceBase::drainEvents() {
    m_inputEvents.insertEventsFrom(m_inputStack, nullptr);
    m_automationEvents.insertEventsFrom(m_automationStack, nullptr);
    m_inputEvents.clear();
    m_automationEvents.clear();
}

bool InterfaceBase::init() {
    if (!m_pInstrument || !m_pInstrument->init()) return false;
    // These pointers must be set before setupIO, since rebuildAudioBlocks dereferences them.
    m_pInstrumentInputs = &m_pInstrument->getInputs();
    m_pInstrumentOutputs = &m_pInstrument->getOutputs();
    setupIO();
    if (!m_pCurrentHostInputs) setupAudioBlocks();
    if (m_pTransport) m_pTransport->onSampleRateChanged();
    m_pInstrument->onSampleRateChanged(m_iInternalRate);
    m_pInstrument->onIOConfigChanged();
    m_bInitialised = true;
    m_bAudioRunning = true;
    return true;
}

void InterfaceBase::deInit() {
    m_bAudioRunning = false;
    if (!m_pInstrument) return;
    // Held until the instrument is gone and the pointers are null, so a block under the same lock
    // runs before the teardown or finds nothing to play and returns.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_pInstrument->deInit();
    drainEvents();
    // The host arrays may point into the instrument: forget them with it.
    m_pCurrentHostInputs = m_pCurrentHostOutputs = nullptr;
    m_pInstrumentInputs = m_pInstrumentOutputs = nullptr;
    delete m_pInstrument;
    m_pInstrument = nullptr;
    m_bInitialised = false;
}

void InterfaceBase::onProcessModeChanged(eProcessMode mode) {
    if (m_pInstrument) m_pInstrument->onProcessModeChanged(mode);
}

// ---- bus set-up ----

// The instrument's buses on one side, in order, up to the bus that completes the host's channel
// count, the first it refuses, or the first with no channels (which is still listed).
InterfaceBase::BusList InterfaceBase::instrumentBusProps(bool input) const {
    BusList buses;
    const uint32_t total = input ? m_iNumInputs : m_iNumOutputs;
    uint32_t sum = 0;
    for (uint32_t bus = 0; sum < total; ++bus) {
        BusProperties p;
        const bool ok = input ? m_pInstrument->getInputBusProperties(bus, p) : m_pInstrument->getOutputBusProperties(bus, p);
        if (!ok) break;
        buses.push_back(p);
        const uint32_t ch = channelsOfBusType(p.m_iBusType);
        if (ch == 0) break;  // a zero-channel bus would never reach the sum
        // The last bus may overshoot: with 3 channels wanted and two 2-channel buses, both are
        // listed and the sum ends at 4. setupBlocks trims the surplus channel.
        sum += ch;
    }
    return buses;
}

bool InterfaceBase::busPropsDiffer(bool input) const {
    const BusList& cache = input ? m_busProps.m_inputs : m_busProps.m_outputs;
    const BusList buses = instrumentBusProps(input);
    for (std::size_t bus = 0; bus < buses.size(); ++bus) {
        if (bus >= cache.size()) return true;
        const BusProperties& c = cache[bus];
        const BusProperties& p = buses[bus];
        if (c.m_iBusType != p.m_iBusType || c.m_iNameLengthHint != p.m_iNameLengthHint || c.m_sName != p.m_sName)
            return true;
    }
    return false;
}

void InterfaceBase::recreateBusProps(bool input) {
    (input ? m_busProps.m_inputs : m_busProps.m_outputs) = instrumentBusProps(input);
}

bool InterfaceBase::setupIO() {
    if (!m_pInstrument) return false;
    bool changed = false;
    // The first set-up always builds the blocks, even for an empty cache that matches.
    const bool first = m_pCurrentHostInputs == nullptr;
    if (busPropsDiffer(true) || first) recreateBusProps(true), changed = true;
    if (busPropsDiffer(false) || first) recreateBusProps(false), changed = true;
    if (!changed) return false;
    rebuildAudioBlocks();
    return true;
}

// The order matters: the masks are sized by the new host blocks, and setupAudioBlocks then applies
// them and chooses the arrays the host sees. The converters are initialised again because they are
// set up for a channel count.
void InterfaceBase::rebuildAudioBlocks() {
    setupInputAudioBlocks(m_hostInputs);
    setupOutputAudioBlocks(m_hostOutputs);
    setupInputAudioBlocks(*m_pInstrumentInputs);
    setupOutputAudioBlocks(*m_pInstrumentOutputs);
    updateConnectedStates();
    setupAudioBlocks();
    if (m_bResampling) {
        m_converters.m_in.init(float(m_iHostRate), float(m_iInternalRate), m_iNumInputs, SampleRateConverter::eQuality2);
        m_converters.m_out.init(float(m_iInternalRate), float(m_iHostRate), m_iNumOutputs, SampleRateConverter::eQuality2);
        m_iConvInChannels = m_iNumInputs;
        m_iConvOutChannels = m_iNumOutputs;
    }
}

// Builds one block per bus, without sample memory yet, until the channel count is reached. Without
// an instrument the layout is made up: type 1 for a single channel, otherwise buses of type 2. The
// last block gets just the channels still missing, so 3 channels over 2-channel buses make blocks
// of 2 and 1.
void InterfaceBase::setupBlocks(AudioBlockArray& array, bool input) {
    array.clear();
    const uint32_t total = input ? m_iNumInputs : m_iNumOutputs;
    uint32_t sum = 0;
    for (uint32_t bus = 0; sum < total; ++bus) {
        BusProperties p;
        const bool ok = !m_pInstrument ||
                        (input ? m_pInstrument->getInputBusProperties(bus, p) : m_pInstrument->getOutputBusProperties(bus, p));
        if (!m_pInstrument) p.m_iBusType = total == 1 ? 1 : 2;
        if (!ok) break;
        const uint32_t ch = std::min(channelsOfBusType(p.m_iBusType), total - sum);
        if (ch == 0) break;
        auto* b = new AudioBlock();
        b->allocateBuffers(ch, 0);
        b->setBusType(p.m_iBusType);
        array.m_blocks.push_back(b);
        sum += ch;
    }
}

void InterfaceBase::setupInputAudioBlocks(AudioBlockArray& array) { setupBlocks(array, true); }

void InterfaceBase::setupOutputAudioBlocks(AudioBlockArray& array) { setupBlocks(array, false); }

void InterfaceBase::updateConnectedStates() {
    resizeMasks(m_inputMasksA, m_hostInputs.size());
    resizeMasks(m_inputMasksB, m_hostInputs.size());
    resizeMasks(m_outputMasksA, m_hostOutputs.size());
    resizeMasks(m_outputMasksB, m_hostOutputs.size());
}

// The mask is stored before the flag is raised, so an audio block that sees the flag also finds
// the mask. An index without a mask entry is ignored.
void InterfaceBase::setInputMask(size_t block, uint32_t mask) {
    if (block < m_inputMasksA.size()) m_inputMasksA[block].store(mask), m_iInputsChanged.store(1);
}
void InterfaceBase::setOutputMask(size_t block, uint32_t mask) {
    if (block < m_outputMasksA.size()) m_outputMasksA[block].store(mask), m_iOutputsChanged.store(1);
}
void InterfaceBase::setInputMaskB(size_t block, uint32_t mask) {
    if (block < m_inputMasksB.size()) m_inputMasksB[block].store(mask), m_iInputsChanged.store(1);
}
void InterfaceBase::setOutputMaskB(size_t block, uint32_t mask) {
    if (block < m_outputMasksB.size()) m_outputMasksB[block].store(mask), m_iOutputsChanged.store(1);
}

void InterfaceBase::applyMasks(bool inputs) {
    auto& a = inputs ? m_inputMasksA : m_outputMasksA;
    auto& b = inputs ? m_inputMasksB : m_outputMasksB;
    AudioBlockArray* instr = inputs ? m_pInstrumentInputs : m_pInstrumentOutputs;
    AudioBlockArray* host = inputs ? &m_hostInputs : &m_hostOutputs;
    auto apply = [&](AudioBlockArray& arr) {
        for (size_t i = 0; i < arr.size(); ++i) {
            const uint32_t ch = arr[i]->getNumChannels();
            // Bits above the block's channels count as disconnected: 2 channels give 0xFFFFFFFC.
            // Shifting a 32-bit value by 32 is undefined, hence the separate case. Sets A and B
            // are ORed, so either can disconnect a channel.
            const uint32_t unused = ch >= 32 ? 0u : (0xFFFFFFFFu << ch);
            arr[i]->applyMask(unused | maskAt(a, i) | maskAt(b, i));
        }
    };
    if (instr) apply(*instr);
    if (instr != host) apply(*host);
}

// Gives the blocks buffers of their own for one second, so that processAudio can convert without
// allocating. The outputs keep the full second as their frame count; the inputs start at 0 and get
// theirs with each block.
void InterfaceBase::prepareForOneSecond(AudioBlockArray& array, uint32_t rate, bool keepFrames) {
    for (AudioBlock* b : array.m_blocks) {
        if (b->ownsBuffers()) {
            if (b->getCapacity() + b->getFrameOffset() < rate || b->getChannels() == nullptr ||
                (b->getNumChannels() && !b->getChannel(0)))
                b->allocateBuffers(b->getNumChannels(), rate);
        } else {
            // The block wraps memory it does not own, which must not serve as a conversion buffer.
            // Its channel count is read before the new allocation, and the bus type is set from it
            // afterwards.
            const uint32_t ch = b->getNumChannels();
            b->allocateBuffers(ch, rate);
            b->setBusType(busTypeOfChannels(ch));
        }
    }
    array.m_iAllocatedFrames = rate;
    for (AudioBlock* b : array.m_blocks) {
        if (!keepFrames || array.m_iAdvanced) b->takeBackAdvance();
        b->setFrames(keepFrames ? rate : 0);
    }
    array.m_iFrames = keepFrames ? rate : 0;
    array.m_iAdvanced = 0;
}

// Chooses what the host's buffers connect to. When resampling, that is m_hostInputs and
// m_hostOutputs, and the instrument works in its own one-second buffers; otherwise both sides
// share the instrument's blocks. Relies on m_bResampling and m_iInternalRate being up to date.
void InterfaceBase::setupAudioBlocks() {
    m_bEventFrameScaling = false;
    if (!m_pInstrumentInputs || !m_pInstrumentOutputs) return;
    if (m_bResampling) {
        m_pCurrentHostInputs = &m_hostInputs;
        m_pCurrentHostOutputs = &m_hostOutputs;
        prepareForOneSecond(*m_pInstrumentInputs, m_iInternalRate, false);
        prepareForOneSecond(*m_pInstrumentOutputs, m_iInternalRate, true);
        m_bEventFrameScaling = true;
    } else {
        // Host buffers are wrapped straight into the instrument's blocks: drop buffers left
        // from resampling here, so the audio thread never frees.
        for (AudioBlockArray* arr : {m_pInstrumentInputs, m_pInstrumentOutputs})
            for (AudioBlock* b : arr->m_blocks)
                if (b->ownsBuffers() && b->getCapacity() > 0) {
                    const uint32_t type = b->getBusType();
                    b->allocateBuffers(b->getNumChannels(), 0);
                    b->setBusType(type);
                }
        m_pCurrentHostInputs = m_pInstrumentInputs;
        m_pCurrentHostOutputs = m_pInstrumentOutputs;
    }
    // Cleared before the masks are read: a mask set meanwhile raises the flag again and the next
    // block applies it.
    m_iInputsChanged.store(0);
    applyMasks(true);
    m_iOutputsChanged.store(0);
    applyMasks(false);
}

bool InterfaceBase::updateIOConfiguration(uint32_t ins, uint32_t outs) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const bool changed = ins != m_iNumInputs || outs != m_iNumOutputs;
    // The counts must be stored first, because setupIO asks the instrument for buses until these
    // totals are reached.
    m_iNumInputs = ins;
    m_iNumOutputs = outs;
    if (setupIO()) {
        if (m_pInstrument) m_pInstrument->onIOConfigChanged();
        return true;
    }
    return changed;
}

// ---- sample rates ----

uint32_t InterfaceBase::findSampleRateFactor(uint32_t hostRate, uint32_t& n, uint32_t& d) const {
    static constexpr uint32_t kRatios[11][2] = {{1, 1}, {1, 2}, {2, 3}, {3, 4}, {1, 3}, {1, 4},
                                                {2, 1}, {3, 2}, {4, 3}, {3, 1}, {4, 1}};
    if (!m_pInstrument) return 0;
    for (const auto& r : kRatios) {
        const uint32_t rate = uint32_t(hostRate * r[0]) / r[1];  // unsigned 32-bit, truncating
        if (rate && m_pInstrument->doesSupportSampleRate(rate)) {
            n = r[0];
            d = r[1];
            return rate;
        }
    }
    return 0;
}

bool InterfaceBase::doesSupportSampleRate(uint32_t rate) const {
    if (!m_pInstrument) return false;
    uint32_t n = 1, d = 1;
    auto direct = [&](uint32_t r) { return m_pInstrument->doesSupportSampleRate(r) || findSampleRateFactor(r, n, d) != 0; };
    if (direct(rate)) return true;
    if (rate == 48000) return direct(44100);
    if (rate == 44100) return direct(48000);
    return false;
}

// Picks the internal rate in order of preference: the host's own, then a simple ratio of it, then
// 44100 or 48000. Audio stays stopped until blocks, converters and instrument have the new rate.
void InterfaceBase::notifySampleRateChange(uint32_t hostRate) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_bAudioRunning = false;
    m_iHostRate = hostRate;
    m_fLoadScale = float(double(hostRate) * 110.0 / double(ZT::GP::Timer::getTicksPerSec()));
    if (!m_pInstrument) return;
    uint32_t internal = 0;
    if (m_pInstrument->doesSupportSampleRate(hostRate)) {
        m_iRatioN = m_iRatioD = 1;
        internal = hostRate;
    } else {
        internal = findSampleRateFactor(hostRate, m_iRatioN, m_iRatioD);
        if (!internal) {
            // A failed search leaves the ratio of an earlier rate in place, so it is reset. The
            // actual relation is then found in m_dEventFrameRatio.
            m_iRatioN = m_iRatioD = 1;
            if (doesSupportSampleRate(44100)) internal = 44100;
            else if (doesSupportSampleRate(48000)) internal = 48000;
        }
    }
    if (!internal || !hostRate) return;  // audio stays stopped
    m_iInternalRate = internal;
    m_bResampling = internal != hostRate;
    m_dEventFrameRatio = 1.0;
    if (m_bResampling) {
        m_converters.m_in.init(float(hostRate), float(internal), m_iNumInputs, SampleRateConverter::eQuality2);
        m_converters.m_out.init(float(internal), float(hostRate), m_iNumOutputs, SampleRateConverter::eQuality2);
        m_iConvInChannels = m_iNumInputs;
        m_iConvOutChannels = m_iNumOutputs;
        // Internal frames per host frame: 48000 / 96000 = 0.5.
        m_dEventFrameRatio = double(internal) / double(hostRate);
    }
    setupAudioBlocks();
    if (m_pTransport) m_pTransport->onSampleRateChanged();
    m_pInstrument->onSampleRateChanged(internal);
    m_bAudioRunning = true;
}

// ---- events ----

void InterfaceBase::queueParameterEvent(uint32_t index, float value, uint32_t frame) noexcept {
    BufferedEvent* e = m_inputPool.allocateNoGrow();
    if (!e) {
        postParameterChange(index, value);
        return;
    }
    e->m_event = Event::parameter(frame, index, value);
    // Stamped after the assignment above, which replaces the whole event. An event queued at count
    // 4 is stale once a load has raised the count to 5. The push comes last, as the audio thread
    // may take the event from then on.
    e->m_event.m_param.m_iLoadCount = getLoadCount();
    m_inputStack.push(e);
}

void InterfaceBase::queueAutomationGesture(uint32_t index, float value, uint32_t gesture) {
    if (!m_bAutomationQueue) return;
    BufferedEvent* e = m_automationPool.allocateGrowing();
    e->m_event = Event::parameter(0, index, value, gesture);
    m_automationStack.push(e);
}

void InterfaceBase::nonGUIAutomationChange(uint32_t index, float value) {
    queueAutomationGesture(index, value, Event::eChange);
}

void InterfaceBase::prepareProcessAudio(uint32_t /*frames*/) {
    // Must run before processAudio for the same block, which empties this buffer as it ends:
    // events moved in here live for one block.
    m_inputEvents.insertEventsFrom(m_inputStack, this);
}

// ---- the block ----

void InterfaceBase::processAudio() {
    const FloatEnvScope fenv;
    // The block's events go back to the pool however the block ends, a throwing instrument
    // included: none is applied twice, and the pool stays whole.
    struct ClearEvents {
        EventBuffer& events;
        ~ClearEvents() { events.clear(); }
    } const clearEvents{m_inputEvents};
    if (!m_pInstrument || !m_pCurrentHostOutputs || !m_pInstrumentInputs) return;
    const uint32_t n = m_pCurrentHostOutputs->m_iFrames;
    const uint64_t t0 = ZT::GP::Timer::getCurrentTicks();

    // Pending changes from other threads take effect at frame 0, at most one per parameter.
    m_parameterSlots.drain([this](uint32_t index, float value) { m_pInstrument->applyQueuedParameterChange(index, value); });

    // Most blocks find no mask changed: a plain load spares the locked exchange.
    if (m_iInputsChanged.load(std::memory_order_relaxed) && m_iInputsChanged.exchange(0)) applyMasks(true);
    if (m_iOutputsChanged.load(std::memory_order_relaxed) && m_iOutputsChanged.exchange(0)) applyMasks(false);

    if (!m_bResampling) {
        m_iInternalFrames = n;
        m_pInstrument->processAudio();
    } else {
        AudioBlockArray& ins = *m_pInstrumentInputs;
        AudioBlockArray& outs = *m_pInstrumentOutputs;
        SampleRateConverter& cin = m_converters.m_in;
        // Buffers hold one second: a longer host block is cut there rather than reallocated.
        uint32_t outFrames = std::min(cin.getFramesOut(n), outs.m_iAllocatedFrames);
        if (outFrames != outs.m_iFrames) {
            for (AudioBlock* b : outs.m_blocks) b->setFrames(std::min(outFrames, b->getCapacity()));
            outs.m_iFrames = outFrames;
        }
        if (m_iNumInputs == 0 || ins.size() == 0) {
            m_iInternalFrames = outFrames;
            // With no input to convert, the input converter is still told what went in and out,
            // since its getFramesOut sets the internal block length.
            cin.updateStatus(n, outFrames);
        } else {
            const uint32_t hostIn = m_pCurrentHostInputs && m_pCurrentHostInputs->size()
                                        ? (*m_pCurrentHostInputs)[0]->getFrames() : n;
            const uint32_t inFrames = std::min(cin.getFramesOut(hostIn), ins.m_iAllocatedFrames);
            for (AudioBlock* b : ins.m_blocks) b->setFrames(std::min(inFrames, b->getCapacity()));
            ins.m_iFrames = inFrames;
            m_iInternalFrames = inFrames;
            cin.convert(*m_pCurrentHostInputs, ins, int(hostIn));
        }
        m_pInstrument->processAudio();
        m_converters.m_out.convert(outs, *m_pCurrentHostOutputs, int(m_iInternalFrames));
    }

    // Clipping comes after the conversion, because a resampling filter can overshoot and push
    // samples beyond 1.0 again.
    if (m_bClipOutputs) {
        for (AudioBlock* b : m_pCurrentHostOutputs->m_blocks)
            if (!b->isAllDisconnected() && b->getNumChannels()) b->clip(0, b->getFrames(), 1.0f);
    }

    const uint64_t dt = ZT::GP::Timer::getCurrentTicks() - t0;
    if (dt > 0 && n > 0) {
        // The scale turns ticks per frame into 110 times the share of real time used: 441 frames
        // at 44100 last 10 ms, so 5 ms of work gives 55. Smoothing takes 30% of each new value:
        // from 0, two blocks at 50 give 15 and then 25.5.
        m_fBlockLoad = float(double(dt) / double(n) * m_fLoadScale);
        m_fSmoothedLoad = std::min(100.f, 0.3f * m_fBlockLoad + 0.7f * m_fSmoothedLoad);
    }
}

// ---- vendor properties ----

bool InterfaceBase::getVendorSpecificPropertyInfo(uint32_t id, uint64_t& size, bool& writable) {
    switch (id) {
        case ePropPresence: size = 0, writable = false; return true;
        case ePropIdentity: size = 24, writable = false; return true;
        case ePropParamText: size = 280, writable = false; return true;
        default: return false;
    }
}

namespace {
struct IdentityRecord {
    uint32_t m_iVersion;
    uint32_t m_iLength;
    const uint8_t* m_pSource;
    uint8_t* m_pTarget;
};
static_assert(sizeof(IdentityRecord) == 24);

struct ParamTextRecord {
    uint32_t m_iIndex;
    float m_fValue;
    uint64_t m_iCapacity;
    char* m_pText;
};
static_assert(sizeof(ParamTextRecord) == 24);

// Whole groups of eight bytes within the length are transformed; anything else fails.
bool identityExchange(const void* data) {
    IdentityRecord r;
    // Copied out because the host's pointer need not be aligned for the record. The target bytes
    // are then changed in place through r.m_pTarget.
    std::memcpy(&r, data, sizeof r);
    if (r.m_iVersion != 1 || !r.m_pSource || !r.m_pTarget) return false;
    if (r.m_iLength > InterfaceBase::kMaxIdentityLength) return false;
    // The remainder is left alone: a length of 20 makes 2 groups, changes bytes 0 to 15 and still
    // succeeds.
    const uint32_t groups = r.m_iLength / 8;
    for (uint32_t g = 0; g < groups; ++g)
        for (uint32_t i = 0; i < 8; ++i) {
            const uint32_t k = g * 8 + i;
            // XOR, rotation and addition modulo 256 can each be undone when source and group are
            // known, which is what makes the transform bijective.
            r.m_pTarget[k] = uint8_t(rotl3(uint8_t(r.m_pTarget[k] ^ kIdentityKey[i])) + r.m_pSource[k] + g);
        }
    return true;
}
}  // namespace

bool InterfaceBase::getVendorSpecificProperty(uint32_t id, void* data) {
    switch (id) {
        case ePropPresence: return true;
        case ePropIdentity: return data && identityExchange(data);
        case ePropParamText: {
            if (!data || !m_pInstrument) return false;
            ParamTextRecord r;
            std::memcpy(&r, data, sizeof r);
            if (r.m_iCapacity == 0 || !r.m_pText) return false;
            std::string text;
            if (!m_pInstrument->getParameterAsString(r.m_iIndex, r.m_fValue, text)) return false;
            // The terminator counts as part of the text: "abc" needs 4 bytes, so a capacity of 16
            // copies 4 and a capacity of 3 copies the letters alone.
            const size_t n = std::min<uint64_t>(r.m_iCapacity, text.size() + 1);
            std::memcpy(r.m_pText, text.c_str(), n);  // no terminator when the text fills the capacity
            return true;
        }
        default: return false;
    }
}

uint64_t InterfaceBase::getVendorSpecificRecordSize(uint32_t id) const {
    switch (id) {
        case ePropPresence: return 0;
        case ePropIdentity: return sizeof(IdentityRecord);
        case ePropParamText: return sizeof(ParamTextRecord);
        default: return kUnknownRecordSize;
    }
}

bool InterfaceBase::setVendorSpecificProperty(uint32_t id, const void* data, uint64_t size) {
    // The record must fit in what the host says it passes.
    if (id == ePropIdentity) return data && size >= sizeof(IdentityRecord) && identityExchange(data);
    return false;
}

// ---- the state lock ----

namespace {
thread_local unsigned t_iPatientTries = 0;
}  // namespace

InterfaceBase::PatientTries::PatientTries(bool patientTries) : m_bCounted(patientTries) {
    if (m_bCounted) ++t_iPatientTries;
}

InterfaceBase::PatientTries::~PatientTries() {
    if (m_bCounted) --t_iPatientTries;
}

// With 5 tries begun on arrival and 3 ended, the wait lasts until the ended count reaches 5; a
// sixth try does not prolong it. With no try under way it returns at once.
void InterfaceBase::PatientTryTurns::letGoFirst(uint64_t arrival) const {
    if (!s_bWaitersYield.load()) return;
    // Tries end in about the order they began (each within kPatientTry): once as many have ended
    // as had begun on arrival, those under way then are through, or nearly.
    for (uint64_t ended = m_iEnded.load(); ended < arrival; ended = m_iEnded.load()) m_iEnded.wait(ended);
}

void InterfaceBase::lockState() {
    // A patient try under way goes first: a thread whose calls follow one another takes the lock
    // back the moment it lets go, and on a busy machine the trier would hardly ever find it free.
    // Tries that begin later do not: the wait stays bounded. A nested hold never waits for them
    // (no trier can have the lock before then).
    if (!holdsState()) m_patientTryTurns.letTriesUnderWayGoFirst();
    m_stateLock.lock();
    // The depth is a plain counter, since it is touched with the mutex held. The first hold
    // records the owner, which holdsState compares with the calling thread.
    if (m_iStateDepth++ == 0) m_stateOwner.store(std::this_thread::get_id());
}

bool InterfaceBase::tryLockState() {
    if (!m_stateLock.try_lock()) return false;
    if (m_iStateDepth++ == 0) m_stateOwner.store(std::this_thread::get_id());
    return true;
}

// The owner is cleared while the mutex is still held; done later, it could wipe the id of the next
// holder. The outermost test is kept in a local because the depth belongs to that holder once the
// mutex is free.
void InterfaceBase::unlockState() {
    const bool outermost = --m_iStateDepth == 0;
    if (outermost) m_stateOwner.store(std::thread::id());
    m_stateLock.unlock();
    if (outermost) onStateReleased();
}

// Without waiting, one failed try is final unless a PatientTries lives on this thread; then the
// lock is tried again for about kPatientTry. A null interface counts as held but leaves nothing to
// release.
InterfaceBase::StateLock::StateLock(InterfaceBase* iface, bool wait) : m_pInterface(iface) {
    if (!iface) {
        m_bHeld = true;
        return;
    }
    if (wait) {
        iface->lockState();
    } else if (!iface->tryLockState()) {
        if (t_iPatientTries == 0) return;
        const auto until = std::chrono::steady_clock::now() + PatientTries::kPatientTry;
        // Takes the ticket that makes waiting threads let this try go first. end must follow on
        // success and failure alike, or a thread in letGoFirst would keep waiting.
        iface->m_patientTryTurns.begin();
        bool held = false;
        do {
            std::this_thread::yield();
            held = iface->tryLockState();
        } while (!held && std::chrono::steady_clock::now() < until);
        iface->m_patientTryTurns.end();
        if (!held) return;
    }
    m_bHeld = true;
}

InterfaceBase::StateLock::~StateLock() {
    if (m_pInterface && m_bHeld) m_pInterface->unlockState();
}

}  // namespace ZT::AB
