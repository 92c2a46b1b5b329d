#include "MirelBusCompAU_MIRELBUSCOMP.h"

#include <memory>

#include "Parameter_EFK.h"

namespace ZT::MIRELBUSCOMP::COMP {

using ZT::EFK::COMP::Parameter;
using ZT::EFK::COMP::ParameterBase;
using ZT::EFK::COMP::ValueAdaptor;

MirelBusCompAU::MirelBusCompAU(ZT::EFK::COMP::Component& component, ZT::EFK::COMP::AutomationHelper& helper)
    : Base(component, helper) {
    auto& core = getDSP()->getCore();
    core.setNumInputChannels(4);
    core.setNumOutputChannels(2);
    core.setMeterLink(true);
}

MirelBusCompAU::~MirelBusCompAU() {
    // The parameters point at this class's adaptors: destroy them while the adaptors exist.
    deInit();
}

ValueAdaptor<float>* MirelBusCompAU::getFloatAdaptor(const ParamDef& def) {
    switch (def.kind) {
        case Kind::eMeter: return &m_meter;
        case Kind::eSidechainGain: return &m_sidechainGain;
        case Kind::eCore: break;
        default: return nullptr;
    }
    switch (def.coreIndex) {
        case 0: return &m_threshold;
        case 1: return &m_makeup;
        case 5: return &m_link;
        case 6: return &m_sidechainMode;
        case 8: return &m_output;
        case 9: return &m_dry;
        default: return nullptr;
    }
}

MirelBusCompAU::StepAdaptor* MirelBusCompAU::getStepAdaptor(const ParamDef& def) {
    if (def.kind != Kind::eStep) return nullptr;
    switch (def.coreIndex) {
        case BusCompDSP::Core::Attack: return &m_attack;
        case BusCompDSP::Core::Release: return &m_release;
        case BusCompDSP::Core::Ratio: return &m_ratio;
        default: return nullptr;
    }
}

void MirelBusCompAU::registerParameters() {
    // Steps 0..5 travel to and from the host as step / 5.
    for (StepAdaptor* a : {static_cast<StepAdaptor*>(&m_attack), static_cast<StepAdaptor*>(&m_release),
                           static_cast<StepAdaptor*>(&m_ratio)})
        a->setRange(0.0f, float(kNumSteps - 1));

    for (const ParamDef& d : kParams) {
        std::unique_ptr<ParameterBase> p;
        switch (d.kind) {
            case Kind::ePlaceholder:
                p = std::make_unique<Parameter<bool>>(d.name, d.id, m_component, &m_dummy, false, d.flags, d.text);
                break;
            case Kind::eStep:
                p = std::make_unique<Parameter<int>>(d.name, d.id, m_component, getStepAdaptor(d), 0, d.flags, d.text);
                // Six steps, kept on the parameter; the host sees a continuous 0..1 that rounds
                // to the nearest step.
                p->setStepCount(kNumSteps);
                break;
            case Kind::eSidechainGain:
                p = makeSidechainGainParameter(d.name, d.id, d.flags, d.text);
                break;
            default:
                p = std::make_unique<Parameter<float>>(d.name, d.id, m_component, getFloatAdaptor(d), 0.5f,
                                                       d.flags, d.text);
                break;
        }
        addParameter(std::move(p));
    }
    // Setting each default also delivers it, so the core and the sidechain gain match the
    // table before the first block.
    for (const ParamDef& d : kParams)
        if (ParameterBase* p = findParameterByID(d.id)) {
            if (d.kind == Kind::eStep) p->setDefaultValue(int(d.defaultValue));
            else if (d.boolDefault) p->setDefaultValue(d.defaultValue >= 0.5f);
            else p->setDefaultValue(d.defaultValue);
        }
}

}  // namespace ZT::MIRELBUSCOMP::COMP
