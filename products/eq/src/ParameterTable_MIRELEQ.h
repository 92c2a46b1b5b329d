#pragma once
// The equaliser's host parameters as data: list position (the host index), name, persistent id
// (the key in presets and host chunks), DSP slot, range, default, flags and value text. Checked
// at compile time; the audio component registers the parameters from it in this order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ParameterBase_EFK.h"
#include "ParameterConverters_EFK.h"
#include "ParameterTableChecks_EFK.h"

namespace ZT::MIRELEQ::COMP {

// Formats a normalised value for the host and the editor's labels.
using TextConverter = ZT::EFK::COMP::ParameterBase::DisplayConverter;

// Value texts (ParamText_MIRELEQ.cpp). Gain, frequency and Q texts show what the core designs
// for the value passed in and the other parameters' values (BandDesign); the mode texts show the
// value passed in. Without a component those texts are left unchanged.
void getParamHFGainString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamHFFreqString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamHMFGainString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamHMFFreqString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamHMFQString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamLMFGainString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamLMFFreqString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamLMFQString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamLFGainString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamLFFreqString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamHPFreqString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamLPFreqString(float, std::string&, ZT::EFK::COMP::Component*);
// "EQ Mode" ("G"/"E") and the HF and LF band modes ("Off"/"On") flip above 0.5, as the core does.
void getParamModeString(float, std::string&, ZT::EFK::COMP::Component*);
void getParamBandModeString(float, std::string&, ZT::EFK::COMP::Component*);

struct ParamDef {
    const char* name;
    const char* id;
    int coreIndex;   // slot of the equaliser core; kDummy for the placeholder
    bool isBool;     // Parameter<bool> (the placeholder) or Parameter<float>
    float min, max;  // normalised: the host and the core both work in 0..1
    float defaultValue;
    uint32_t flags;  // parameter flags (0x840 automatable and preset part, 4 stored)
    TextConverter text;
};

inline constexpr int kDummy = -1;
inline constexpr uint32_t kFlagsStored = 0x844;
inline constexpr uint32_t kFlagsNotStored = 0x840;
// The placeholder: not stored, and fixed at its default, so a host's write never makes a state
// that no chunk keeps.
inline constexpr uint32_t kFlagsPlaceholder = kFlagsNotStored | ZT::EFK::COMP::ParameterBase::eFlagFixed;

inline constexpr std::array<ParamDef, 16> kParams{{
    {"HPF Freq", "H14", 12, false, 0.f, 1.f, 0.0f, kFlagsStored, &getParamHPFreqString},
    {"LF Gain", "L3", 9, false, 0.f, 1.f, 0.5f, kFlagsStored, &getParamLFGainString},
    {"LF Freq", "L2", 10, false, 0.f, 1.f, 0.5f, kFlagsStored, &getParamLFFreqString},
    {"LF Mode", "L4", 11, false, 0.f, 1.f, 0.0f, kFlagsStored, &getParamBandModeString},
    {"LMF Gain", "L6", 6, false, 0.f, 1.f, 0.5f, kFlagsStored, &getParamLMFGainString},
    {"LMF Freq", "L5", 7, false, 0.f, 1.f, 0.5f, kFlagsStored, &getParamLMFFreqString},
    {"LMF Q", "L7", 8, false, 0.f, 1.f, 0.5f, kFlagsStored, &getParamLMFQString},
    {"EQ Mode", "M1", 32, false, 0.f, 1.f, 0.0f, kFlagsStored, &getParamModeString},
    {"HMF Gain", "H9", 3, false, 0.f, 1.f, 0.5f, kFlagsStored, &getParamHMFGainString},
    {"HMF Freq", "H8", 4, false, 0.f, 1.f, 0.5f, kFlagsStored, &getParamHMFFreqString},
    {"HMF Q", "H10", 5, false, 0.f, 1.f, 0.5f, kFlagsStored, &getParamHMFQString},
    {"-", "D16", kDummy, true, 0.f, 1.f, 0.0f, kFlagsPlaceholder, &ZT::EFK::COMP::CONV::dash},
    {"HF Gain", "H12", 0, false, 0.f, 1.f, 0.5f, kFlagsStored, &getParamHFGainString},
    {"HF Freq", "H11", 1, false, 0.f, 1.f, 0.5f, kFlagsStored, &getParamHFFreqString},
    {"HF Mode", "H13", 2, false, 0.f, 1.f, 0.0f, kFlagsStored, &getParamBandModeString},
    {"LPF Freq", "L15", 13, false, 0.f, 1.f, 0.0f, kFlagsStored, &getParamLPFreqString},
}};

namespace DETAIL {
constexpr bool coreIndicesUnique() {
    for (std::size_t i = 0; i < kParams.size(); ++i)
        for (std::size_t j = i + 1; j < kParams.size(); ++j)
            if (kParams[i].coreIndex == kParams[j].coreIndex) return false;
    return true;
}
constexpr bool defaultsInRange() {
    for (const ParamDef& p : kParams)
        if (!(p.min < p.max) || p.defaultValue < p.min || p.defaultValue > p.max) return false;
    return true;
}
constexpr bool onlyPlaceholderIsBoolAndUnstored() {
    for (const ParamDef& p : kParams)
        if ((p.coreIndex == kDummy) != p.isBool || (p.coreIndex == kDummy) != !(p.flags & 4)) return false;
    return true;
}
}  // namespace DETAIL

static_assert(ZT::EFK::COMP::PARAMTABLE::idsUnique(kParams), "persistent ids must be unique");
static_assert(DETAIL::coreIndicesUnique(), "each core slot is driven by one parameter");
static_assert(DETAIL::defaultsInRange(), "defaults lie inside their ranges");
static_assert(DETAIL::onlyPlaceholderIsBoolAndUnstored(), "only the placeholder is a stored-less switch");

}  // namespace ZT::MIRELEQ::COMP
