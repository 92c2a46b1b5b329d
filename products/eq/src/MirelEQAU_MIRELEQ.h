#pragma once
// The equaliser's audio component: the framework's audio side over the equaliser's DSP object,
// with the sixteen host parameters of the product table and their value adaptors.
#include <array>
#include <memory>

#include "ComponentAudio_EFK.h"
#include "MirelEQDSP_MIRELEQ.h"
#include "ParameterTable_MIRELEQ.h"
#include "ValueAdaptor_EFK.h"

namespace ZT::MIRELEQ::COMP {

class MirelEQAU : public ZT::EFK::COMP::ComponentAudio<MirelEQAU, ZT::MIRELEQ::DSP::MirelEQ, 16> {
public:
    using Base = ZT::EFK::COMP::ComponentAudio<MirelEQAU, ZT::MIRELEQ::DSP::MirelEQ, 16>;

    // Main thread. Throws std::bad_alloc when the DSP object cannot be made.
    MirelEQAU(ZT::EFK::COMP::Component& component, ZT::EFK::COMP::AutomationHelper& helper);
    ~MirelEQAU() override;

    // Main thread, once from init after the DSP object's init: the table's parameters in list
    // order, each default sent through its adaptor to the core.
    void registerParameters() override;

    // The float adaptor of a core slot; null for a slot no parameter drives.
    ZT::EFK::COMP::ValueAdaptor<float>* getAdaptorForSlot(int coreIndex) const;

private:
    template <unsigned int Index>
    using SlotAdaptor =
        ZT::EFK::COMP::EffectValueChangeAdaptorIdx<float, ZT::MIRELEQ::DSP::MirelEQ,
                                                   &ZT::MIRELEQ::DSP::MirelEQ::setParameter, Index>;
    using DummyAdaptor =
        ZT::EFK::COMP::EffectValueChangeAdaptor<bool, ZT::MIRELEQ::DSP::MirelEQ, &ZT::MIRELEQ::DSP::MirelEQ::setDummy>;

    // One per core slot 0..13 and the bank switch (32), then the placeholder's; they outlive
    // the parameters, which the base destroys first.
    SlotAdaptor<0> m_a0;
    SlotAdaptor<1> m_a1;
    SlotAdaptor<2> m_a2;
    SlotAdaptor<3> m_a3;
    SlotAdaptor<4> m_a4;
    SlotAdaptor<5> m_a5;
    SlotAdaptor<6> m_a6;
    SlotAdaptor<7> m_a7;
    SlotAdaptor<8> m_a8;
    SlotAdaptor<9> m_a9;
    SlotAdaptor<10> m_a10;
    SlotAdaptor<11> m_a11;
    SlotAdaptor<12> m_a12;
    SlotAdaptor<13> m_a13;
    SlotAdaptor<32> m_a32;
    DummyAdaptor m_dummy;
};

}  // namespace ZT::MIRELEQ::COMP
