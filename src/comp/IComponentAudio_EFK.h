#pragma once
// The audio side of a product component: owns the DSP object and the parameters, maps them to
// host automation indices, stores them in chunks and maps, and processes the instrument's
// sub-blocks.
//
// Threads: doBuffer and onControlRate on the audio thread; suspend/resume from the audio thread
// (per-block resume) and the main thread; everything else on the main thread, except the
// parameter queries the host may make from any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChunkType_EFK.h"
#include "MsgpackStorage_DLV.h"
#include "ParameterInfo_AB.h"

namespace ZT::GP {
class Stream;
}
namespace ZT::DSP {
class EffectBase;
}
namespace dlvf {
class DLVParameterMap;
}
namespace ZT::EFK::AUDIO {
class AudioContext;
}

namespace ZT::EFK::COMP {

class Component;
class ParameterBase;
class AutomationHelper;

class IComponentAudio {
public:
    using ParameterVector = std::vector<std::unique_ptr<ParameterBase>>;

    virtual ~IComponentAudio() = default;
    virtual bool init() = 0;
    virtual void deInit() = 0;
    virtual bool isInitialized() const = 0;
    virtual const Component& getComponent() const = 0;
    virtual Component& getComponent() = 0;
    // Chunk form: i32 count, then per parameter its id (wide string) and its stored value.
    // A load checks every record before it applies any: on false nothing changed.
    virtual bool load(ZT::GP::Stream& s, ChunkType type) = 0;
    virtual void save(ZT::GP::Stream& s, ChunkType type) = 0;
    // Map form: key "parameters" holding the parameter map. All or nothing, as above.
    virtual bool load(const msgpackStorage::Map& map, ChunkType type) = 0;
    virtual void save(msgpackStorage::Map& map, ChunkType type) = 0;
    // Audio thread, once per 128 processed frames.
    virtual void onControlRate() = 0;
    // Audio thread; frames <= 128; processes the context's channels in place.
    virtual void doBuffer(int frames, ZT::EFK::AUDIO::AudioContext& context) = 0;
    virtual void setSampleRate(float rate, int blockSize) = 0;
    virtual uint32_t getLatency() const = 0;
    virtual const ZT::DSP::EffectBase* getDSPCore() const = 0;
    virtual ZT::DSP::EffectBase* getDSPCore() = 0;
    virtual const ParameterVector& getParameters() const = 0;
    virtual ParameterVector& getParameters() = 0;
    // Null for an unknown index or before registration.
    virtual const ParameterBase* getAutomationParameter(uint32_t index) const = 0;
    virtual ParameterBase* getAutomationParameter(uint32_t index) = 0;
    // Nothing for index >= N. The name is cut to info's name length hint when above 0.
    virtual void getABParameterInfo(uint32_t index, ZT::AB::ParameterInfo& info) const = 0;
    virtual void onParameterChanged(const ParameterBase* p) = 0;
    virtual void suspend(bool soft) = 0;
    virtual void resume(bool soft) = 0;
    virtual bool isSuspended() const = 0;
    virtual void onTouch(ParameterBase& p) = 0;
    virtual void onUnTouch(ParameterBase& p) = 0;
    virtual void sendAutomationEventToHost(ParameterBase& p) = 0;
    virtual const AutomationHelper& getAutomationHelper() const = 0;
    virtual AutomationHelper& getAutomationHelper() = 0;
    // Letter case is ignored.
    virtual ParameterBase* findParameterByID(const std::string& id) const = 0;
    virtual void sendParameterValuesToAudioEngine() = 0;
    virtual void refreshAutomationParameters() = 0;
    virtual void sendParameterInfoChangeAllMessage() = 0;
    virtual void registerParameters() = 0;
    virtual void registerAutomationParameters() = 0;
    virtual bool loadParameters(const dlvf::DLVParameterMap& map, ChunkType type) = 0;
};

}  // namespace ZT::EFK::COMP
