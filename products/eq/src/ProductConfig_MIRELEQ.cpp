#include "MirelEQ_MIRELEQ.h"
#include "ProductComponent_EFK.h"
#include "ProductConfig_EFK.h"

namespace ZT::EFK::APP {

const ProductConfig& getProductConfig() {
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

std::unique_ptr<ZT::EFK::COMP::Component> createProductComponent() {
    return std::make_unique<ZT::MIRELEQ::COMP::MirelEQ>();
}

}  // namespace ZT::EFK::APP
