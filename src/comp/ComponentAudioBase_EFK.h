/*
 * Splits the component in two: ComponentAudioCommon holds the logic once for all products, and the
 * template adds only the arrays whose size depends on N. The common half reaches those arrays
 * through protected virtual accessors, except in the per-event lookup, which uses a pointer cached
 * at construction. A derived class supplies m_pDSP and fills the list in registerParameters before
 * init assigns the slots. The position of a parameter in m_parameters is what the automation map
 * stores, so the list must not be reordered without rebuilding the map.
 */
#pragma once
// The framework's audio component for N host-visible parameters: parameter registry, host
// automation map and infos, chunk and map storage, suspend/resume. ComponentAudio adds the
// product's DSP object and the block processing.
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IComponentAudio_EFK.h"
#include "ParameterBase_EFK.h"
#include "ValueAdaptor_EFK.h"

namespace ZT::EFK::COMP {

// The non-template half of ComponentAudioBase (chunk and map parsing, id look-up, infos).
class ComponentAudioCommon : public IComponentAudio {
public:
    ComponentAudioCommon(Component& component, AutomationHelper& helper);
    ~ComponentAudioCommon() override;

    bool init() override;
    void deInit() override;
    bool isInitialized() const override { return m_bInitialised; }
    const Component& getComponent() const override { return m_component; }
    Component& getComponent() override { return m_component; }
    bool load(ZT::GP::Stream& s, ChunkType type) override;
    void save(ZT::GP::Stream& s, ChunkType type) override;
    bool load(const msgpackStorage::Map& map, ChunkType type) override;
    void save(msgpackStorage::Map& map, ChunkType type) override;
    void setSampleRate(float rate, int blockSize) override;
    // Reports no delay; a derived class whose processing adds latency has to override this.
    uint32_t getLatency() const override { return 0; }
    const ZT::DSP::EffectBase* getDSPCore() const override { return m_pDSP.get(); }
    ZT::DSP::EffectBase* getDSPCore() override { return m_pDSP.get(); }
    const ParameterVector& getParameters() const override { return m_parameters; }
    ParameterVector& getParameters() override { return m_parameters; }
    const ParameterBase* getAutomationParameter(uint32_t index) const override;
    ParameterBase* getAutomationParameter(uint32_t index) override;
    void getABParameterInfo(uint32_t index, ZT::AB::ParameterInfo& info) const override;
    // Does nothing by default; a derived class can override it to react to changes.
    void onParameterChanged(const ParameterBase*) override {}
    void suspend(bool soft) override;
    void resume(bool soft) override;
    bool isSuspended() const override;
    void onTouch(ParameterBase& p) override;
    void onUnTouch(ParameterBase& p) override;
    void sendAutomationEventToHost(ParameterBase& p) override;
    const AutomationHelper& getAutomationHelper() const override { return m_automationHelper; }
    AutomationHelper& getAutomationHelper() override { return m_automationHelper; }
    ParameterBase* findParameterByID(const std::string& id) const override;
    void sendParameterValuesToAudioEngine() override;
    void refreshAutomationParameters() override;
    void sendParameterInfoChangeAllMessage() override;
    // Called by init after the DSP object is ready and before slots are assigned. A derived class
    // adds its parameters here through addParameter; those added later get no slot until
    // refreshAutomationParameters runs.
    void registerParameters() override {}
    void registerAutomationParameters() override;
    bool loadParameters(const dlvf::DLVParameterMap& map, ChunkType type) override;

    // Appends a parameter (registration order is chunk order and automation order).
    ParameterBase* addParameter(std::unique_ptr<ParameterBase> p);
    EffectVST3BypassValueAdaptor& getBypassAdaptor() { return m_bypassAdaptor; }
    bool isBypassed() const { return m_bypassAdaptor.isBypassed(); }
    bool areParametersRegistered() const { return m_bParametersRegistered.load(); }
    bool isAutomationRegistered() const { return m_bAutomationRegistered.load(); }

    // The id a chunk may list that no parameter carries; its record has nothing after the id.
    static constexpr const char* kSkippedID = "V3BP";

protected:
    // Number of host-visible parameters (N of the template).
    virtual uint32_t getNumAutomationSlots() const = 0;
    // Must point to at least getNumAutomationSlots() entries, since registration writes by slot
    // without a further check. The same holds for the map.
    virtual ZT::AB::ParameterInfo* getParameterInfos() = 0;
    virtual const ZT::AB::ParameterInfo* getParameterInfoArray() const = 0;
    virtual std::atomic<uint32_t>* getAutomationMap() = 0;
    virtual const std::atomic<uint32_t>* getAutomationMapArray() const = 0;

    // A plain switch, not a counter: with nested disables, the first enableInfoMessages already
    // lets messages through.
    void disableInfoMessages() { m_bInfoMessagesEnabled.store(false); }
    // Re-enables info messages and sends one that was asked for meanwhile.
    void enableInfoMessages();
    // Sets every index to -1, the value that makes AutomationHelper refuse a gesture and the slot
    // lookup return null.
    void resetAutomationIndices();
    // Extends the caller's list with the missing defaults before applying it, so the list is
    // longer afterwards.
    void applyStaged(std::vector<std::pair<ParameterBase*, double>>& staged, ChunkType type);
    // The derived class's slot table, so that the per-event lookup makes no virtual calls.
    void setAutomationTable(const std::atomic<uint32_t>* map, uint32_t slots) {
        // Only the pointer is kept, so the table must live as long as this object uses it.
        m_pAutomationTable = map;
        m_iAutomationSlots = slots;
    }

    // Stays null until a derived class sets it, and init fails until then.
    std::unique_ptr<ZT::DSP::EffectBase> m_pDSP;
    // Held by reference, like the component below; both must outlive this object.
    AutomationHelper& m_automationHelper;
    Component& m_component;
    ParameterVector m_parameters;
    // Not atomic, unlike the registration flags, which are the ones getAutomationParameter checks.
    bool m_bInitialised = false;
    std::atomic<bool> m_bInfoMessagesEnabled{true};
    // Remembers a request made while messages were disabled; enableInfoMessages clears it.
    std::atomic<bool> m_bInfoMessagePending{false};
    std::atomic<bool> m_bParametersRegistered{false};
    std::atomic<bool> m_bAutomationRegistered{false};
    EffectVST3BypassValueAdaptor m_bypassAdaptor;
    const std::atomic<uint32_t>* m_pAutomationTable = nullptr;
    uint32_t m_iAutomationSlots = 0;
};

// Owns the per-slot storage for N host parameters inside the object, so assigning slots does not
// resize these arrays.
template <unsigned int N>
class ComponentAudioBase : public ComponentAudioCommon {
public:
    static constexpr unsigned int kNumParameters = N;

    ComponentAudioBase(Component& component, AutomationHelper& helper)
        : ComponentAudioCommon(component, helper) {
        // Gives each entry a defined value. Zero is also a valid list position, which is why the
        // lookup compares the parameter's own index as well.
        for (auto& a : m_automationMap) a.store(0);
        // Done in this body because the base constructor runs before the array exists and could
        // not reach the overrides below. For N = 0 no index passes the lookup's range check.
        this->setAutomationTable(m_automationMap.data(), N);
    }

protected:
    uint32_t getNumAutomationSlots() const override { return N; }
    ZT::AB::ParameterInfo* getParameterInfos() override { return m_parameterInfos.data(); }
    const ZT::AB::ParameterInfo* getParameterInfoArray() const override { return m_parameterInfos.data(); }
    std::atomic<uint32_t>* getAutomationMap() override { return m_automationMap.data(); }
    const std::atomic<uint32_t>* getAutomationMapArray() const override { return m_automationMap.data(); }

    std::array<ZT::AB::ParameterInfo, N> m_parameterInfos{};
    // Indexed by slot; each assigned entry holds a position in m_parameters.
    std::array<std::atomic<uint32_t>, N> m_automationMap;
};

}  // namespace ZT::EFK::COMP
