#pragma once
// The bus compressor's parameters as data: registration order (the component's parameter index
// and, for the automatable ones, the host index), name, persistent id (the key in presets and
// host chunks), kind, what it drives, default, flags and value text. Checked at compile time;
// MirelBusCompAU registers the parameters from it in this order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ParameterBase_EFK.h"
#include "ParameterConverters_EFK.h"
#include "ParameterTableChecks_EFK.h"

namespace ZT::MIRELBUSCOMP::COMP {

using TextConverter = ZT::EFK::COMP::ParameterBase::DisplayConverter;

// Value texts (ParamText_MIRELBUSCOMP.cpp). Each shows the setting the core applies. Threshold
// and makeup read the core and leave the text unchanged without a component; the others use
// the value passed in. Any thread: the core is read without a lock, as a display may.
void getParamThresholdString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamMakeupString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamRatioString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamAttackString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamReleaseString(float, std::string&, ZT::EFK::COMP::Component*);
// The core's switches are on above 0.5: "Off" up to 0.5, "On" above.
void getParamSwitchString(float, std::string&, ZT::EFK::COMP::Component*);
// "SC Gain": -20 .. +20 dB (the sidechain component's text).
void getParamSidechainGainString(float, std::string&, ZT::EFK::COMP::Component*);

enum class Kind : uint8_t {
    eCore,          // Parameter<float> sent to the core's setParameter(coreIndex)
    eStep,          // Parameter<int>, steps 0..5, sent through setAttack/setRelease/setRatio
    ePlaceholder,   // Parameter<bool> kept by setDummy only
    eSidechainGain, // ParameterSidechainGain, sent to the sidechain processor
    eMeter,         // read-only, reads getVUMeter
};

inline constexpr uint32_t kSwitch = 0x1;       // two steps for the host
inline constexpr uint32_t kStored = 0x4;       // stored in presets and chunks
inline constexpr uint32_t kAutomatable = 0x40; // takes a host automation slot
inline constexpr uint32_t kChunk1 = 0x800;     // also applied by preset-file loads
// The placeholder keeps its default whatever is set, so no host write makes a state that no
// chunk keeps.
inline constexpr uint32_t kFixed = ZT::EFK::COMP::ParameterBase::eFlagFixed;
inline constexpr int kNoCore = -1;
inline constexpr int kNoSlot = -1;
inline constexpr int kNumSteps = 6;            // stepped controls hold 0..5

struct ParamDef {
    const char* name;
    const char* id;
    Kind kind;
    int coreIndex;       // G_BusComp index (eCore, and the index each eStep setter reaches)
    float defaultValue;  // normalised for floats, the step for eStep, 0 or 1 for switches
    bool boolDefault;    // the default is set through the boolean form
    uint32_t flags;
    TextConverter text;
    int slot;            // host automation index; kNoSlot for the meter
};

inline constexpr uint32_t kCont = kStored | kAutomatable | kChunk1;  // 0x844

inline constexpr std::array<ParamDef, 12> kParams{{
    {"Threshold", "T1", Kind::eCore, 0, 0.5f, false, kCont, &getParamThresholdString, 0},
    {"Makeup", "M2", Kind::eCore, 1, 0.2f, false, kCont, &getParamMakeupString, 1},
    {"Ratio", "R3", Kind::eStep, 4, 3.0f, false, kCont, &getParamRatioString, 2},
    {"-", "D11", Kind::ePlaceholder, kNoCore, 0.0f, true, kSwitch | kFixed | kAutomatable | kChunk1,
     &ZT::EFK::COMP::CONV::dash, 3},
    {"Attack", "A4", Kind::eStep, 2, 2.0f, false, kCont, &getParamAttackString, 4},
    {"Release", "R5", Kind::eStep, 3, 0.0f, false, kCont, &getParamReleaseString, 5},
    {"Output", "W9", Kind::eCore, 8, 1.0f, false, kCont, &ZT::EFK::COMP::CONV::master_volume, 6},
    {"Dry", "D8", Kind::eCore, 9, 1.0f, false, kCont, &ZT::EFK::COMP::CONV::master_volume, 7},
    {"SC Mode", "S6", Kind::eCore, 6, 0.0f, true, kSwitch | kStored | kAutomatable, &getParamSwitchString, 8},
    {"SC Gain", "SCIG", Kind::eSidechainGain, kNoCore, 0.5f, false, kStored | kAutomatable,
     &getParamSidechainGainString, 9},
    {"Link L/R", "L7", Kind::eCore, 5, 1.0f, true, kSwitch | kCont, &getParamSwitchString, 10},
    {"VU Meter", "VU10", Kind::eMeter, kNoCore, 0.0f, false, kSwitch | kChunk1, &ZT::EFK::COMP::CONV::on_off,
     kNoSlot},
}};

inline constexpr unsigned int kNumAutomationSlots = 11;

namespace DETAIL {
constexpr bool coreIndicesValidAndUnique() {
    for (std::size_t i = 0; i < kParams.size(); ++i) {
        const ParamDef& p = kParams[i];
        const bool drivesCore = p.kind == Kind::eCore || p.kind == Kind::eStep;
        if (drivesCore != (p.coreIndex != kNoCore)) return false;
        // 7 (mix) has no parameter in this product; 10 is the meter, read back, never set.
        if (drivesCore && (p.coreIndex < 0 || p.coreIndex > 9 || p.coreIndex == 7)) return false;
        // The stepped controls are exactly the core's attack, release and ratio.
        if ((p.kind == Kind::eStep) != (p.coreIndex >= 2 && p.coreIndex <= 4)) return false;
        for (std::size_t j = i + 1; j < kParams.size(); ++j)
            if (drivesCore && p.coreIndex == kParams[j].coreIndex) return false;
    }
    return true;
}
constexpr bool defaultsInRange() {
    for (const ParamDef& p : kParams) {
        if (p.kind == Kind::eStep) {
            if (p.defaultValue < 0.0f || p.defaultValue > float(kNumSteps - 1) || p.defaultValue != float(int(p.defaultValue)))
                return false;
        } else if (p.defaultValue < 0.0f || p.defaultValue > 1.0f) {
            return false;
        }
        if (p.boolDefault && p.defaultValue != 0.0f && p.defaultValue != 1.0f) return false;
    }
    return true;
}
}  // namespace DETAIL

static_assert(ZT::EFK::COMP::PARAMTABLE::idsUnique(kParams), "persistent ids must be unique");
static_assert(DETAIL::coreIndicesValidAndUnique(), "each settable core index is driven by one parameter");
static_assert(DETAIL::defaultsInRange(), "defaults lie in 0..1 (steps in 0..5); boolean defaults are 0 or 1");
static_assert(ZT::EFK::COMP::PARAMTABLE::slotsFollowRegistrationOrder(kParams, kAutomatable, kNoSlot, kNumAutomationSlots),
              "11 automation slots in registration order");
static_assert(ZT::EFK::COMP::PARAMTABLE::switchesAreTwoState(kParams, kSwitch), "boolean defaults belong to switches");

}  // namespace ZT::MIRELBUSCOMP::COMP
