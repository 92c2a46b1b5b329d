#pragma once
// The bus compressor's audio component: the sidechain audio component over the bus compressor's
// DSP object (4 inputs: main pair and sidechain pair; 2 outputs), with the twelve parameters of
// the product table and their value adaptors.
#include "ComponentAudioSidechain_EFK.h"
#include "EffectGetValueAdaptor_EFK.h"
#include "LinearValueConverter_EFK.h"
#include "MirelBusComp_DSP.h"
#include "ParameterTable_MIRELBUSCOMP.h"
#include "ValueAdaptor_EFK.h"

namespace ZT::MIRELBUSCOMP::COMP {

class MirelBusCompAU
    : public ZT::EFK::COMP::ComponentAudioSidechain<MirelBusCompAU, ZT::MIRELBUSCOMP::DSP::MirelBusComp,
                                                    kNumAutomationSlots> {
public:
    using Base = ZT::EFK::COMP::ComponentAudioSidechain<MirelBusCompAU, ZT::MIRELBUSCOMP::DSP::MirelBusComp,
                                                        kNumAutomationSlots>;
    using BusCompDSP = ZT::MIRELBUSCOMP::DSP::MirelBusComp;
    using StepAdaptor = ZT::EFK::COMP::LinearValueConverter<int>;

    // Main thread. Throws std::bad_alloc when the DSP object or the processor cannot be made.
    // The core is set to 4 inputs and 2 outputs with meter link on.
    MirelBusCompAU(ZT::EFK::COMP::Component& component, ZT::EFK::COMP::AutomationHelper& helper);
    ~MirelBusCompAU() override;

    // Main thread, once from init after the DSP object's init: the table's parameters in order,
    // then each default delivered (to the core, to the sidechain processor, or kept).
    void registerParameters() override;

    // The adaptor of a table row (float rows) or of a stepped row; null for other kinds.
    ZT::EFK::COMP::ValueAdaptor<float>* getFloatAdaptor(const ParamDef& def);
    StepAdaptor* getStepAdaptor(const ParamDef& def);

private:
    template <unsigned int Index>
    using CoreAdaptor = ZT::EFK::COMP::EffectValueChangeAdaptorIdx<float, BusCompDSP, &BusCompDSP::setParameter, Index>;
    template <void (BusCompDSP::*Setter)(int)>
    using StepSetAdaptor = ZT::EFK::COMP::EffectValueChangeAdaptor<int, BusCompDSP, Setter, StepAdaptor>;
    using MeterAdaptor = ZT::EFK::COMP::EffectGetValueAdaptor<float, BusCompDSP, &BusCompDSP::getVUMeter>;
    using DummyAdaptor = ZT::EFK::COMP::EffectValueChangeAdaptor<bool, BusCompDSP, &BusCompDSP::setDummy>;

    // They outlive the parameters, which deInit destroys first.
    CoreAdaptor<0> m_threshold;
    CoreAdaptor<1> m_makeup;
    CoreAdaptor<5> m_link;
    CoreAdaptor<6> m_sidechainMode;
    CoreAdaptor<9> m_dry;
    CoreAdaptor<8> m_output;
    MeterAdaptor m_meter;
    StepSetAdaptor<&BusCompDSP::setAttack> m_attack;
    StepSetAdaptor<&BusCompDSP::setRelease> m_release;
    StepSetAdaptor<&BusCompDSP::setRatio> m_ratio;
    DummyAdaptor m_dummy;
};

}  // namespace ZT::MIRELBUSCOMP::COMP
