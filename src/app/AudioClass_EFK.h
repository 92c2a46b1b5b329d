#pragma once
// The product side of one plug-in instance: the instrument the audio base drives. Owns the
// product's component and its manager, the work buffers handed to the component and the
// time-information distributor of the DSP. Cuts every host block at queued parameter events
// and at the 128-frame control grid; answers programs, parameters and chunks to the host.
//
// Threads: processAudio and the parameter events it applies run on the host's audio thread
// under the instance lock; host parameter calls outside processing on the host's thread of
// choice; everything else on the main thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "AudioContext_EFK.h"
#include "Component_EFK.h"
#include "EventBuffer_AB.h"
#include "EventTarget_UIA.h"
#include "IInstrument_AB.h"
#include "Manager_EFK.h"
#include "TimeInfoManager_DSP.h"
#include "TimeInfo_AB.h"

namespace ZT::EFK::ROBOT {
class EFKRobot;
}

namespace ZT::EFK::APP {

class AudioClass : public ZT::AB::IInstrument, public ZT::UIA::EventTarget {
public:
    static constexpr int kControlBlockSize = 128;  // frames: work buffers, control-rate period
    static constexpr int kTimerIntervalMs = 20;
    static constexpr int kTimerPriority = -10;
    static constexpr uint32_t kChunkVersion = 1;

    // Main thread, from the application's creation event: the product's component.
    explicit AudioClass(ZT::AB::InterfaceBase* iface);
    // The same with a given component (tests drive the framework with their own component).
    AudioClass(ZT::AB::InterfaceBase* iface, std::unique_ptr<ZT::EFK::COMP::Component> component);
    ~AudioClass() override;

    bool init() override;
    void deInit() override;
    void onEditorOpen() override;
    void onEditorClose() override;
    void processAudio() override;
    void onIOConfigChanged() override {}
    void onIOStateChanged() override {}
    void onSampleRateChanged(uint32_t rate) override;
    void onAudioReset() override;
    void onAudioProcessingStart() override;
    void onAudioProcessingStop() override;
    uint32_t getLatency() const override;
    // The entry of the current preset list that holds the loaded preset (found by its file and
    // uuid, never by the number a chunk carries); getProgram answers 0 when none holds it.
    uint32_t getProgram() const override;
    bool getCurrentProgram(uint32_t& program) const override;
    // A program of the list the host was last told of: false (nothing loaded) when its file
    // cannot be loaded, or when the list changed since the host was told; the host is told then.
    bool setProgram(uint32_t index, ZT::AB::eThread thread) override;
    void getProgramName(int index, std::string& name) const override;
    uint32_t getProgramListSize(uint32_t slots) const override;
    void setProgramName(int, const std::string&) override {}
    void getParameterName(uint32_t index, int maxLength, std::string& name) const override;
    void getParameterInfo(uint32_t index, ZT::AB::ParameterInfo& info) const override;
    float getParameterValue(uint32_t index) const override;
    // Any thread: the parameter holds the value at once; while audio runs, the DSP receives it
    // from the audio thread at the top of the next block (applyQueuedParameterChange).
    void setParameterValue(uint32_t index, float value, ZT::AB::eThread thread) override;
    bool takesParameterValuesAtOnce() const override { return true; }
    // Audio thread: the parameter's present value goes to the DSP (the posted value may be
    // older than the one the parameter holds now).
    void applyQueuedParameterChange(uint32_t index, float value) override;
    bool getParameterAsString(uint32_t index, float value, std::string& text) const override;
    bool getChunk(ZT::GP::MemoryStream& s, bool isPreset) const override;
    bool setChunk(ZT::GP::MemoryStream& s, bool isPreset) override;
    uint32_t getPresetChunkZTS(ZT::GP::MemoryStream& s) const override;
    uint32_t setPresetChunkZTS(ZT::GP::MemoryStream& s) override;
    bool supportsDLVChunkAccessors() const override { return false; }
    bool getPresetChunkDLV(ZT::GP::MemoryStream& s) const override;
    bool setPresetChunkDLV(ZT::GP::MemoryStream& s) override;

    // Main thread: event 2 is the timer tick.
    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override;

    ZT::EFK::COMP::Manager* getManager() const { return m_pManager.get(); }
    ZT::EFK::COMP::Component* getComponent() const { return m_pComponent.get(); }
    ZT::EFK::AUDIO::AudioContext* getAudioContext() const { return m_pAudioContext.get(); }
    int getFramesSinceControlTick() const { return m_iFramesSinceTick; }
    bool isFirstPresetLoaded() const { return m_bFirstPresetLoaded; }
    bool usesMainInputAsSidechain() const { return m_bMainInputAsSidechain; }
    // The interface whose state lock guards the preset state (any adapter's), or null.
    ZT::AB::InterfaceBase* getStateInterface() const { return m_pInterface; }

private:
    ZT::EFK::COMP::ParameterBase* parameterAt(uint32_t index) const;
    ZT::EFK::COMP::IComponentAudio* audio() const { return m_pComponent ? m_pComponent->getAudio() : nullptr; }
    void setupRobot();
    // Main thread: tells the host the current preset after a load (a chunk, a preset file, a keyword).
    void announcePresetLoad();
    // Main thread: tells the host when the preset list changed since it was last told; true then.
    bool announcePresetListChange();
    // Audio thread: applies every queued event due at or before frame; returns the frame of the
    // next event still queued, or -1.
    int applyEventsUpTo(ZT::EFK::COMP::IComponentAudio& a, ZT::AB::EventBuffer& events,
                        ZT::AB::BufferedEvent*& cursor, int frame);

    std::unique_ptr<ZT::EFK::COMP::Component> m_pComponent;
    std::unique_ptr<ZT::EFK::COMP::Manager> m_pManager;
    std::unique_ptr<ZT::EFK::AUDIO::AudioContext> m_pAudioContext;
    ZT::DSP::TimeInfoManager m_timeInfoManager;
    int m_iControlBlockSize = kControlBlockSize;
    int m_iFramesSinceTick = 0;
    uint32_t m_iReportedSampleRate = 0;
    uint32_t m_iReportedBufferSize = 0;
    bool m_bFirstPresetLoaded = false;
    std::atomic<uint64_t> m_iAnnouncedPresetList{0};  // the preset database's generation the host knows
    bool m_bMainInputAsSidechain = false;
    ZT::UIA::HEventTimer m_timer = nullptr;
    std::unique_ptr<ZT::EFK::ROBOT::EFKRobot> m_pRobot;
    ZT::AB::TimeInfo m_timeInfo;  // this block's transport, handed to the DSP listeners
};

}  // namespace ZT::EFK::APP
