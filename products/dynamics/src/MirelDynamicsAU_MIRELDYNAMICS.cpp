/*
 * Turns the rows of kParams into the component's parameters and links them to the DSP object
 * through value adaptors held as members. A first pass creates and adds the parameters in table
 * order; a second finds each by its ID and sets its default. The adaptors belong to this class
 * while the parameters only point at them, so teardown has to start in this destructor.
 */
#include "MirelDynamicsAU_MIRELDYNAMICS.h"

#include <memory>

#include "Parameter_EFK.h"

namespace ZT::MIRELDYNAMICS::COMP {

using ZT::EFK::COMP::Parameter;
using ZT::EFK::COMP::ParameterBase;
using ZT::EFK::COMP::ValueAdaptor;

MirelDynamicsAU::MirelDynamicsAU(ZT::EFK::COMP::Component& component, ZT::EFK::COMP::AutomationHelper& helper)
    : Base(component, helper) {}

MirelDynamicsAU::~MirelDynamicsAU() {
    // The parameters point at this class's adaptors: destroy them while the adaptors exist.
    deInit();
}

ValueAdaptor<float>* MirelDynamicsAU::getFloatAdaptor(const ParamDef& def) {
    switch (def.kind) {
        case Kind::eCompMeter: return &m_compMeter;
        case Kind::eGateMeter: return &m_gateMeter;
        case Kind::eSidechainGain: return &m_sidechainGain;
        case Kind::ePlaceholder: return nullptr;
        // A core row leaves this switch and is resolved by its index below.
        case Kind::eCore: break;
    }
    // Indices 15 and 16 have no adaptor, so a core row with either gets null; a new index needs
    // both a member and a case.
    switch (def.coreIndex) {
        case 0: return &m_a0;
        case 1: return &m_a1;
        case 2: return &m_a2;
        case 3: return &m_a3;
        case 4: return &m_a4;
        case 5: return &m_a5;
        case 6: return &m_a6;
        case 7: return &m_a7;
        case 8: return &m_a8;
        case 9: return &m_a9;
        case 10: return &m_a10;
        case 11: return &m_a11;
        case 12: return &m_a12;
        case 13: return &m_a13;
        case 14: return &m_a14;
        case 17: return &m_a17;
        default: return nullptr;
    }
}

void MirelDynamicsAU::registerParameters() {
    for (const ParamDef& d : kParams) {
        std::unique_ptr<ParameterBase> p;
        switch (d.kind) {
            case Kind::ePlaceholder:
                p = std::make_unique<Parameter<bool>>(d.name, d.id, m_component, &m_dummy, false, d.flags, d.text);
                break;
            case Kind::eSidechainGain:
                p = makeSidechainGainParameter(d.name, d.id, d.flags, d.text);
                break;
            // Core rows and both meters land here.
            default:
                p = std::make_unique<Parameter<float>>(d.name, d.id, m_component, getFloatAdaptor(d), 0.5f,
                                                       d.flags, d.text);
                break;
        }
        addParameter(std::move(p));
    }
    // Setting each default also delivers it, so the core's records and the sidechain gain
    // match the table before the first block.
    for (const ParamDef& d : kParams)
        if (ParameterBase* p = findParameterByID(d.id)) {
            // The flag chooses the type passed on: with it set, a default of 1.0 arrives as true
            // and 0.25 as false.
            if (d.boolDefault) p->setDefaultValue(d.defaultValue >= 0.5f);
            else p->setDefaultValue(d.defaultValue);
        }
}

}  // namespace ZT::MIRELDYNAMICS::COMP
