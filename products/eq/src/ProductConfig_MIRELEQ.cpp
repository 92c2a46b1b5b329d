/*
 * Supplies the product-specific answers the framework asks for: a fixed configuration, a factory
 * for the component and the preset traits. The getters return references to function-local
 * statics, built on first call and shared by later callers, while the component is made anew on
 * each call.
 */
#include "EffectTraits_EFK.h"
#include "MirelEQ_MIRELEQ.h"
#include "ProductComponent_EFK.h"
#include "ProductConfig_EFK.h"

namespace ZT::EFK::APP {

const ProductConfig& getProductConfig() {
    // The bundle tests look for factory presets under vendor and systemProductName, but for user
    // presets under vendor and productName, so the two names are not interchangeable.
    static const ProductConfig s_config{
        /*uniqueId*/ 0x5a742438,  // 'Zt$8'
        /*numInputs*/ 2,
        /*numOutputs*/ 2,
        /*productName*/ "Mirel EQ",
        /*systemProductName*/ "Mirel EQ FX",
        /*vendor*/ "Velmora Audioworks",
        /*resourceContainerName*/ "MirelEQ",
        /*authoringAppId*/ 19,
        /*authoringAppVersion*/ {1, 4, 1, 0, true},
        /*presetFormat*/ 0,
        /*userPresetsInSharedFolder*/ false,
        /*numParameters*/ 16,
        /*numPrograms*/ 128,
    };
    return s_config;
}

// The caller owns the returned instance; nothing here keeps a pointer to it.
std::unique_ptr<ZT::EFK::COMP::Component> createProductComponent() {
    return std::make_unique<ZT::MIRELEQ::COMP::MirelEQ>();
}

}  // namespace ZT::EFK::APP

namespace ZT::EFK {

const std::vector<std::string>& EffectTraits::getFactoryPresetsOrder() {
    // Position matters: counting from 0 at the INIT entry, the bundle tests expect program 7 to be
    // "Floor Tom", and "Telephone Voice" at 3 to step to "Kick" at 4.
    static const std::vector<std::string> s_order{
        "INIT - Mirel EQ", "Vocal", "Stereo Bus Shimmer", "Telephone Voice", "Kick",
        "Aggressive Rock Kick", "Snare", "Floor Tom", "Rack Tom", "Overheads",
        "Clean Guitar", "Distorted Guitar", "Rock Bass", "Piano", "Acoustic Guitar",
    };
    return s_order;
}

const std::vector<std::string>& EffectTraits::getPresetBankChain() {
    static const std::vector<std::string> s_chain{"Mirel EQ"};
    return s_chain;
}

const std::string& EffectTraits::getPresetCategoryType() {
    static const std::string s_type = "Filter/EQ";
    return s_type;
}

const std::string& EffectTraits::getPresetCategorySubType() {
    static const std::string s_subType = "Parametric EQ";
    return s_subType;
}

}  // namespace ZT::EFK
