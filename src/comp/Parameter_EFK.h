#pragma once
// A parameter of value type T (float, bool, or int for stepped controls) with its adaptor.
// Real values go to the DSP after the round trip normed2Real(real2Normed(v)).
#include <atomic>

#include "ParameterBase_EFK.h"
#include "ValueAdaptor_EFK.h"

namespace ZT::EFK::COMP {

template <class T>
class Parameter : public ParameterBase {
public:
    // The adaptor is owned by the product's audio component and outlives the parameter.
    Parameter(const std::string& name, const std::string& id, Component& component,
              ValueAdaptor<T>* adaptor, const T& defaultValue = T(), uint32_t flags = kDefaultFlags,
              DisplayConverter converter = nullptr);
    ~Parameter() override;

    void setValue(float v) override;
    void setValue(bool v) override;
    void setValue(int v) override;
    void getValue(float& v) const override;
    void getValue(bool& v) const override;
    void getValue(int& v) const override;
    float getNormedValue() const override;
    float getNormedDefaultValue() const override;
    float getNormedLastLoadedValue() const override;
    void setNormedValue(float n) override;
    void setHostNormedValue(float n) override;
    void sendPendingValueToDSP() override;
    void save(ZT::GP::Stream& s, ChunkType type) override;
    bool load(ZT::GP::Stream& s, ChunkType type) override;
    bool save(dlvf::DLVParameter& p, ChunkType type) override;
    bool load(const dlvf::DLVParameter& p, ChunkType type) override;
    bool readStored(ZT::GP::Stream& s, double& v) const override;
    bool readStored(const dlvf::DLVParameter& p, double& v) const override;
    void applyStored(double v, ChunkType type) override;
    void setDefaultValue(float v) override;
    void setDefaultValue(bool v) override;
    void setDefaultValue(int v) override;
    void getDefaultValue(float& v) const override;
    void getDefaultValue(bool& v) const override;
    void getDefaultValue(int& v) const override;
    void setLastLoadedValue(float v) override;
    void setLastLoadedValue(bool v) override;
    void setLastLoadedValue(int v) override;
    void getLastLoadedValue(float& v) const override;
    void getLastLoadedValue(bool& v) const override;
    void getLastLoadedValue(int& v) const override;
    void sendValueToAudioEngine() override;
    void sendDefaultValueToAudioEngine() override;
    void sendLastLoadedValueToAudioEngine() override;
    bool isFloat() const override;
    bool isInt() const override;
    bool isBool() const override;
    void updateParameterValue() override;

    void readValueFromStream(ZT::GP::Stream& s, bool& v) const;
    void readValueFromStream(ZT::GP::Stream& s, int& v) const;
    void readValueFromStream(ZT::GP::Stream& s, float& v) const;
    void writeValueToStream(ZT::GP::Stream& s, bool v) const;
    void writeValueToStream(ZT::GP::Stream& s, int v) const;
    void writeValueToStream(ZT::GP::Stream& s, float v) const;

    // The stored value (the last one set, which the DSP may not have received yet).
    T get() const { return m_value.load(std::memory_order_relaxed); }
    ValueAdaptor<T>* getAdaptor() const { return m_pAdaptor; }

private:
    static T convert(float v);
    static T convert(bool v);
    static T convert(int v);
    static bool same(const T& a, const T& b);
    // The adaptor's value, clamped to the normalised range: what the DSP was last given.
    T dspSideValue() const;
    T dspSideValue(const ZT::DSP::EffectBase* dsp) const;
    T roundTrip(const T& v) const;
    void setValueIfChanged(const T& v, bool echo = true);
    // The adaptor delivery of a value change (direct, or queued for the audio thread), then
    // notifyValueChanged.
    void applyChange(const T& v, bool echo = true);
    void applyChange(const T& v, ZT::DSP::EffectBase* dsp, bool echo);
    void deliver(const T& v, ZT::DSP::EffectBase* dsp);
    const T& lastLoadedOrDefault() const { return m_bHasLastLoaded ? m_lastLoaded : m_default; }

    std::atomic<T> m_value;
    T m_default;
    bool m_bHasLastLoaded = false;
    T m_lastLoaded;
    ValueAdaptor<T>* m_pAdaptor;
};

extern template class Parameter<float>;
extern template class Parameter<bool>;
extern template class Parameter<int>;

}  // namespace ZT::EFK::COMP
