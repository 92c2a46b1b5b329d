#pragma once
// The dynamics plug-in's audio component: the sidechain audio component over the dynamics DSP
// object, with the twenty parameters of the product table and their value adaptors.
#include "ComponentAudioSidechain_EFK.h"
#include "EffectGetValueAdaptor_EFK.h"
#include "MirelDynamics_DSP.h"
#include "ParameterTable_MIRELDYNAMICS.h"
#include "ValueAdaptor_EFK.h"

namespace ZT::MIRELDYNAMICS::COMP {

class MirelDynamicsAU
    : public ZT::EFK::COMP::ComponentAudioSidechain<MirelDynamicsAU, ZT::MIRELDYNAMICS::DSP::MirelDynamics,
                                                    kNumAutomationSlots> {
public:
    using Base = ZT::EFK::COMP::ComponentAudioSidechain<MirelDynamicsAU, ZT::MIRELDYNAMICS::DSP::MirelDynamics,
                                                        kNumAutomationSlots>;
    using DynamicsDSP = ZT::MIRELDYNAMICS::DSP::MirelDynamics;

    // Main thread. Throws std::bad_alloc when the DSP object or the processor cannot be made.
    MirelDynamicsAU(ZT::EFK::COMP::Component& component, ZT::EFK::COMP::AutomationHelper& helper);
    ~MirelDynamicsAU() override;

    // Main thread, once from init after the DSP object's init: the table's parameters in
    // order, each default then delivered (the core's, the processor's, or kept).
    void registerParameters() override;

    // The float adaptor of a table row; null for the placeholder.
    ZT::EFK::COMP::ValueAdaptor<float>* getFloatAdaptor(const ParamDef& def);

private:
    template <unsigned int Index>
    using CoreAdaptor = ZT::EFK::COMP::EffectValueChangeAdaptorIdx<float, DynamicsDSP, &DynamicsDSP::setParameter, Index>;
    using CompMeterAdaptor = ZT::EFK::COMP::EffectGetValueAdaptor<float, DynamicsDSP, &DynamicsDSP::getCompMeter>;
    using GateMeterAdaptor = ZT::EFK::COMP::EffectGetValueAdaptor<float, DynamicsDSP, &DynamicsDSP::getGateMeter>;
    using DummyAdaptor = ZT::EFK::COMP::EffectValueChangeAdaptor<bool, DynamicsDSP, &DynamicsDSP::setDummy>;

    // They outlive the parameters, which deInit destroys first.
    CoreAdaptor<0> m_a0;
    CoreAdaptor<1> m_a1;
    CoreAdaptor<2> m_a2;
    CoreAdaptor<3> m_a3;
    CoreAdaptor<4> m_a4;
    CoreAdaptor<5> m_a5;
    CoreAdaptor<6> m_a6;
    CoreAdaptor<7> m_a7;
    CoreAdaptor<8> m_a8;
    CoreAdaptor<9> m_a9;
    CoreAdaptor<10> m_a10;
    CoreAdaptor<11> m_a11;
    CoreAdaptor<12> m_a12;
    CoreAdaptor<13> m_a13;
    CoreAdaptor<14> m_a14;
    CoreAdaptor<17> m_a17;
    CompMeterAdaptor m_compMeter;
    GateMeterAdaptor m_gateMeter;
    DummyAdaptor m_dummy;
};

}  // namespace ZT::MIRELDYNAMICS::COMP
