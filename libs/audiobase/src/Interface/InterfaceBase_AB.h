#pragma once
// The host-neutral half of one plug-in instance. A host adapter derives from it and feeds it
// host buffers, transport, MIDI and parameter traffic; it owns the instrument and drives it
// block by block, at an internal rate that may differ from the host's.
//
// Threads: processAudio and prepareProcessAudio run on the audio thread while the adapter
// holds the instance lock, taken with try-lock. notifySampleRateChange and the destructor take
// the lock blocking. Other threads reach the audio thread only through the lock-free stacks.
#include <atomic>
#include <chrono>
#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "AtomicStack_AB.h"
#include "AudioBlockArray_AB.h"
#include "BusProperties_AB.h"
#include "EventBuffer_AB.h"
#include "EventPool_AB.h"
#include "ParameterChangeSlots_AB.h"
#include "SampleRateConverter_AB.h"
#include "Threads_AB.h"
#include "TimeInfo_AB.h"
#include "Transport_AB.h"

namespace ZT::AB {

class IInstrument;
struct MidiEvent;

class InterfaceBase {
public:
    enum eEventFeature : uint32_t {
        eFeatureMidiIn = 1,      // host MIDI goes to the instrument
        eFeatureParamEvents = 2, // host parameter changes are queued as events
        eFeatureTempo = 4,       // tempo events
        eFeatureClock = 8,       // song-position and MIDI-clock events
    };
    // Vendor property ids answered here.
    enum eVendorProperty : uint32_t { ePropPresence = 0, ePropIdentity = 1, ePropParamText = 5 };
    // Longest identity-exchange transfer accepted, in bytes.
    static constexpr uint32_t kMaxIdentityLength = 4096;

    using BusList = boost::container::small_vector<BusProperties, 16>;
    struct BusPropertyCache {
        BusList m_inputs;
        BusList m_outputs;
    };

    InterfaceBase(uint32_t numInputs, uint32_t numOutputs);
    virtual ~InterfaceBase();
    InterfaceBase(const InterfaceBase&) = delete;
    InterfaceBase& operator=(const InterfaceBase&) = delete;

    virtual void enableLiveMode(bool) {}
    // Main thread. True when a count changed or the blocks were rebuilt.
    virtual bool updateIOConfiguration(uint32_t ins, uint32_t outs);
    // Main thread. False without an instrument or when its init fails.
    virtual bool init();
    virtual void deInit();
    virtual bool isAudioRunning() const { return m_bAudioRunning.load() && m_iOverloadCount == 0; }
    virtual bool sendMidiEvent(MidiEvent* event) = 0;
    virtual void touchAutomationParameter(uint32_t index, eThread thread) = 0;
    virtual void changeAutomationParameter(uint32_t index, float normalised, eThread thread) = 0;
    virtual void releaseAutomationParameter(uint32_t index, eThread thread) = 0;
    virtual uint32_t getAutomationParameterStateFor(uint32_t) const { return 0; }
    virtual bool useOutputParameters() const { return false; }
    virtual bool writeOutputParameter(uint32_t, float) { return false; }
    virtual bool useBypassParameter() const { return false; }
    virtual void onProcessModeChanged(eProcessMode mode);
    virtual void onProgramChange() = 0;
    virtual void onProgramNameChange(int program) = 0;
    virtual void onPresetDataChange() = 0;
    virtual void onParameterInfoChange(long index, eParameterInfoChange what) = 0;
    virtual void onLatencyChanged() = 0;
    virtual bool getHostSupportsDLV1() const { return false; }
    virtual bool notifyDLV1Host(uint32_t, void*, uint64_t) { return false; }
    virtual bool getHostSupportsMicroHVX() const { return getHostSupportsDLV1(); }
    virtual bool notifyMicroHVXHost(uint32_t id, void* data, uint64_t size) { return notifyDLV1Host(id, data, size); }
    virtual bool sendVendorSpecificError(std::string_view) { return false; }
    virtual void setupInputAudioBlocks(AudioBlockArray& array);
    virtual void setupOutputAudioBlocks(AudioBlockArray& array);
    virtual void updateConnectedStates();
    // Audio thread: the host's transport for the current block.
    virtual void getInterfaceTimeInfo(TimeInfo& info) = 0;
    virtual bool getVendorSpecificPropertyInfo(uint32_t id, uint64_t& size, bool& writable);
    // data: the host's record; every length in it is checked before it is used.
    virtual bool getVendorSpecificProperty(uint32_t id, void* data);
    virtual bool setVendorSpecificProperty(uint32_t id, const void* data, uint64_t size);
    // Bytes a read of the property reads and writes at the host's record; kUnknownRecordSize
    // for ids no layer answers. Each layer that answers a read gives the size of its record.
    static constexpr uint64_t kUnknownRecordSize = ~uint64_t(0);
    virtual uint64_t getVendorSpecificRecordSize(uint32_t id) const;

    // Main thread: takes the instance lock, blocking.
    void notifySampleRateChange(uint32_t hostRate);
    // The first candidate rate host x n / d the instrument supports, or 0.
    uint32_t findSampleRateFactor(uint32_t hostRate, uint32_t& n, uint32_t& d) const;
    bool doesSupportSampleRate(uint32_t rate) const;
    // Audio thread, under the lock.
    void processAudio();
    void prepareProcessAudio(uint32_t frames);
    bool setupIO();
    void setupAudioBlocks();
    // The host's and the instrument's blocks built again from the present buses, with the
    // rate converters when resampling.
    void rebuildAudioBlocks();
    // Any thread but the audio thread (may grow the pool; throws std::bad_alloc).
    void nonGUIAutomationChange(uint32_t index, float value);
    void queueAutomationGesture(uint32_t index, float value, uint32_t gesture);
    // Any thread but the audio thread: a sample-accurate parameter change for the next block,
    // at its frame. The event pool does not grow for it: when it is full the change becomes the
    // parameter's pending change (frame 0, last value wins). Never throws.
    void queueParameterEvent(uint32_t index, float value, uint32_t frame = 0) noexcept;
    // Any thread: a load (preset, program, saved state) sets every parameter, so the host's
    // changes queued before it must not take effect after it when their block comes. Each
    // queued host change carries the load count of its time; a later load makes it stale.
    void onParametersLoaded() noexcept { m_iLoadCount.fetch_add(1, std::memory_order_acq_rel); }
    uint32_t getLoadCount() const noexcept { return m_iLoadCount.load(std::memory_order_acquire); }
    bool isStale(const Event& e) const noexcept {
        return e.m_iType == Event::eParameter && e.m_param.m_iLoadCount != getLoadCount();
    }
    // Any thread: the parameter's pending change, applied at the top of the next block through
    // the instrument's applyQueuedParameterChange; a later post replaces an earlier one. False
    // for an index beyond the parameter count.
    bool postParameterChange(uint32_t index, float value) noexcept { return m_parameterSlots.post(index, value); }
    // Main thread, at construction: the number of host parameters (one pending slot each).
    void setParameterCount(uint32_t count) { m_parameterSlots.resize(count); }
    ParameterChangeSlots& getParameterSlots() { return m_parameterSlots; }

    // The instance's state (chunks, programs, presets and their names, vendor-specific
    // properties) is read and written by host calls that may come on two host threads at once (a
    // save on a worker thread while the main thread changes programs) and by the instance's own
    // work in the event loop (timers, remote automation, the editor); they take turns here. The
    // audio thread never takes it. Recursive: a thread that holds it may call back into the
    // instance. Work of the event loop takes it with try-lock and leaves its turn out when it is
    // busy, so no thread waits on another instance's state while it holds one. A null interface
    // holds nothing and counts as held.
    class StateLock {
    public:
        explicit StateLock(InterfaceBase* iface) : StateLock(iface, true) {}
        StateLock(InterfaceBase* iface, std::try_to_lock_t) : StateLock(iface, false) {}
        ~StateLock();
        StateLock(const StateLock&) = delete;
        StateLock& operator=(const StateLock&) = delete;
        bool isHeld() const { return m_bHeld; }

    private:
        StateLock(InterfaceBase* iface, bool wait);
        InterfaceBase* m_pInterface;
        bool m_bHeld = false;
    };
    // While one made with patientTries true lives on a thread that holds no instance's state (a
    // host call about to run the event loop before it takes its instance's lock), the loop's work
    // on this thread tries the state lock for a short while (kPatientTry) before it leaves its
    // turn out, so that another host thread's calls, one after another, do not starve it. No lock
    // is held while it tries. Made with false it changes nothing.
    class PatientTries {
    public:
        static constexpr std::chrono::milliseconds kPatientTry{20};
        explicit PatientTries(bool patientTries);
        ~PatientTries();
        PatientTries(const PatientTries&) = delete;
        PatientTries& operator=(const PatientTries&) = delete;

    private:
        bool m_bCounted;
    };
    // The turns of an instance's state lock between patient tries and the threads about to wait
    // for it: a try takes a ticket as it begins and hands one back as it ends; a thread about to
    // wait lets the tries go first whose tickets were out when it arrived, and only those, so its
    // yield lasts one try at most (kPatientTry), however many tries follow one another.
    class PatientTryTurns {
    public:
        void begin() { m_iBegun.fetch_add(1); }
        void end() {
            m_iEnded.fetch_add(1);
            m_iEnded.notify_all();
        }
        void letTriesUnderWayGoFirst() const { letGoFirst(arrive()); }
        // The two halves of it: the tries under way as a thread arrives, and the wait for them.
        uint64_t arrive() const { return m_iBegun.load(); }
        void letGoFirst(uint64_t arrival) const;
        // Tests: a waiter yields to no try (false), as the control of the yield's cost.
        static void setWaitersYield(bool yield) { s_bWaitersYield.store(yield); }

    private:
        std::atomic<uint64_t> m_iBegun{0};
        std::atomic<uint64_t> m_iEnded{0};
        static inline std::atomic<bool> s_bWaitersYield{true};
    };
    // The calling thread holds the state lock.
    bool holdsState() const { return m_stateOwner.load() == std::this_thread::get_id(); }

    // Set by the creator of the instance before init; owned from then on.
    void setInstrument(IInstrument* instrument) { m_pInstrument = instrument; }
    IInstrument* getInstrument() const { return m_pInstrument; }
    std::recursive_mutex& getLock() { return m_lock; }
    uint32_t getNumInputChannels() const { return m_iNumInputs; }
    uint32_t getNumOutputChannels() const { return m_iNumOutputs; }
    uint32_t getInternalSampleRate() const { return m_iInternalRate; }
    uint32_t getHostSampleRate() const { return m_iHostRate; }
    bool isResampling() const { return m_bResampling; }
    void getSampleRateRatio(uint32_t& n, uint32_t& d) const { n = m_iRatioN, d = m_iRatioD; }
    BiDirSampleRateConverter& getConverters() { return m_converters; }
    const BiDirSampleRateConverter& getConverters() const { return m_converters; }
    uint32_t getInternalFrames() const { return m_iInternalFrames; }
    bool getEventFrameScaling() const { return m_bEventFrameScaling; }
    double getEventFrameRatio() const { return m_dEventFrameRatio; }
    uint32_t getEventFeatureMask() const { return m_iEventFeatureMask; }
    void setEventFeatureMask(uint32_t mask) { m_iEventFeatureMask = mask; }
    uint32_t getMidiPortMask() const { return m_iMidiPortMask; }
    eProcessMode getProcessMode() const { return eProcessMode(m_iProcessMode.load()); }
    EventBuffer& getInputEventBuffer() { return m_inputEvents; }
    EventBuffer& getAutomationEventBuffer() { return m_automationEvents; }
    AtomicStack<BufferedEvent>& getAutomationStack() { return m_automationStack; }
    EventPool& getInputEventPool() { return m_inputPool; }
    Transport* getTransport() const { return m_pTransport.get(); }
    // The transport when it is a SyncedClock, else null (looked up once, when it is set).
    SyncedClock* getSyncedClock() const { return m_pClock; }
    bool isInitialised() const { return m_bInitialised; }
    float getSmoothedLoad() const { return m_fSmoothedLoad; }
    float getBlockLoad() const { return m_fBlockLoad; }
    void setAutomationQueueEnabled(bool b) { m_bAutomationQueue = b; }
    void setClipOutputs(bool b) { m_bClipOutputs = b; }
    void setOverloadWatchdog(bool on, float thresholdPercent) { m_bOverloadWatchdog = on, m_fOverloadThreshold = thresholdPercent; }
    uint32_t getOverloadCount() const { return m_iOverloadCount; }
    AudioBlockArray* getCurrentHostInputs() const { return m_pCurrentHostInputs; }
    AudioBlockArray* getCurrentHostOutputs() const { return m_pCurrentHostOutputs; }
    const BusPropertyCache& getBusPropertyCache() const { return m_busProps; }
    // Disconnection masks (set A, written by the adapter): bit c set = channel c not connected.
    // Any thread; the audio path applies them at its next block.
    void setInputMask(size_t block, uint32_t mask);
    void setOutputMask(size_t block, uint32_t mask);
    void setInputMaskB(size_t block, uint32_t mask);
    void setOutputMaskB(size_t block, uint32_t mask);

protected:
    void setTransport(std::shared_ptr<Transport> t) {
        m_pTransport = std::move(t);
        m_pClock = dynamic_cast<SyncedClock*>(m_pTransport.get());
    }
    // The clock when the transport is a SyncedClock, else null.
    SyncedClock* getClock() const { return m_pClock; }
    void applyMasks(bool inputs);
    void setupBlocks(AudioBlockArray& array, bool input);
    BusList instrumentBusProps(bool input) const;
    bool busPropsDiffer(bool input) const;
    void recreateBusProps(bool input);
    void drainEvents();
    static void prepareForOneSecond(AudioBlockArray& array, uint32_t rate, bool keepFrames);
    // The state lock by hand, for adapters whose host calls begin and end in separate places.
    void lockState();
    bool tryLockState();
    void unlockState();
    // On the thread that let go of the state lock's outermost hold, after it did.
    virtual void onStateReleased() {}

    uint32_t m_iNumOutputs;
    uint32_t m_iNumInputs;
    uint32_t m_iEventFeatureMask = 7;
    uint32_t m_iMidiPortMask = 0xFFFFFFFFu;
    // Read without the state lock by the Audio Unit's offline-render answer.
    std::atomic<uint32_t> m_iProcessMode{eProcessRealtime};
    EventPool m_inputPool;
    AtomicStack<BufferedEvent> m_inputStack;
    ParameterChangeSlots m_parameterSlots;
    std::atomic<uint32_t> m_iLoadCount{0};
    EventBuffer m_inputEvents;
    EventPool m_automationPool;
    AtomicStack<BufferedEvent> m_automationStack;
    EventBuffer m_automationEvents;
    bool m_bAutomationQueue = false;
    // Read without the state lock by the Audio Unit's latency and tail-time answers.
    std::atomic<uint32_t> m_iInternalRate{44100};
    uint32_t m_iHostRate = 44100;
    BiDirSampleRateConverter m_converters;
    uint32_t m_iConvInChannels = 0;
    uint32_t m_iConvOutChannels = 0;
    uint32_t m_iInternalFrames = 0;
    std::shared_ptr<Transport> m_pTransport;
    SyncedClock* m_pClock = nullptr;  // m_pTransport as a clock, or null
    BusPropertyCache m_busProps;
    std::recursive_mutex m_lock;
    std::recursive_mutex m_stateLock;
    std::atomic<std::thread::id> m_stateOwner{};
    uint32_t m_iStateDepth = 0;  // the owner's nested holds
    PatientTryTurns m_patientTryTurns;
    std::atomic<bool> m_bAudioRunning{false};
    uint32_t m_iOverloadCount = 0;
    IInstrument* m_pInstrument = nullptr;
    bool m_bInitialised = false;
    bool m_bResampling = false;
    uint32_t m_iRatioN = 1;
    uint32_t m_iRatioD = 1;
    float m_fSmoothedLoad = 0.f;
    float m_fBlockLoad = 0.f;
    float m_fLoadScale;
    bool m_bOverloadWatchdog = false;
    float m_fOverloadThreshold = 100.f;
    uint32_t m_iOverloadBlocks = 0;
    int32_t m_iFramesToOverloadCheck = 0;
    bool m_bClipOutputs = false;
    AudioBlockArray m_hostInputs;
    AudioBlockArray m_hostOutputs;
    AudioBlockArray* m_pCurrentHostInputs = nullptr;
    AudioBlockArray* m_pCurrentHostOutputs = nullptr;
    AudioBlockArray* m_pInstrumentInputs = nullptr;
    AudioBlockArray* m_pInstrumentOutputs = nullptr;
    // Masks are sized on the main thread under the lock; entries are written atomically.
    std::vector<std::atomic<uint32_t>> m_inputMasksA;
    std::vector<std::atomic<uint32_t>> m_outputMasksA;
    std::vector<std::atomic<uint32_t>> m_inputMasksB;
    std::vector<std::atomic<uint32_t>> m_outputMasksB;
    std::atomic<uint32_t> m_iInputsChanged{0};
    std::atomic<uint32_t> m_iOutputsChanged{0};
    bool m_bEventFrameScaling = false;
    double m_dEventFrameRatio = 1.0;
};

}  // namespace ZT::AB
