/*
 * Provides the answers an instrument gives when it overrides nothing: numbered bus and parameter
 * names, a parameter range of 0 to 1, and conversion between scaled values, real values and text.
 * The conversions read their range through the virtual getParameterInfo, so overriding that one
 * method also changes scaling and text in both directions.
 */
#include "IInstrument_AB.h"

#include <algorithm>
#include <string>

#include "InterfaceBase_AB.h"
#include "StringUtil_GP.h"

namespace ZT::AB {

IInstrument::IInstrument(InterfaceBase* iface, uint32_t capabilityFlags)
    : m_pInterface(iface), m_iCapabilityFlags(capabilityFlags) {
    ++m_sNumInstances;
}

IInstrument::~IInstrument() {
    --m_sNumInstances;
    m_outputs.clear();
    m_inputs.clear();
}

bool IInstrument::defaultBusProperties(uint32_t bus, BusProperties& props, bool input) const {
    const uint32_t channels =
        m_pInterface ? (input ? m_pInterface->getNumInputChannels() : m_pInterface->getNumOutputChannels()) : 0;
    // Type 1 needs an interface with exactly one channel; everything else, a null interface
    // included, gets 2.
    props.m_iBusType = m_pInterface && channels == 1 ? 1 : 2;
    const int hint = props.m_iNameLengthHint;
    // The hint picks the longest form that suits it: output bus 0 is "O1" for 2 and "Out 1" from 4
    // up. At zero or below the name stays untouched.
    if (hint > 0) {
        const std::string n = std::to_string(bus + 1);
        switch (hint) {
            case 1: props.m_sName = n; break;
            case 2: props.m_sName = (input ? "I" : "O") + n; break;
            case 3: props.m_sName = (input ? "In" : "Out") + n; break;
            default: props.m_sName = (input ? "In " : "Out ") + n; break;
        }
    }
    return true;
}

bool IInstrument::getInputBusProperties(uint32_t bus, BusProperties& props) const {
    return defaultBusProperties(bus, props, true);
}

bool IInstrument::getOutputBusProperties(uint32_t bus, BusProperties& props) const {
    return defaultBusProperties(bus, props, false);
}

void IInstrument::getParameterName(uint32_t index, int /*maxLength*/, std::string& name) const {
    // Widened before adding, so the highest index does not wrap round to 0.
    name = "Param " + std::to_string(uint64_t(index) + 1);
}

void IInstrument::getParameterInfo(uint32_t index, ParameterInfo& info) const {
    if (info.m_iNameLengthHint > 0) getParameterName(index, info.m_iNameLengthHint, info.m_sName);
    info.m_sUnitLabel.clear();
    info.m_bAutomatable = true;
    info.m_fMin = 0.f;
    info.m_fMax = 1.f;
    info.m_fDefault = 0.5f;
    info.m_iStepCount = 0;
    info.m_iDisplayFlags = 0;
    info.m_iComponentWord2 = 0;
}

float IInstrument::convertParameterScaledToUnscaled(uint32_t index, float value) const {
    ParameterInfo info;
    getParameterInfo(index, info);
    // With a range of -12 to 12, 0.75 gives 6. Values outside 0 to 1 are not clamped here, unlike
    // in the reverse conversion.
    return info.m_fMin + (info.m_fMax - info.m_fMin) * value;
}

float IInstrument::convertParameterUnscaledToScaled(uint32_t index, float value) const {
    ParameterInfo info;
    getParameterInfo(index, info);
    const float range = info.m_fMax - info.m_fMin;
    // An empty range would divide by zero.
    if (range == 0.f) return 0.f;
    return std::clamp((value - info.m_fMin) / range, 0.f, 1.f);
}

bool IInstrument::getParameterAsString(uint32_t index, float value, std::string& text) const {
    text = std::to_string(convertParameterScaledToUnscaled(index, value));
    return true;
}

bool IInstrument::getParameterFromString(uint32_t index, const std::string& text, float& value) {
    float parsed = 0.f;
    // On text that does not parse, value keeps what the caller had in it.
    if (ZT::GP::StringUtil::getFloat(text, parsed, 0) == std::string::npos) return false;
    value = convertParameterUnscaledToScaled(index, parsed);
    return true;
}

}  // namespace ZT::AB
