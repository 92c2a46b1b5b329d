#pragma once
// Binds a read-only parameter to a getter of the DSP object (meters): the parameter's value is
// whatever the DSP reports, and nothing is ever sent to it.
#include "EffectBase_DSP.h"
#include "ValueAdaptor_EFK.h"

namespace ZT::EFK::COMP {

template <class T, class DSP, T (DSP::*Getter)() const, class Base = ValueAdaptor<T>>
class EffectGetValueAdaptor : public Base {
public:
    void onValueChanged(ZT::DSP::EffectBase*, const T&, bool) override {}
    // Any thread (UI pollers while audio runs): a stale or torn reading is accepted. 0 while
    // the DSP object is suspended or missing.
    T getRealValue(const ZT::DSP::EffectBase* effect) const override {
        if (!effect) return T();
        const int state = effect->getRunState();
        if (state != ZT::DSP::EffectBase::eSuspending && state != ZT::DSP::EffectBase::eRunning) return T();
        return (static_cast<const DSP*>(effect)->*Getter)();
    }
};

}  // namespace ZT::EFK::COMP
