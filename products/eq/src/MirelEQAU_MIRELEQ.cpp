#include "MirelEQAU_MIRELEQ.h"

#include "Parameter_EFK.h"

namespace ZT::MIRELEQ::COMP {

using ZT::EFK::COMP::Parameter;
using ZT::EFK::COMP::ParameterBase;
using ZT::EFK::COMP::ValueAdaptor;

MirelEQAU::MirelEQAU(ZT::EFK::COMP::Component& component, ZT::EFK::COMP::AutomationHelper& helper)
    : Base(component, helper) {}

MirelEQAU::~MirelEQAU() {
    // The parameters point at this class's adaptors: destroy them while the adaptors exist.
    deInit();
}

ValueAdaptor<float>* MirelEQAU::getAdaptorForSlot(int coreIndex) const {
    auto* self = const_cast<MirelEQAU*>(this);
    switch (coreIndex) {
        case 0: return &self->m_a0;
        case 1: return &self->m_a1;
        case 2: return &self->m_a2;
        case 3: return &self->m_a3;
        case 4: return &self->m_a4;
        case 5: return &self->m_a5;
        case 6: return &self->m_a6;
        case 7: return &self->m_a7;
        case 8: return &self->m_a8;
        case 9: return &self->m_a9;
        case 10: return &self->m_a10;
        case 11: return &self->m_a11;
        case 12: return &self->m_a12;
        case 13: return &self->m_a13;
        case 32: return &self->m_a32;
        default: return nullptr;
    }
}

void MirelEQAU::registerParameters() {
    for (const ParamDef& d : kParams) {
        std::unique_ptr<ParameterBase> p;
        if (d.isBool)
            p = std::make_unique<Parameter<bool>>(d.name, d.id, m_component, &m_dummy, d.defaultValue >= 0.5f,
                                                  d.flags, d.text);
        else
            p = std::make_unique<Parameter<float>>(d.name, d.id, m_component, getAdaptorForSlot(d.coreIndex),
                                                   d.defaultValue, d.flags, d.text);
        addParameter(std::move(p));
    }
    // Setting each default by id also delivers it to the core, so the core's state matches the
    // table from here on (both pass filters off, both modes off, bank G, all gains 0 dB).
    for (const ParamDef& d : kParams)
        if (ParameterBase* p = findParameterByID(d.id)) {
            if (d.isBool) p->setDefaultValue(d.defaultValue >= 0.5f);
            else p->setDefaultValue(d.defaultValue);
        }
}

}  // namespace ZT::MIRELEQ::COMP
