#pragma once
// One product parameter as the framework sees it: name, persistent id, flags, and a value that
// travels normalised (0..1) to and from the host and in real units to the DSP object.
//
// Threads: values are set from the main thread (editor, preset and chunk loads), from the
// host's threads (host parameter calls, at any time) and from the audio thread (sample-accurate
// events applied inside a block). A value set off the audio thread is the parameter's value at
// once, so the host reads back what it set; while audio runs, its way into the DSP object goes
// through the audio thread (a pending change per parameter, applied at the top of the next block),
// so the DSP never redesigns coefficients while it processes. Values both sides touch are atomic.
#include <atomic>
#include <cstdint>
#include <string>

#include "ChunkType_EFK.h"

namespace ZT::GP {
class Stream;
}
namespace ZT::DSP {
class EffectBase;
}
namespace dlvf {
class DLVParameter;
}

namespace ZT::EFK::COMP {

class Component;

class ParameterBase {
public:
    enum eFlags : uint32_t {
        eFlagSwitch = 0x1,          // the host sees two steps
        eFlagFixed = 0x2,           // a placeholder: keeps its default, ignores every value set
        eFlagStored = 0x4,          // written to and read from chunks, maps and presets
        eFlagNoAutomationEcho = 0x8,// a change is not reported to the host as automation
        eFlagAutomatable = 0x40,    // gets an automation index; visible to the host
        eFlagNotSentToDSP = 0x400,  // the adaptor keeps the value, the DSP is not called
        eFlagPresetPart = 0x800,    // applied by preset-file loads; marks the preset modified
        eFlagInfo1 = 0x1000,        // copied into the host info's second further flag
    };
    static constexpr uint32_t kDefaultFlags = eFlagAutomatable | eFlagPresetPart;
    static constexpr uint32_t kAllRefresh = 0xFFFFFFFFu;

    // Converts a normalised value to display text for the host.
    using DisplayConverter = void (*)(float normalised, std::string& out, Component* component);

    ParameterBase(const std::string& name, const std::string& id, Component& component);
    ParameterBase(const ParameterBase&) = delete;
    ParameterBase& operator=(const ParameterBase&) = delete;
    virtual ~ParameterBase();

    virtual void setValue(float v) = 0;
    virtual void setValue(bool v) = 0;
    virtual void setValue(int v) = 0;
    virtual void getValue(float& v) const = 0;
    virtual void getValue(bool& v) const = 0;
    virtual void getValue(int& v) const = 0;
    // What the DSP was last given, normalised: the value the host sees.
    virtual float getNormedValue() const = 0;
    virtual float getNormedDefaultValue() const = 0;
    virtual float getNormedLastLoadedValue() const = 0;
    // A value that is not a number is ignored.
    virtual void setNormedValue(float n) = 0;
    // A change from the host: set as setNormedValue does, without reporting it back to the host
    // as automation. A value that is not a finite number is ignored.
    virtual void setHostNormedValue(float n) = 0;
    // Audio thread: hands the DSP the value the adaptor holds, for a delivery that waited for
    // the audio thread.
    virtual void sendPendingValueToDSP() = 0;
    // Stream form: an f32 (float), a boolean (bool) or an s32 (int), only with eFlagStored.
    virtual void save(ZT::GP::Stream& s, ChunkType type) = 0;
    virtual bool load(ZT::GP::Stream& s, ChunkType type) = 0;
    // Map form: key "value" as a double (float), a boolean (bool) or a 64-bit integer (int),
    // only with eFlagStored.
    virtual bool save(dlvf::DLVParameter& p, ChunkType type) = 0;
    virtual bool load(const dlvf::DLVParameter& p, ChunkType type) = 0;
    // The two halves of a load, for loads that check every record before applying any:
    // readStored reads the stored form into v (nothing without eFlagStored; false when the
    // record is unusable), applyStored applies v as load does for the chunk type.
    virtual bool readStored(ZT::GP::Stream& s, double& v) const = 0;
    virtual bool readStored(const dlvf::DLVParameter& p, double& v) const = 0;
    virtual void applyStored(double v, ChunkType type) = 0;
    virtual void setDefaultValue(float v) = 0;
    virtual void setDefaultValue(bool v) = 0;
    virtual void setDefaultValue(int v) = 0;
    virtual void getDefaultValue(float& v) const = 0;
    virtual void getDefaultValue(bool& v) const = 0;
    virtual void getDefaultValue(int& v) const = 0;
    virtual void setLastLoadedValue(float v) = 0;
    virtual void setLastLoadedValue(bool v) = 0;
    virtual void setLastLoadedValue(int v) = 0;
    virtual void getLastLoadedValue(float& v) const = 0;
    virtual void getLastLoadedValue(bool& v) const = 0;
    virtual void getLastLoadedValue(int& v) const = 0;
    virtual void sendValueToAudioEngine() = 0;
    virtual void sendDefaultValueToAudioEngine() = 0;
    virtual void sendLastLoadedValueToAudioEngine() = 0;
    virtual bool isFloat() const = 0;
    virtual bool isInt() const = 0;
    virtual bool isBool() const = 0;
    // The component's audio component's DSP object; null without one.
    virtual ZT::DSP::EffectBase* getDSPCore();
    virtual const ZT::DSP::EffectBase* getDSPCore() const;
    // Pulls the DSP-side value into the parameter (UI pollers, with loading set).
    virtual void updateParameterValue() = 0;

    Component* getComponent() const { return m_pComponent; }
    // Reports the current value to the host as an automation change.
    void sendAutomationEvent();
    // The lowest free bit of 0..30, now taken; 0 when all 31 are taken.
    uint32_t subscribe();
    // Returns subscription bits taken with subscribe.
    void unsubscribe(uint32_t bits) { m_iSubscriberMask &= ~bits; }

    const std::string& getName() const { return m_sName; }
    const std::string& getID() const { return m_sID; }
    uint32_t getFlags() const { return m_iFlags.load(std::memory_order_relaxed); }
    void setFlags(uint32_t flags) { m_iFlags.store(flags, std::memory_order_relaxed); }
    void addFlags(uint32_t flags) { m_iFlags.fetch_or(flags, std::memory_order_relaxed); }
    void removeFlags(uint32_t flags) { m_iFlags.fetch_and(~flags, std::memory_order_relaxed); }
    bool hasFlags(uint32_t flags) const { return (getFlags() & flags) == flags; }
    bool isLoading() const { return m_bLoading.load(std::memory_order_relaxed); }
    void setLoading(bool b) { m_bLoading.store(b, std::memory_order_relaxed); }
    bool isChanged() const { return m_bChanged.load(std::memory_order_relaxed); }
    void setChanged(bool b) { m_bChanged.store(b, std::memory_order_relaxed); }
    uint32_t getSubscriberMask() const { return m_iSubscriberMask; }
    uint32_t getStepCount() const { return m_iStepCount; }
    bool isStepped() const { return m_bStepped; }
    void setStepped(uint32_t stepCount) { m_iStepCount = stepCount, m_bStepped = stepCount != 0; }
    // The step count alone: the host is told it only once setStepped announces it.
    void setStepCount(uint32_t stepCount) { m_iStepCount = stepCount; }
    DisplayConverter getDisplayConverter() const { return m_pDisplayConverter; }
    void setDisplayConverter(DisplayConverter c) { m_pDisplayConverter = c; }
    // One bit per UI poller; every value change sets all bits, each poller clears its own.
    std::atomic<uint32_t>& getPendingRefreshMask() { return m_iPendingRefreshMask; }
    const std::atomic<uint32_t>& getPendingRefreshMask() const { return m_iPendingRefreshMask; }
    int32_t getAutomationIndex() const { return m_iAutomationIndex.load(); }
    void setAutomationIndex(int32_t index) { m_iAutomationIndex.store(index); }

protected:
    // Steps after the DSP delivery of a value change: automation echo (unless echo is false,
    // flag 8 or loading), changed flag, the component's notification, all refresh bits.
    void notifyValueChanged(bool echo = true);
    // True when a DSP delivery from this thread must wait for the audio thread: not the audio
    // thread, and the instance's audio runs.
    bool mustQueueToAudioThread() const;
    // Posts the parameter's pending change for the audio thread; false when the parameter has
    // no host index to post it under.
    bool queueToAudioThread(float normalised) const;

    Component* m_pComponent;
    std::atomic<bool> m_bLoading{false};
    std::atomic<bool> m_bChanged{false};
    uint32_t m_iSubscriberMask = 0;
    std::atomic<uint32_t> m_iFlags{kDefaultFlags};
    std::string m_sName;
    std::string m_sID;
    uint32_t m_iStepCount = 0;
    bool m_bStepped = false;
    DisplayConverter m_pDisplayConverter = nullptr;
    std::atomic<uint32_t> m_iPendingRefreshMask{kAllRefresh};
    std::atomic<int32_t> m_iAutomationIndex{-1};
};

}  // namespace ZT::EFK::COMP
