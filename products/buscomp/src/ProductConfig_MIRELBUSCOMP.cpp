#include "EffectTraits_EFK.h"
#include "MirelBusComp_MIRELBUSCOMP.h"
#include "ProductComponent_EFK.h"
#include "ProductConfig_EFK.h"

namespace ZT::EFK::APP {

const ProductConfig& getProductConfig() {
    static const ProductConfig s_config{
        /*uniqueId*/ 0x5a742436,  // 'Zt$6'
        /*numInputs*/ 4,          // main pair, sidechain pair
        /*numOutputs*/ 2,
        /*productName*/ "Mirel Bus Comp",
        /*systemProductName*/ "Mirel Bus Comp FX",
        /*vendor*/ "Velmora Audioworks",
        /*resourceContainerName*/ "MirelBusComp",
        /*authoringAppId*/ 17,
        /*authoringAppVersion*/ {1, 4, 1, 0, true},
        /*presetFormat*/ 0,
        /*userPresetsInSharedFolder*/ false,
        /*numParameters*/ 11,
        /*numPrograms*/ 128,
    };
    return s_config;
}

std::unique_ptr<ZT::EFK::COMP::Component> createProductComponent() {
    return std::make_unique<ZT::MIRELBUSCOMP::COMP::MirelBusComp>();
}

}  // namespace ZT::EFK::APP

namespace ZT::EFK {

// Built once, on first use from the application's start-up; lives until the process ends.
const std::vector<std::string>& EffectTraits::getFactoryPresetsOrder() {
    static const std::vector<std::string> s_order{
        "INIT - Mirel Bus Comp", "Mix Glue", "Mixbus Parallel", "Cranked", "Drum Bus",
        "Crushed", "Drum Pusher", "Mix Bus", "Backing Vocals",
    };
    return s_order;
}

const std::vector<std::string>& EffectTraits::getPresetBankChain() {
    static const std::vector<std::string> s_chain{"Mirel Bus Comp"};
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
