#include "EffectTraits_EFK.h"
#include "MirelDynamics_MIRELDYNAMICS.h"
#include "ProductComponent_EFK.h"
#include "ProductConfig_EFK.h"

namespace ZT::EFK::APP {

const ProductConfig& getProductConfig() {
    static const ProductConfig s_config{
        /*uniqueId*/ 0x5a742437,  // 'Zt$7'
        /*numInputs*/ 4,          // main pair, sidechain pair
        /*numOutputs*/ 2,
        /*productName*/ "Mirel Dynamics",
        /*systemProductName*/ "Mirel Dynamics FX",
        /*vendor*/ "Velmora Audioworks",
        /*resourceContainerName*/ "MirelDynamics",
        /*authoringAppId*/ 18,
        /*authoringAppVersion*/ {1, 4, 1, 0, true},
        /*presetFormat*/ 0,
        /*userPresetsInSharedFolder*/ false,
        /*numParameters*/ 18,
        /*numPrograms*/ 128,
    };
    return s_config;
}

std::unique_ptr<ZT::EFK::COMP::Component> createProductComponent() {
    return std::make_unique<ZT::MIRELDYNAMICS::COMP::MirelDynamics>();
}

}  // namespace ZT::EFK::APP

namespace ZT::EFK {

// Built once, on first use from the application's start-up; lives until the process ends.
const std::vector<std::string>& EffectTraits::getFactoryPresetsOrder() {
    static const std::vector<std::string> s_order{
        "INIT - Mirel Dynamics", "Punchy Drums", "Parallel Drums", "Cranked", "Electric Guitar", "Acoustic Guitar",
        "Electric Bass", "Vocal", "Vocal Parallel", "Kick", "Kick Gate",
    };
    return s_order;
}

const std::vector<std::string>& EffectTraits::getPresetBankChain() {
    static const std::vector<std::string> s_chain{"Mirel Dynamics"};
    return s_chain;
}

const std::string& EffectTraits::getPresetCategoryType() {
    static const std::string s_type = "Dynamics";
    return s_type;
}

const std::string& EffectTraits::getPresetCategorySubType() {
    static const std::string s_subType = "Single Band Compressor";
    return s_subType;
}

}  // namespace ZT::EFK
