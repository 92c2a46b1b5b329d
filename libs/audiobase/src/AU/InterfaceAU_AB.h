#pragma once
// One plug-in instance seen by an Audio Unit host: an Audio Unit (a music device, so that the
// legacy entry also reaches MIDI and notes) and, at the same time, the instance's audio base.
// Buses and stream formats become the audio base's blocks; a render pulls the host's input,
// points the blocks at the host's buffers, fills the transport from the host callbacks and runs
// the audio base's block; host MIDI becomes events of the audio base.
//
// Threads: Render, SetParameter and the MIDI calls may come on the audio thread; render never
// waits (try-lock), allocates nothing and writes no trace. The other host calls may come on
// more than one host thread (a host saves the state on a worker thread while its main thread
// calls in); each but the listeners' additions and removals and the reads of what the render
// itself uses (ReadsWithoutState: latency, tail time, maximum slice, stream formats, sample
// rates, element counts and the offline flag, answered from any thread without it) holds the
// audio base's state lock, as the instance's own
// work in the event loop (timers, remote automation, the editor) does, so the state, the present
// preset and the loads take turns; a call inside a render only tries it, and any other waits for
// it, whichever thread renders the unit. Property-changed listeners are called on
// the thread that made the change once it has let go of the lock, so a listener may call back
// into the unit, or hand the change to another thread that does and wait for it.
// No exception leaves a host entry (the SDK's dispatch maps them to statuses).
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "AbstractEditorController_AB.h"
#include "ConfigAU_AB.h"
#include "InterfaceBase_AB.h"
#include "MemoryStream_GP.h"
#include "MusicDeviceBase_AUSDK.h"

namespace ZT::AB {

class InterfaceAU : public MusicDeviceBase, public InterfaceBase {
public:
    // The maker's manufacturer code.
    static constexpr OSType kManufacturer = fourCC("-ZT-");
    // The component version the unit reports; set by the application.
    static inline uint32_t s_uVersion = 0;
    // The host's live-mode property, the address of this object, and the vendor range whose
    // lower 16 bits are the audio base's vendor-specific property ids.
    static constexpr AudioUnitPropertyID kPropertyLiveMode = 101110;
    // The live-mode property's trace group, which every instance enables. The property's get
    // and set lines print under the interface's group "ZT.AB.InterfaceAU" alone.
    static constexpr const char* kLiveModeTraceGroup = "PROPERTY_101110_TRACE";
    static constexpr AudioUnitPropertyID kPropertyInterface = fourCC("ZTIO");
    static constexpr AudioUnitPropertyID kVendorPropertyRange = 0x5A540000;  // 'ZT' << 16
    static constexpr uint32_t kVendorPropertySetPresetChunk = 8;
    static constexpr uint32_t kVendorPropertyGetPresetChunk = 9;
    // The present preset's number when no factory preset holds the state.
    static constexpr SInt32 kNoFactoryPreset = -1;
    static constexpr size_t kChunkBlock = 0x40000;
    // The view factory the unit names to hosts.
    static constexpr const char* kViewFactoryClassName = "ZTMirelDynamicsAUCocoaViewFactory";

    // Vendor properties 8 (in) and 9 (out): a chunk, its size (-1 unknown) and the instrument's
    // result code.
    struct PresetChunkRecord {
        void* m_pData;
        int64_t m_iSize;
        uint32_t m_iResult;
    };
    static_assert(sizeof(PresetChunkRecord) == 24);

    // A factory preset record laid out as the SDK's, so that hosts read it directly; owns its name.
    struct CAUPreset {
        SInt32 presetNumber = 0;
        ZT::MACOS::CFStringObject* presetName = nullptr;
        CAUPreset() = default;
        CAUPreset(const CAUPreset&) = delete;
        CAUPreset& operator=(const CAUPreset&) = delete;
        ~CAUPreset();
        void set(int number, const std::string& utf8Name);
    };
    static_assert(sizeof(CAUPreset) == sizeof(AUPreset));

    explicit InterfaceAU(const ConfigAU& config);
    InterfaceAU(AudioComponentInstance instance, uint32_t type, uint32_t subtype, uint32_t numInputs,
                uint32_t numOutputs, uint32_t numPrograms);
    ~InterfaceAU() override;

    // ---- the SDK's operations ----
    void PreDestructor() override;
    // The state lock around a host call; only tried inside a render.
    bool EnterHostCall(bool mayWait) override;
    void LeaveHostCall() override { unlockState(); }
    bool DefersPropertyChanges() const override { return holdsState(); }
    // The SDK's reads without the state lock, and the offline-render flag.
    bool ReadsWithoutState(AudioUnitPropertyID id) const override;
    OSStatus Version() override { return OSStatus(s_uVersion); }
    // Matches the main input's and the main output's channel counts against the configurations
    // (-N: 1 to N channels); further input buses (a sidechain) are not matched.
    OSStatus Initialize() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inNumberFrames) override;
    bool BusCountWritable(AudioUnitScope) override { return false; }
    OSStatus SetBusCount(AudioUnitScope scope, UInt32 count) override { return MusicDeviceBase::SetBusCount(scope, count); }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) override;
    // Refuses more channels than an audio block holds and rates outside 1 Hz to 2^32 Hz; a new
    // rate reaches the audio base in whole hertz.
    OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element, const CAStreamBasicDescription& prevFormat,
                                const CAStreamBasicDescription& newFormat) override;
    AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element) override;
    Float64 GetLatency() override;
    Float64 GetTailTime() override;
    bool SupportsTail() override;
    // Properties, parameters, presets and state (global scope; the rest goes to the SDK).
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* inData,
                         UInt32 inDataSize) override;
    OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outNumParameters) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& outInfo) override;
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue& outValue) override;
    // Any thread, the audio thread among them: an instrument that takes values at once holds the
    // value now (read back before any render); the change also goes to the lock-free event buffer.
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffset) override;
    bool CanScheduleParameters() const override { return true; }
    OSStatus ScheduleParameter(const AudioUnitParameterEvent* events, UInt32 numEvents) override;
    OSStatus GetPresets(ZT::MACOS::CFArrayRef* outData) const override;
    OSStatus NewFactoryPresetSet(const AUPreset& preset) override;
    OSStatus SaveState(ZT::MACOS::CFPropertyListRef* outData) override;
    OSStatus RestoreState(ZT::MACOS::CFPropertyListRef inData) override;
    UInt32 GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(AudioComponentDescription* outDescs) override;
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame) override;
    OSStatus HandleSysEx(const UInt8*, UInt32) override { return noErr; }
    OSStatus StartNote(MusicDeviceInstrumentID inInstrument, MusicDeviceGroupID inGroupID,
                       NoteInstanceID* outNoteInstanceID, UInt32 inOffsetSampleFrame,
                       const MusicDeviceNoteParams& inParams) override;
    OSStatus StopNote(MusicDeviceGroupID inGroupID, NoteInstanceID inNoteInstanceID, UInt32 inOffsetSampleFrame) override;
    OSStatus PrepareInstrument(MusicDeviceInstrumentID) override { return noErr; }
    OSStatus ReleaseInstrument(MusicDeviceInstrumentID) override { return noErr; }

    // ---- the audio base's operations ----
    bool init() override;
    void getInterfaceTimeInfo(TimeInfo& info) override;
    bool sendMidiEvent(MidiEvent*) override { return false; }  // no MIDI output
    void setupInputAudioBlocks(AudioBlockArray& array) override;
    void setupOutputAudioBlocks(AudioBlockArray& array) override;
    void onLatencyChanged() override;
    void touchAutomationParameter(uint32_t index, eThread thread) override;
    void changeAutomationParameter(uint32_t index, float normalised, eThread thread) override;
    void releaseAutomationParameter(uint32_t index, eThread thread) override;
    void onProgramChange() override { updatePresetInfo(true); }
    void onProgramNameChange(int program) override;
    void onPresetDataChange() override;
    void onParameterInfoChange(long index, eParameterInfoChange what) override;
    void enableLiveMode(bool on) override;
    bool getVendorSpecificPropertyInfo(uint32_t id, uint64_t& size, bool& writable) override;
    bool getVendorSpecificProperty(uint32_t id, void* data) override;
    bool setVendorSpecificProperty(uint32_t id, const void* data, uint64_t size) override;
    uint64_t getVendorSpecificRecordSize(uint32_t id) const override;

    // ---- own operations ----
    // Main thread: the present preset from the instrument's current program (a user preset,
    // number -1, when no listed preset holds the state), optionally announced (current preset,
    // then present preset).
    void updatePresetInfo(bool notify);
    // Main thread: the present preset after a restored state selected a program, announced.
    void announceSelectedPreset();
    const std::vector<AUChannelInfo>& getChannelConfigurations() const { return m_channelConfigs; }
    // Main thread, before initialisation.
    void setChannelConfigurations(std::vector<AUChannelInfo> configs) { m_channelConfigs = std::move(configs); }
    uint32_t getType() const { return m_iType; }
    uint32_t getSubtype() const { return m_iSubtype; }
    uint32_t getProgramCount() const { return m_iProgramCount; }
    // The programs listed as factory presets: those the instrument holds, at most the program count.
    uint32_t listedPresetCount() const;
    bool areParametersGeneric() const { return m_bGenericParameters; }
    // Hosts see every parameter as 0..1 and its value unchanged.
    void setParametersGeneric() { m_bGenericParameters = true; }
    // Main thread: a fresh stream, read-write, ready for a chunk.
    virtual bool prepareChunk(ZT::GP::MemoryStream& stream);
    // Main thread: the instrument restores the host chunk from the stream; false when it does not
    // (and then changes nothing).
    bool setChunkInternal(ZT::GP::MemoryStream& stream);
    // Main thread: the instrument saves its state in a host chunk (a record without one lacks it).
    bool keepsChunk();
    // Main thread: the instrument's host chunk as bytes; false when it keeps none.
    bool saveChunk(std::vector<uint8_t>& out);
    // Main thread: setChunkInternal on a private copy of the bytes.
    bool loadChunk(const uint8_t* bytes, size_t size);
    uint32_t getLiveMode() const { return m_iLiveMode; }
    const std::string& getHostIdentifierName() const { return m_sHostIdentifierName; }
    uint32_t getHostIdentifierVersion() const { return m_iHostIdentifierVersion; }
    // Main thread: a controller is listed once.
    void addEditorController(ZT::AU::AbstractEditorController* c) {
        for (ZT::AU::AbstractEditorController* listed : m_editorControllers)
            if (listed == c) return;
        m_editorControllers.push_back(c);
    }
    size_t getEditorControllerCount() const { return m_editorControllers.size(); }
    void removeEditorController(ZT::AU::AbstractEditorController* c) { m_editorControllers.remove(c); }

protected:
    // Main thread: the audio base takes the channel sums and rebuilds its blocks from the buses.
    void applyIOConfiguration(uint32_t inputs, uint32_t outputs);
    // Main thread: one audio block per bus of the scope, channels from the bus format.
    void setupBusBlocks(AudioBlockArray& array, AudioUnitScope scope);
    // Audio thread: every output bus prepared and zeroed.
    void outputSilence(UInt32 frames);
    // Audio thread: the overload guard; true when processing is to stop.
    bool overloadGuardStops(UInt32 frames);
    void pushEvent(const Event& e);

    std::vector<AUChannelInfo> m_channelConfigs;
    uint32_t m_iSubtype;
    uint32_t m_iType;
    bool m_bGenericParameters = false;
    uint32_t m_iProgramCount;
    uint32_t m_iLiveMode = 0;
    void* m_pMidiOutput = nullptr;  // none in this product
    std::list<ZT::AU::AbstractEditorController*> m_editorControllers;
    std::string m_sHostIdentifierName;
    uint32_t m_iHostIdentifierVersion = 0;
    // Created on the first preset listing, one per program; hosts hold pointers to them.
    mutable std::unique_ptr<CAUPreset[]> m_pFactoryPresets;
    mutable uint32_t m_iFactoryPresetCount = 0;
    // Counts the preset announcements, so that a host's selection is announced once.
    uint64_t m_iPresetAnnouncements = 0;
    // Vendor property 9's chunk: valid until the next request.
    ZT::GP::MemoryStream m_chunk;

    void onStateReleased() override { SendDeferredPropertyChanges(); }

private:
    uint32_t parameterCount() const;
};

}  // namespace ZT::AB
