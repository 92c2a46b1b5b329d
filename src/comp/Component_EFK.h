#pragma once
// The product's component: names the product, creates its audio side and view, and carries the
// state presets and chunks save. The base implements everything but the name and the audio.
//
// Threads: main thread, except suspend, resume and onParameterChanged, which also come from
// the audio thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ChunkType_EFK.h"
#include "IComponentAudio_EFK.h"

namespace ZT::GP {
class Stream;
}
namespace ZT::SOUND {
class Repository;
class HPreset;
class SoundInfo2;
}  // namespace ZT::SOUND

namespace ZT::EFK::COMP {

class ComponentUI;
class Manager;
class AutomationHelper;

class Component {
public:
    Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    // Creates and initialises the audio side; true when already initialised.
    virtual bool init(Manager& manager);
    virtual void deInit();
    virtual std::string getName() const = 0;
    virtual ComponentUI* createView() { return nullptr; }
    virtual bool hasView() const { return m_pView != nullptr; }
    virtual ComponentUI* getView() const { return m_pView; }
    // Not owned; set while the editor shows the view.
    virtual void setView(ComponentUI* view);
    virtual void onEditorOpen();
    virtual void onEditorClose();
    virtual void setSampleRate(float rate, int blockSize);
    virtual void suspend(bool soft);
    virtual void resume(bool soft);
    virtual bool isSuspended() const;
    virtual bool usesSidechain() const { return m_bUsesSidechain; }
    virtual void setUsesSidechain(bool b) { m_bUsesSidechain = b; }
    virtual uint32_t getLatency() const;
    virtual void onParameterChanged(ParameterBase* parameter);
    virtual IComponentAudio* createAudio(AutomationHelper& helper) = 0;
    virtual uint32_t getViewId() const { return 0; }
    virtual bool load(ZT::SOUND::Repository& repository, ZT::SOUND::HPreset& preset, ChunkType type);
    virtual bool save(ZT::SOUND::Repository& repository, ZT::SOUND::HPreset& preset, ChunkType type);
    // Component preset chunk: u32 version 1, u32 0, boolean suspended, parameter data. The
    // suspended flag saved is the one the last chunk loaded carried; only a component that has
    // loaded none saves its own run state.
    virtual bool loadPresetChunk(ZT::GP::Stream& s, uint64_t size, ChunkType type);
    virtual bool savePresetChunk(ZT::GP::Stream& s, ChunkType type);
    // Called last, once the parameters are in: applies, never refuses.
    virtual bool loadSoundInfo(ZT::SOUND::SoundInfo2&) { return true; }
    virtual bool saveSoundInfo(ZT::SOUND::SoundInfo2&) { return true; }
    // MessagePack state: the value must be a map; its "parameters" key holds the parameters.
    virtual bool load(const msgpackStorage::Value& state, ChunkType type);
    virtual bool save(msgpackStorage::Value& state, ChunkType type);

    // Process-wide cursor behaviour of the framework's controls while dragging.
    void setMouseCursorHiding(bool on);
    static bool getMouseCursorHiding() { return s_bMouseCursorHiding; }

    IComponentAudio* getAudio() const { return m_pAudio.get(); }
    bool isInitialised() const { return m_bInitialised; }
    bool isModified() const { return m_bModified.load(std::memory_order_relaxed); }
    void setModified(bool b) { m_bModified.store(b, std::memory_order_relaxed); }
    // A stored parameter changed while the preset was unmodified; the view takes the request
    // on its timer (parameter changes arrive on the audio thread, which never touches the view).
    bool takePresetNameRefresh() { return m_bPresetNameRefresh.exchange(false, std::memory_order_acquire); }
    float getSampleRate() const { return m_fSampleRate; }

    static constexpr uint32_t kPresetChunkVersion = 1;
    // The framework-wide preference domain (the touch-screen mode of every product's editor).
    static constexpr const char* kFrameworkPreferenceDomain = "com.velmoraaudioworks.EffectFramework";

protected:
    // Set together with the framework controls' own flags when they exist.
    static inline bool s_bMouseCursorHiding = true;

    ComponentUI* m_pView = nullptr;
    std::unique_ptr<IComponentAudio> m_pAudio;
    int32_t m_iReserved = -1;
    bool m_bInitialised = false;
    bool m_bUsesSidechain = false;
    std::atomic<bool> m_bModified{false};
    std::atomic<bool> m_bPresetNameRefresh{false};
    float m_fSampleRate = 1.0f;
    // The suspended flag of the last preset chunk loaded: -1 none yet, else 0 or 1. The run state
    // itself is the host's (it resumes and stops the instance after a load, or loads while the
    // audio runs and the flag is not applied), so a state saved after a load gives its bytes back.
    std::atomic<int8_t> m_iLoadedSuspended{-1};
};

}  // namespace ZT::EFK::COMP
