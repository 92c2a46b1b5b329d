// The product configuration and component factory the framework asks the bundle for; the
// dynamics bundle brings its own with its product data, the tests this one.
#include "MirelDynamics_MIRELDYNAMICS.h"
#include "ProductComponent_EFK.h"
#include "ProductConfig_EFK.h"

namespace ZT::EFK::APP {

const ProductConfig& getProductConfig() {
    static const ProductConfig s_config{
        /*uniqueId*/ 0x5a742437,  // 'Zt$7'
        /*numInputs*/ 4,
        /*numOutputs*/ 2,
        /*productName*/ "Mirel Dynamics",
        /*systemProductName*/ "Mirel Dynamics FX",
        /*vendor*/ "Test Vendor",
        /*resourceContainerName*/ "MirelDynamics",
        /*authoringAppId*/ 20,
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
