#pragma once
// The dynamics plug-in's parameters as data: registration order (chunk order), name, persistent
// id (the key in presets and host chunks), kind, what it drives, normalised default, flags,
// value text and host automation slot. Checked at compile time; MirelDynamicsAU registers the
// parameters from it in this order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ParameterBase_EFK.h"
#include "ParameterConverters_EFK.h"
#include "ParameterTableChecks_EFK.h"

namespace ZT::MIRELDYNAMICS::COMP {

using TextConverter = ZT::EFK::COMP::ParameterBase::DisplayConverter;

// Value texts (ParamText_MIRELDYNAMICS.cpp). The numeric ones show the value the core applies
// now, read from the core; without a component (or before its audio side exists) they leave
// the text unchanged. Any thread: they read the core without a lock, as a display may.
void getParamKneeModeString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamCompThresholdString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamRatioString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamCompReleaseString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamWetString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamDryString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamGateModeString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamGateThresholdString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamRangeString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamGateReleaseString(float, std::string&, ZT::EFK::COMP::Component*);
// A switch the core reads as on above 0.5: "Off" up to 0.5, "On" above.
void getParamSwitchString(float, std::string&, ZT::EFK::COMP::Component*);
// "SC Gain": -20 .. +20 dB (the sidechain component's text).
void getParamSidechainGainString(float, std::string&, ZT::EFK::COMP::Component*);

enum class Kind : uint8_t {
    eCore,          // Parameter<float> sent to the core's setParameter(coreIndex)
    ePlaceholder,   // Parameter<bool>, fixed at its default; setDummy is never reached
    eSidechainGain, // ParameterSidechainGain, sent to the sidechain processor
    eCompMeter,     // read-only, reads the compressor meter's LED step
    eGateMeter,     // read-only, reads the gate meter's LED step
};

inline constexpr uint32_t kSwitch = 0x1;       // two steps for the host
inline constexpr uint32_t kPreset = 0x4;       // stored in presets and chunks
inline constexpr uint32_t kAutomatable = 0x40; // takes a host automation slot
inline constexpr uint32_t kChunk1 = 0x800;     // also applied by preset-file loads
// The placeholder keeps its default whatever is set, so no host write makes a state that no
// chunk keeps; hosts are told it cannot be automated.
inline constexpr uint32_t kFixed = ZT::EFK::COMP::ParameterBase::eFlagFixed;
inline constexpr int kNoCore = -1;
inline constexpr int kNoSlot = -1;

struct ParamDef {
    const char* name;
    const char* id;
    Kind kind;
    int coreIndex;        // E_Dynamics index for eCore
    float defaultValue;   // normalised
    bool boolDefault;     // the default is set through the boolean form (0 or 1)
    uint32_t flags;
    TextConverter text;
    int slot;             // host automation index; kNoSlot for the meters
};

inline constexpr uint32_t kCont = kPreset | kAutomatable | kChunk1;
inline constexpr uint32_t kSw = kSwitch | kPreset | kAutomatable | kChunk1;

inline constexpr std::array<ParamDef, 20> kParams{{
    {"Knee Type", "C1", Kind::eCore, 1, 0.0f, true, kSw, &getParamKneeModeString, 0},
    {"Threshold Comp", "C3", Kind::eCore, 2, 0.33333334f, false, kCont, &getParamCompThresholdString, 1},
    {"Ratio", "C2", Kind::eCore, 0, 0.774f, false, kCont, &getParamRatioString, 2},
    {"Atk Mode Comp", "C4", Kind::eCore, 4, 0.0f, true, kSw, &getParamSwitchString, 3},
    {"Release Comp", "C6", Kind::eCore, 5, 0.0f, false, kCont, &getParamCompReleaseString, 4},
    {"Rel.Mode", "C5", Kind::eCore, 3, 0.0f, true, kSw, &getParamSwitchString, 5},
    {"Output", "W16", Kind::eCore, 13, 0.80442f, false, kCont, &getParamWetString, 6},
    {"Dry", "D15", Kind::eCore, 14, 0.80442f, false, kCont, &getParamDryString, 7},
    {"Link L/R", "L14", Kind::eCore, 11, 1.0f, true, kSw, &getParamSwitchString, 8},
    {"Boost", "I12", Kind::eCore, 17, 0.0f, true, kSw, &getParamSwitchString, 9},
    {"-", "D19", Kind::ePlaceholder, kNoCore, 0.0f, true, kSwitch | kFixed | kAutomatable | kChunk1,
     &ZT::EFK::COMP::CONV::dash, 10},
    {"Mode", "G7", Kind::eCore, 8, 0.0f, true, kSw, &getParamGateModeString, 11},
    {"Threshold G/E", "G9", Kind::eCore, 7, 0.75f, false, kCont, &getParamGateThresholdString, 12},
    {"Range", "G8", Kind::eCore, 6, 0.0f, false, kCont, &getParamRangeString, 13},
    {"Atk Mode G/E", "G10", Kind::eCore, 9, 0.0f, true, kSw, &getParamSwitchString, 14},
    {"Release G/E", "G11", Kind::eCore, 10, 0.5f, false, kCont, &getParamGateReleaseString, 15},
    {"SC Mode", "S13", Kind::eCore, 12, 0.0f, true, kSwitch | kPreset | kAutomatable,
     &getParamSwitchString, 16},
    {"SC Gain", "SCIG", Kind::eSidechainGain, kNoCore, 0.5f, false, kPreset | kAutomatable,
     &getParamSidechainGainString, 17},
    {"Comp. Meter", "C17", Kind::eCompMeter, kNoCore, 0.0f, false, kSwitch | kChunk1,
     &ZT::EFK::COMP::CONV::on_off, kNoSlot},
    {"Gate Meter", "G18", Kind::eGateMeter, kNoCore, 0.0f, false, kSwitch | kChunk1,
     &ZT::EFK::COMP::CONV::on_off, kNoSlot},
}};

inline constexpr unsigned int kNumAutomationSlots = 18;

namespace DETAIL {
constexpr bool coreIndicesValidAndUnique() {
    for (std::size_t i = 0; i < kParams.size(); ++i) {
        const ParamDef& p = kParams[i];
        if ((p.kind == Kind::eCore) != (p.coreIndex != kNoCore)) return false;
        // 15 and 16 are the core's meters, read back, never set.
        if (p.kind == Kind::eCore && (p.coreIndex < 0 || p.coreIndex > 17 || p.coreIndex == 15 || p.coreIndex == 16))
            return false;
        for (std::size_t j = i + 1; j < kParams.size(); ++j)
            if (p.coreIndex != kNoCore && p.coreIndex == kParams[j].coreIndex) return false;
    }
    return true;
}
constexpr bool defaultsInRange() {
    for (const ParamDef& p : kParams) {
        if (p.defaultValue < 0.0f || p.defaultValue > 1.0f) return false;
        if (p.boolDefault && p.defaultValue != 0.0f && p.defaultValue != 1.0f) return false;
    }
    return true;
}
}  // namespace DETAIL

static_assert(ZT::EFK::COMP::PARAMTABLE::idsUnique(kParams), "persistent ids must be unique");
static_assert(DETAIL::coreIndicesValidAndUnique(), "each settable core index is driven by one parameter");
static_assert(DETAIL::defaultsInRange(), "defaults lie in 0..1; boolean defaults are 0 or 1");
static_assert(ZT::EFK::COMP::PARAMTABLE::slotsFollowRegistrationOrder(kParams, kAutomatable, kNoSlot, kNumAutomationSlots),
              "18 automation slots in registration order");
static_assert(ZT::EFK::COMP::PARAMTABLE::switchesAreTwoState(kParams, kSwitch), "boolean defaults belong to switches");

}  // namespace ZT::MIRELDYNAMICS::COMP
