#pragma once
// Value adaptors: convert between a parameter's real value and the host's 0..1 range, and
// deliver changes to the DSP object. Each adaptor keeps the last real value it was given; the
// DSP object's own state is never read back.
#include <atomic>
#include <cmath>

#include "EffectBase_DSP.h"

namespace ZT::EFK::COMP {

template <class T>
struct ValueConverter;

template <>
struct ValueConverter<float> {
    static float real2Normed(const float& v) { return v; }
    static float normed2Real(const float& n) { return n; }
};

template <>
struct ValueConverter<bool> {
    static float real2Normed(const bool& v) { return v ? 1.0f : 0.0f; }
    static bool normed2Real(const float& n) { return std::round(n) != 0.0f; }
};

// Whole numbers travel as their float value; the nearest integer comes back, ties to even.
template <>
struct ValueConverter<int> {
    static float real2Normed(const int& v) { return static_cast<float>(v); }
    static int normed2Real(const float& n);
};

// Nearest integer, ties to even; NaN gives 0 and values beyond int's range saturate.
inline int roundToNearestInt(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(std::nearbyint(v));
}

inline int ValueConverter<int>::normed2Real(const float& n) { return roundToNearestInt(n); }

template <class T>
class ValueAdaptor {
public:
    virtual ~ValueAdaptor() = default;
    virtual float real2Normed(const T& v) const { return ValueConverter<T>::real2Normed(v); }
    virtual T normed2Real(const float& n) const { return ValueConverter<T>::normed2Real(n); }
    // send false: keep the value only (the parameter carries flag 0x400, or the delivery is
    // deferred to the audio thread).
    virtual void onValueChanged(ZT::DSP::EffectBase* effect, const T& v, bool send) = 0;
    virtual T getRealValue(const ZT::DSP::EffectBase* effect) const = 0;
    // Audio thread: hands the DSP the value the adaptor holds (a delivery deferred to the audio
    // thread), leaving the held value as it is, since another thread may replace it meanwhile.
    virtual void sendStoredValue(ZT::DSP::EffectBase* effect) { onValueChanged(effect, getRealValue(effect), true); }
};

// Delivers a float to the DSP class's indexed setter: (effect->*Setter)(Index, v). The held
// value is atomic: the host thread stores it, the audio thread hands it on.
template <class T, class DSP, void (DSP::*Setter)(unsigned int, float), unsigned int Index,
          class Base = ValueAdaptor<T>>
class EffectValueChangeAdaptorIdx : public Base {
public:
    explicit EffectValueChangeAdaptorIdx(const T& initial = T()) : m_value(initial) {}
    void onValueChanged(ZT::DSP::EffectBase* effect, const T& v, bool send) override {
        m_value.store(v, std::memory_order_relaxed);
        if (send && effect) (static_cast<DSP*>(effect)->*Setter)(Index, static_cast<float>(v));
    }
    T getRealValue(const ZT::DSP::EffectBase*) const override { return m_value.load(std::memory_order_relaxed); }
    void sendStoredValue(ZT::DSP::EffectBase* effect) override {
        if (effect) (static_cast<DSP*>(effect)->*Setter)(Index, static_cast<float>(m_value.load(std::memory_order_relaxed)));
    }

private:
    std::atomic<T> m_value;
};

// Delivers a value to a DSP setter of one argument: (effect->*Setter)(v).
template <class T, class DSP, void (DSP::*Setter)(T), class Base = ValueAdaptor<T>>
class EffectValueChangeAdaptor : public Base {
public:
    explicit EffectValueChangeAdaptor(const T& initial = T()) : m_value(initial) {}
    void onValueChanged(ZT::DSP::EffectBase* effect, const T& v, bool send) override {
        m_value.store(v, std::memory_order_relaxed);
        if (send && effect) (static_cast<DSP*>(effect)->*Setter)(v);
    }
    T getRealValue(const ZT::DSP::EffectBase*) const override { return m_value.load(std::memory_order_relaxed); }
    void sendStoredValue(ZT::DSP::EffectBase* effect) override {
        if (effect) (static_cast<DSP*>(effect)->*Setter)(m_value.load(std::memory_order_relaxed));
    }

private:
    std::atomic<T> m_value;
};

// Holds the bypass switch; the audio component's doBuffer reads it (audio thread).
class EffectVST3BypassValueAdaptor : public ValueAdaptor<bool> {
public:
    void onValueChanged(ZT::DSP::EffectBase*, const bool& v, bool) override {
        m_bValue.store(v, std::memory_order_relaxed);
    }
    void sendStoredValue(ZT::DSP::EffectBase*) override {}
    bool getRealValue(const ZT::DSP::EffectBase*) const override { return isBypassed(); }
    bool isBypassed() const { return m_bValue.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_bValue{false};
};

}  // namespace ZT::EFK::COMP
