#include "AudioClass_EFK.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

#include "AbsolutePresetReference_SOUND.h"
#include "DLVPresetManager_EFK.h"
#include "ZTSPresetManager_EFK.h"

#include "EFKRobot_EFK.h"
#include "EventIds_UIA.h"
#include "EffectBase_DSP.h"
#include "Features_EFK.h"
#include "FileStreams_LINUX.h"
#include "IStorage_GP.h"
#include "InterfaceBase_AB.h"
#include "InterfaceAU_AB.h"
#include "InterfaceVSTHeadless_AB.h"
#include "Manager_EFK.h"
#include "MemoryStream_GP.h"
#include "Message_GP.h"
#include "ParameterBase_EFK.h"
#include "PresetDatabase_EFK.h"
#include "PresetManager_EFK.h"
#include "ProductComponent_EFK.h"
#include "ProductConfig_EFK.h"
#include "StringEncoding_GP.h"
#include "Transport_AB.h"
#include "UsageDataTracking_EFK.h"
#include "ZTSChunkHeader_AB.h"

namespace ZT::EFK::APP {

namespace {

// The one host whose main input doubles as the sidechain: unknown to the adapter (code 99),
// product string exactly "WaveLab".
constexpr uint32_t kUnknownHost = 99;
constexpr uint32_t kInstrumentFlags = 0x10;

uint32_t capabilityFlags(ZT::AB::InterfaceBase* iface) {
    return (iface && iface->useBypassParameter() ? 1u : 0u) | kInstrumentFlags;
}

// A regular file with the preset extension that this process can open for reading.
bool isReadablePresetFile(const std::string& path) {
    if (path.empty()) return false;
    const std::filesystem::path p(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec) || ec) return false;
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".ztfx") return false;
    ZT::MACOS::InputFileStream f(p);
    return f.good();
}

float* allocWorkBuffer(int frames) {
    // 32-byte aligned for vector loads; the size must be a multiple of the alignment.
    const size_t bytes = (sizeof(float) * size_t(frames) + 31) & ~size_t(31);
    auto* p = static_cast<float*>(std::aligned_alloc(32, bytes));
    if (p) std::memset(p, 0, bytes);
    return p;
}

// A sub-block is at most 128 frames: moved in groups of four inline, it costs less than a
// library call per channel and sub-block.
inline void copyFrames(float* dst, const float* src, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(dst + i, src + i, 4 * sizeof(float));
    for (; i < n; ++i) dst[i] = src[i];
}

// n frames of a source channel into a buffer; a missing channel is silence.
inline void copyOrSilence(float* dst, const float* src, int n) {
    if (src == dst) return;
    if (src) copyFrames(dst, src, n);
    else std::memset(dst, 0, sizeof(float) * size_t(n));
}

// A whole host block of a channel into the output it is processed in (apart from it, or the
// same buffer); a missing channel is silence.
inline void copyBlockOrSilence(float* dst, const float* src, int n) {
    if (src == dst) return;
    if (src) std::memcpy(dst, src, sizeof(float) * size_t(n));
    else std::memset(dst, 0, sizeof(float) * size_t(n));
}

// Whether n frames at a and at b share no sample (a missing channel shares none).
bool apart(const float* a, const float* b, int n) {
    if (!a || !b) return true;
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    const uintptr_t bytes = sizeof(float) * uintptr_t(n);
    return x + bytes <= y || y + bytes <= x;
}

// The main pair may be processed in place in the host's stereo output instead of in the work
// buffers (saving the copy back) when filling one output channel from its source cannot
// overwrite a source sample not yet read: the block fills left, then right, and the sidechain
// is read sub-block by sub-block after them. An output that is its own source is not written;
// an output overlapping a source at an offset would overwrite samples not yet read.
bool canProcessInOutput(const float* srcL, const float* srcR, const float* scL, const float* scR,
                        const float* dstL, const float* dstR, int n) {
    if (!dstL || !dstR || !apart(dstL, dstR, n)) return false;
    if (dstL != srcL && !(apart(dstL, srcL, n) && apart(dstL, srcR, n) && apart(dstL, scL, n) && apart(dstL, scR, n)))
        return false;
    if (dstR != srcR &&
        !((dstR == srcL || apart(dstR, srcL, n)) && apart(dstR, srcR, n) && apart(dstR, scL, n) && apart(dstR, scR, n)))
        return false;
    return true;
}

}  // namespace

AudioClass::AudioClass(ZT::AB::InterfaceBase* iface) : AudioClass(iface, createProductComponent()) {}

AudioClass::AudioClass(ZT::AB::InterfaceBase* iface, std::unique_ptr<ZT::EFK::COMP::Component> component)
    : IInstrument(iface, capabilityFlags(iface)), m_pComponent(std::move(component)) {
    if (!m_pComponent) throw std::bad_alloc();
    if (iface) m_pManager = std::make_unique<ZT::EFK::COMP::Manager>(*iface, *m_pComponent);
    const bool sidechain = m_pComponent->usesSidechain();
    m_pAudioContext = std::make_unique<ZT::EFK::AUDIO::AudioContext>(sidechain ? 4 : 2, true);
    // Every host parameter change that arrives while audio runs is queued as a timed event.
    if (iface) iface->setEventFeatureMask(0xFFFFFFFFu);
    for (size_t c = 0; c < m_pAudioContext->getNumChannels(); ++c)
        m_pAudioContext->setChannel(c, allocWorkBuffer(m_iControlBlockSize));
}

AudioClass::~AudioClass() {
    if (m_pAudioContext)
        for (size_t c = 0; c < m_pAudioContext->getNumChannels(); ++c) {
            std::free(m_pAudioContext->getChannel(c));
            m_pAudioContext->setChannel(c, nullptr);
        }
    m_pRobot.reset();
    m_pAudioContext.reset();
    m_pManager.reset();
    m_pComponent.reset();
}

bool AudioClass::init() {
    if (!IInstrument::init()) return false;
    if (!m_pManager || !m_pComponent->init(*m_pManager)) return false;
    if (auto* vst = dynamic_cast<ZT::AB::InterfaceVSTHeadless*>(m_pInterface)) {
        const ZT::VST2::HostInfo& host = vst->getHostInfo();
        m_bMainInputAsSidechain = host.m_iHostCode == kUnknownHost && std::strcmp(host.m_sProduct, "WaveLab") == 0;
    }
    m_iAnnouncedPresetList.store(ZT::EFK::DB::PresetDatabase::getDatabase().getGeneration());
    m_timer = setEventTimer(kTimerIntervalMs, kTimerPriority);
    if (ZT::EFK::COMP::IComponentAudio* a = audio())
        if (ZT::DSP::TimeInfoListener* dsp = a->getDSPCore()) m_timeInfoManager.registerListener(dsp);
    if (Features::isRobotFrameworkEnabled()) setupRobot();
    return true;
}

void AudioClass::setupRobot() {
    ZT::EFK::COMP::IComponentAudio* a = audio();
    if (!a) return;
    // A keyword's notice shows in the open editor's box; its loads reach the host as the
    // editor's do.
    m_pRobot = std::make_unique<ZT::EFK::ROBOT::EFKRobot>(*m_pComponent, *a, m_pManager->getPresetManager(),
                                                          &m_pManager->getNotices(), [this] { announcePresetLoad(); });
    // A port in use (another instance, another process) leaves this instance without remote
    // automation, never without its audio.
    try {
        m_pRobot->startServer();
    } catch (const std::exception& e) {
        ZT::EFK::ROBOT::EFKRobot::logStartFailure(e);
    }
}

void AudioClass::announcePresetLoad() {
    if (!m_pInterface) return;
    m_pInterface->onProgramChange();
    m_pInterface->onProgramNameChange(-1);
}

void AudioClass::deInit() {
    if (m_timer) killEventTimer(m_timer);
    m_timer = nullptr;
    if (ZT::EFK::COMP::IComponentAudio* a = audio())
        if (ZT::DSP::TimeInfoListener* dsp = a->getDSPCore()) m_timeInfoManager.unregisterListener(dsp);
    IInstrument::deInit();
}

bool AudioClass::onEvent(uint32_t id, ZT::UIA::EventData* data) {
    if (id == ZT::UIA::kEventTimer) {
        // The shared loop ticks every instance; one whose state a host call is using on another
        // thread (a program change, a chunk, a saved state) leaves this tick out rather than hold
        // the loop. A keyword's load runs here, so it never meets such a call.
        const ZT::AB::InterfaceBase::StateLock state(m_pInterface, std::try_to_lock);
        if (!state.isHeld()) return EventTarget::onEvent(id, data);
        if (m_pManager)
            if (ZT::EFK::DB::PresetManager* pm = m_pManager->getPresetManager()) pm->onTimer();
        if (m_pRobot) m_pRobot->processServer();
        // A changed preset list (another instance's rescan) is noted under the lock, and the
        // host hears of it once the lock is let go.
        announcePresetListChange();
    }
    return EventTarget::onEvent(id, data);
}

void AudioClass::onEditorOpen() {
    IInstrument::onEditorOpen();
    m_pComponent->onEditorOpen();
}

void AudioClass::onEditorClose() {
    IInstrument::onEditorClose();
    m_pComponent->onEditorClose();
}

void AudioClass::onAudioProcessingStart() { m_pComponent->resume(false); }
void AudioClass::onAudioProcessingStop() { m_pComponent->suspend(false); }

void AudioClass::onAudioReset() {
    // The next block resumes it, which clears the DSP state.
    if (ZT::EFK::COMP::IComponentAudio* a = audio()) a->suspend(false);
}

void AudioClass::onSampleRateChanged(uint32_t rate) {
    const bool wasSuspended = m_pComponent->isSuspended();
    if (!wasSuspended) m_pComponent->suspend(false);
    m_pComponent->setSampleRate(float(rate), m_iControlBlockSize);
    if (!m_bFirstPresetLoaded) {
        if (m_pManager)
            if (ZT::EFK::DB::PresetManager* pm = m_pManager->getPresetManager())
                if (pm->loadFirstFactoryPreset() && m_pInterface) m_pInterface->onProgramChange();
        m_bFirstPresetLoaded = true;
    }
    if (!wasSuspended) m_pComponent->resume(false);
    if (rate != m_iReportedSampleRate) {
        usage_data_tracking::setSampleRate(rate);
        m_iReportedSampleRate = rate;
    }
}

uint32_t AudioClass::getLatency() const { return m_pComponent->getLatency(); }

// ---- the block ----

void AudioClass::processAudio() {
    ZT::AB::AudioBlockArray& ins = m_inputs;
    ZT::AB::AudioBlockArray& outs = m_outputs;
    if (ins.size() == 0 || outs.size() == 0) return;
    ZT::AB::AudioBlock* in0 = ins[0];
    ZT::AB::AudioBlock* out0 = outs[0];
    if (in0->isAllDisconnected() || !in0->getChannels() || in0->getNumChannels() == 0) return;
    if (out0->isAllDisconnected() || !out0->getChannels() || out0->getNumChannels() == 0) return;
    ZT::EFK::COMP::IComponentAudio* a = audio();
    if (!a) return;

    const bool sidechain = m_pComponent->usesSidechain();
    ZT::AB::AudioBlock* scBlock = sidechain && ins.size() == 2 && !m_bMainInputAsSidechain ? ins[1] : in0;

    // Transport of the block, from the interface's clock.
    if (ZT::AB::SyncedClock* clock = m_pInterface->getSyncedClock()) {
        ZT::AB::TimeInfo& t = m_timeInfo;
        t.m_iFlags = ZT::AB::TimeInfo::eCycleValid | ZT::AB::TimeInfo::eTimeSigValid;
        if (clock->isPlaying()) t.m_iFlags |= ZT::AB::TimeInfo::ePlaying;
        if (clock->isCycleActive()) t.m_iFlags |= ZT::AB::TimeInfo::eCycleActive;
        t.m_position = clock->getPosition();
        t.m_fTempo = clock->getTempo();
        t.m_barStart = clock->getBarStart();
        t.m_cycleStart = clock->getCycleStart();
        t.m_cycleEnd = clock->getCycleEnd();
        t.m_iNumerator = clock->getNumerator();
        t.m_iDenominator = clock->getDenominator();
        t.m_iReserved1 = 0;
        t.m_iReserved2 = 1;
    }
    m_timeInfoManager.setTimeInfo(&m_timeInfo);

    // Hard: a component suspended by an audio reset comes back with cleared DSP state.
    a->resume(false);

    const float* srcL = in0->getChannel(0);
    const float* srcR = in0->getNumChannels() == 2 ? in0->getChannel(1) : srcL;
    float* dstL = out0->getChannel(0);
    float* dstR = out0->getNumChannels() == 2 ? out0->getChannel(1) : nullptr;

    const uint32_t hostFrames = out0->getFrames();
    if (hostFrames != m_iReportedBufferSize) {
        usage_data_tracking::setBufferSize(hostFrames);
        m_iReportedBufferSize = hostFrames;
    }

    const float* scL = nullptr;
    const float* scR = nullptr;
    if (sidechain && !scBlock->isAllDisconnected() && scBlock->getChannels() && scBlock->getNumChannels()) {
        scL = scBlock->isChannelDisconnected(0) ? nullptr : scBlock->getChannel(0);
        scR = scBlock->isChannelDisconnected(1) || scBlock->getNumChannels() < 2 ? scL : scBlock->getChannel(1);
    }

    ZT::EFK::AUDIO::AudioContext& ctx = *m_pAudioContext;
    float* w0 = ctx.getChannel(0);
    float* w1 = ctx.getChannel(1);
    // A channel the host left without a buffer reads as silence.
    if (!w0 || !w1 || !dstL) return;
    // The context holds the work buffers again when the block ends, however it ends.
    struct RestoreMainPair {
        ZT::EFK::AUDIO::AudioContext& ctx;
        float* w0;
        float* w1;
        ~RestoreMainPair() {
            ctx.setChannel(0, w0);
            ctx.setChannel(1, w1);
        }
    } const restoreMainPair{ctx, w0, w1};
    float* w2 = sidechain ? ctx.getChannel(2) : nullptr;
    float* w3 = sidechain ? ctx.getChannel(3) : nullptr;

    ZT::AB::EventBuffer& events = m_pInterface->getInputEventBuffer();
    ZT::AB::BufferedEvent* cursor = nullptr;  // before the first event
    const int n = int(in0->getFrames());
    const bool inOutput = canProcessInOutput(srcL, srcR, sidechain ? scL : nullptr, sidechain ? scR : nullptr,
                                             dstL, dstR, n);
    // Processed in the host's output, the input moves there once for the whole block: each
    // sub-block then writes only its own frames (left before right, as the sub-blocks would).
    if (inOutput) {
        copyBlockOrSilence(dstL, srcL, n);
        copyBlockOrSilence(dstR, srcR, n);
    }
    int next = -1;
    for (int p = 0; p < n;) {
        next = applyEventsUpTo(*a, events, cursor, p);
        // An event stamped at or past the block's end ends no sub-block: it waits for the block's end.
        int len = (next != -1 && next >= p && next < n ? next : n) - p;
        len = std::min(len, m_iControlBlockSize - m_iFramesSinceTick);
        float* m0 = inOutput ? dstL + p : w0;
        float* m1 = inOutput ? dstR + p : w1;
        if (!inOutput) {
            copyOrSilence(m0, srcL ? srcL + p : nullptr, len);
            copyOrSilence(m1, srcR ? srcR + p : nullptr, len);
        }
        if (sidechain && w2 && w3) {
            copyOrSilence(w2, scL ? scL + p : nullptr, len);
            copyOrSilence(w3, scR ? scR + p : nullptr, len);
        }
        if (inOutput) {
            ctx.setChannel(0, m0);
            ctx.setChannel(1, m1);
        }
        a->doBuffer(len, ctx);
        m_iFramesSinceTick += len;
        if (m_iFramesSinceTick >= m_iControlBlockSize) {
            a->onControlRate();
            m_iFramesSinceTick -= m_iControlBlockSize;
        }
        if (!inOutput) {
            copyFrames(dstL + p, w0, len);
            if (dstR) copyFrames(dstR + p, w1, len);
        }
        p += len;
    }
    // An event stamped past the block's end still takes effect, for the next block.
    if (next != -1) applyEventsUpTo(*a, events, cursor, INT32_MAX);
}

int AudioClass::applyEventsUpTo(ZT::EFK::COMP::IComponentAudio& a, ZT::AB::EventBuffer& events,
                                ZT::AB::BufferedEvent*& cursor, int frame) {
    // The list is sorted, so an event before `frame` was stamped out of reach: it is taken now.
    for (ZT::AB::BufferedEvent* b = cursor ? cursor->m_pNext : events.getFirst(); b; b = b->m_pNext) {
        const ZT::AB::Event& e = b->m_event;
        if (int(e.m_iFrame) > frame) return int(e.m_iFrame);
        cursor = b;
        // As setParameterValue, with the block's audio component; a change queued before the
        // last load is not applied over the loaded value.
        if (e.m_iType != ZT::AB::Event::eParameter || m_pInterface->isStale(e)) continue;
        if (ZT::EFK::COMP::ParameterBase* p = a.getAutomationParameter(e.m_param.m_iIndex))
            p->setHostNormedValue(e.m_param.m_fValue);
    }
    return -1;
}

// ---- programs ----

namespace {
// The one program of an instance that finds no preset at all (its bundle's presets removed).
constexpr const char* kLoneProgramName = "INIT";
}  // namespace

uint32_t AudioClass::getProgram() const {
    uint32_t program = 0;
    return getCurrentProgram(program) ? program : 0;
}

bool AudioClass::getCurrentProgram(uint32_t& program) const {
    program = 0;
    const ZT::EFK::DB::PresetManager* pm = m_pManager ? m_pManager->getPresetManager() : nullptr;
    if (!pm) return true;  // the lone program
    std::lock_guard<std::recursive_mutex> lock(ZT::EFK::DB::PresetDatabase::getDatabase().getMutex());
    // Without any preset the instance's settings, whatever they are, are its one program.
    if (pm->getCurrentPresetCount() == 0) return true;
    return pm->getCurrentPresetNumber(program);
}

bool AudioClass::setProgram(uint32_t index, ZT::AB::eThread) {
    ZT::EFK::DB::PresetManager* pm = m_pManager ? m_pManager->getPresetManager() : nullptr;
    if (!pm || index >= 128) return false;
    // A number from a list that changed since the host was told of it may name another preset.
    if (announcePresetListChange()) return false;
    // The entry that holds the current state keeps it: a host that restores a project may select
    // the program its chunk was saved on after the chunk. Any other number loads its entry.
    uint32_t current = 0;
    if (getCurrentProgram(current) && current == index) return true;
    // A notice of the pick (its file gone) shows in the open editor's box.
    const ZT::GP::Message::ScopedTarget notices(&m_pManager->getNotices());
    const bool loaded = pm->load(index);
    // A preset whose file has gone is refused, and the rescan that follows drops it.
    announcePresetListChange();
    return loaded;
}

bool AudioClass::announcePresetListChange() {
    // The timer and a host's program call may come on different threads: one of them tells.
    const uint64_t generation = ZT::EFK::DB::PresetDatabase::getDatabase().getGeneration();
    if (m_iAnnouncedPresetList.exchange(generation) == generation) return false;
    if (m_pInterface) m_pInterface->onPresetDataChange();
    return true;
}

void AudioClass::getProgramName(int index, std::string& name) const {
    const ZT::EFK::DB::PresetManager* pm = m_pManager ? m_pManager->getPresetManager() : nullptr;
    if (!pm) {
        name.clear();
        return;
    }
    const int64_t count = int64_t(pm->getCurrentPresetCount());
    if (count == 0 && index == 0) name = kLoneProgramName;
    else if (count < index) name.clear();
    else if (index == -1) name = pm->getPresetName().empty() && count == 0 ? kLoneProgramName : pm->getPresetName();
    else if (index >= 0 && index < 128) name = pm->getPresetName(uint32_t(index));
    // Audio Unit hosts take the names as UTF-8 strings; VST 2 hosts show them in Mac Roman
    // (unconvertible characters become "?").
    if (dynamic_cast<const ZT::AB::InterfaceAU*>(m_pInterface)) return;
    name = ZT::GP::wstrToEncoded(ZT::GP::CharSequence<char>(name.data(), name.size()), 0, nullptr);
}

uint32_t AudioClass::getProgramListSize(uint32_t slots) const {
    const ZT::EFK::DB::PresetManager* pm = m_pManager ? m_pManager->getPresetManager() : nullptr;
    const size_t count = pm ? pm->getCurrentPresetCount() : 0;
    // Without any preset the instance's own settings are its one program.
    return uint32_t(std::min<size_t>(std::max<size_t>(count, 1), slots));
}

// ---- parameters ----

ZT::EFK::COMP::ParameterBase* AudioClass::parameterAt(uint32_t index) const {
    ZT::EFK::COMP::IComponentAudio* a = audio();
    return a ? a->getAutomationParameter(index) : nullptr;
}

void AudioClass::getParameterName(uint32_t index, int maxLength, std::string& name) const {
    const ZT::EFK::COMP::ParameterBase* p = parameterAt(index);
    if (!p) return;
    name = p->getName();
    if (maxLength >= 0 && name.size() > size_t(maxLength)) name.resize(size_t(maxLength));
}

void AudioClass::getParameterInfo(uint32_t index, ZT::AB::ParameterInfo& info) const {
    if (ZT::EFK::COMP::IComponentAudio* a = audio()) a->getABParameterInfo(index, info);
}

float AudioClass::getParameterValue(uint32_t index) const {
    const ZT::EFK::COMP::ParameterBase* p = parameterAt(index);
    return p ? p->getNormedValue() : 0.f;
}

void AudioClass::setParameterValue(uint32_t index, float value, ZT::AB::eThread) {
    // A change that comes from the host is not reported back to it.
    if (ZT::EFK::COMP::ParameterBase* p = parameterAt(index)) p->setHostNormedValue(value);
}

void AudioClass::applyQueuedParameterChange(uint32_t index, float) {
    if (ZT::EFK::COMP::ParameterBase* p = parameterAt(index)) p->sendPendingValueToDSP();
}

bool AudioClass::getParameterAsString(uint32_t index, float value, std::string& text) const {
    const ZT::EFK::COMP::ParameterBase* p = parameterAt(index);
    if (!p || !p->getDisplayConverter()) return false;
    p->getDisplayConverter()(value, text, m_pComponent.get());
    return true;
}

// ---- state ----

bool AudioClass::getChunk(ZT::GP::MemoryStream& s, bool) const {
    s.setByteOrder(ZT::GP::Endian::eLittleEndian);
    if (!m_pInterface) return false;
    ZT::EFK::DB::PresetManager* pm = m_pManager ? m_pManager->getPresetManager() : nullptr;
    if (!pm) return false;
    s.writeU32(getProductConfig().uniqueId);
    s.writeU32(kChunkVersion);
    return pm->save(s);
}

bool AudioClass::setChunk(ZT::GP::MemoryStream& s, bool) {
    s.setByteOrder(ZT::GP::Endian::eLittleEndian);
    if (!m_pInterface) return false;
    ZT::EFK::DB::PresetManager* pm = m_pManager ? m_pManager->getPresetManager() : nullptr;
    if (!pm) return false;
    const uint32_t magic = s.readU32();
    const uint32_t version = s.readU32();
    const ZT::GP::IStorage* st = s.getStorage();
    if (!st || st->getState() == ZT::GP::IStorage::eError) return false;
    if (magic != getProductConfig().uniqueId || version != kChunkVersion) return false;
    if (!pm->load(s)) return false;
    announcePresetLoad();
    // The program is a number in today's list: a host that selects one next has been told of it.
    announcePresetListChange();
    return true;
}

uint32_t AudioClass::getPresetChunkZTS(ZT::GP::MemoryStream&) const { return 3; }

uint32_t AudioClass::setPresetChunkZTS(ZT::GP::MemoryStream& s) {
    ZT::AB::ZTSChunkHeader header;
    if (!header.read(s)) return 2;
    if (header.m_uVersion != 1) return 6;
    ZT::SOUND::AbsolutePresetReference reference;
    if (!reference.read(s) || !m_pInterface) return 2;
    auto* pm = m_pManager ? dynamic_cast<ZT::EFK::DB::ZTSPresetManager*>(m_pManager->getPresetManager()) : nullptr;
    if (!pm) return 3;
    // The host names the file; it is only ever read, and only when it is a readable preset file.
    const std::string path = reference.getRepositoryFn().getFilesystemPath();
    if (!isReadablePresetFile(path)) return 2;
    if (!pm->loadZTSFileFromHost(path)) return 2;
    announcePresetLoad();
    return 1;
}

bool AudioClass::getPresetChunkDLV(ZT::GP::MemoryStream& s) const {
    auto* pm = m_pManager ? dynamic_cast<ZT::EFK::DB::DLVPresetManager*>(m_pManager->getPresetManager()) : nullptr;
    return pm && pm->getPresetChunk(s);
}

bool AudioClass::setPresetChunkDLV(ZT::GP::MemoryStream& s) {
    auto* pm = m_pManager ? dynamic_cast<ZT::EFK::DB::DLVPresetManager*>(m_pManager->getPresetManager()) : nullptr;
    if (!pm || !pm->setPresetChunk(s)) return false;
    announcePresetLoad();
    return true;
}

}  // namespace ZT::EFK::APP
