#pragma once
// One plug-in instance seen by a VST 2 host: a VST 2 effect and, at the same time, the
// instance's audio base. Turns dispatcher calls, processReplacing, parameters, programs and
// chunks into calls on the audio base and the instrument, and reports automation, MIDI,
// latency and display updates to the host. No editor.
//
// No exception leaves a host entry: a throwing call fails (0, false, silence).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioEffectX_VST2.h"
#include "ConfigVST2_AB.h"
#include "HostInfo_AB.h"
#include "InterfaceBase_AB.h"
#include "MemoryStream_GP.h"

namespace ZT::AB {

class InterfaceVSTHeadless : public AudioEffectX, public InterfaceBase {
public:
    static constexpr const char* kVendorName = "Velmora Audioworks GmbH";
    // Vendor-specific selectors: high 16 bits 'ZT' read, 'zt' write, 'Zt' size and writability.
    static constexpr uint32_t kSelectorGet = 0x5A54;
    static constexpr uint32_t kSelectorSet = 0x7A74;
    static constexpr uint32_t kSelectorInfo = 0x5A74;
    // The info answer: u64 size, then one byte writable.
    static constexpr uint64_t kInfoAnswerSize = 9;

    explicit InterfaceVSTHeadless(const ConfigVST2& config);
    ~InterfaceVSTHeadless() override;

    // Main thread.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    void close() override;
    void suspend() override;
    void resume() override;
    void setSampleRate(float sampleRate) override;
    void setBlockSize(VstInt32 blockSize) override;
    // Audio thread: never blocks, never allocates; silence when not ready or the lock is busy.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    // Any thread.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    VstInt32 getProgram() override;
    void setProgram(VstInt32 program) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    bool string2parameter(VstInt32 index, char* text) override;
    bool getParameterProperties(VstInt32 index, VstParameterProperties* props) override;
    // What the instrument's parameter information says (a placeholder that ignores every value
    // is not automatable).
    bool canParameterBeAutomated(VstInt32 index) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool getInputProperties(VstInt32 index, VstPinProperties* props) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* props) override;
    VstInt32 processEvents(VstEvents* events) override;
    VstInt32 startProcess() override;
    VstInt32 stopProcess() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    VstInt32 canDo(const char* text) override;
    VstInt32 getPlugCategory() override;

    bool init() override;
    void deInit() override;
    void getInterfaceTimeInfo(TimeInfo& info) override;
    bool sendMidiEvent(MidiEvent* event) override;
    void touchAutomationParameter(uint32_t index, eThread thread) override;
    void changeAutomationParameter(uint32_t index, float normalised, eThread thread) override;
    void releaseAutomationParameter(uint32_t index, eThread thread) override;
    void onProgramChange() override;
    void onProgramNameChange(int program) override;
    void onPresetDataChange() override;
    void onParameterInfoChange(long index, eParameterInfoChange what) override;
    void onLatencyChanged() override;
    bool isAudioRunning() const override;
    bool sendVendorSpecificError(std::string_view text) override;

    VstInt32 getUniqueID() const { return m_effect.uniqueID; }
    // Audio thread: transport, clock events and host MIDI of the block, then the audio base's.
    void prepareProcessAudio(uint32_t frames);
    bool isResumed() const { return m_bResumed.load(); }
    const ZT::VST2::HostInfo& getHostInfo() const { return m_hostInfo; }

    // The host calls on the instance's state take the audio base's state lock (StateLock).
    // Notifications the holding thread sends the host meanwhile (display updates, automation,
    // controller notices) are sent after the outermost hold ends: a host that hands its callbacks
    // to another thread and waits for it cannot wait for this lock.

    // Any thread. A host notification (an answer is not waited for): sent now, or queued while this thread
    // holds the state lock and sent when it lets go. data (bytes long) is copied when queued.
    // True when sent and answered 1, or queued.
    bool notifyHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, const void* data = nullptr,
                    size_t bytes = 0, float opt = 0.f);

    // The largest block size the output scratch buffers grow to (4 MiB a channel).
    static constexpr uint32_t kMaxBlockSize = 1u << 20;
    // Host MIDI events kept from processEvents for the next block, at most this many.
    static constexpr uint32_t kMaxPendingMidiEvents = 1024;

protected:
    // One pass of the application's event loop on the host's idle calls (editor idle and the
    // plug-in idle); the framework layer with the user-interface library overrides it.
    virtual void pollEventLoop() {}
    void updateInitialDelay();
    void silence(float** outputs, VstInt32 frames);

    audioMasterCallback m_hostCallback;
    uint32_t m_iLargestBlockSize = 0;
    float** m_ppOutputScratch = nullptr;
    float** m_ppOutputPointers = nullptr;  // host pointers, with scratch for null ones
    std::atomic<bool> m_bResumed{false};
    // What the next block needs of the host's MIDI events, copied when they arrive: a host's list
    // is its own again once processEvents returns. Filled and read on the audio thread; a
    // suspend drops them.
    struct PendingMidiEvent {
        VstInt32 deltaFrames;
        uint8_t status;
        uint8_t data1;
        uint8_t data2;
        int8_t detune;
    };
    std::unique_ptr<PendingMidiEvent[]> m_pPendingMidi;
    std::atomic<uint32_t> m_iPendingMidiCount{0};
    ZT::VST2::HostInfo m_hostInfo;
    // The chunk getChunk lent the host: valid until the next getChunk or the close.
    ZT::GP::MemoryStream m_chunkStream;
    void onStateReleased() override { sendQueuedNotices(); }

private:
    struct Notice {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        float opt;
        std::vector<uint8_t> data;
        bool hasData;
    };
    void sendQueuedNotices();
    // The program slot the host is told of; the state is held.
    VstInt32 currentProgram() const;
    // The last slot, which holds no preset: named after a state no other slot holds while it is
    // the current program (empty otherwise), and never loads anything.
    bool isUnheldSlot(VstInt32 program) const;

    std::mutex m_noticeLock;
    std::vector<Notice> m_notices;  // queued while the state was held
};

}  // namespace ZT::AB
