/*
 * Registers toggles 0 and 1 under the product's name, each with its hashed value name; queries
 * then go by number.
 */
#include "Features_EFK.h"

#include "FeatureValueName_EFK.h"
#include "Features_GP.h"
#include "ProductConfig_EFK.h"

namespace ZT::EFK::APP {

void Features::initFeatures() {
    ZT::GP::Features::init(getProductConfig().productName, {{0, featureValueName(0)}, {1, featureValueName(1)}});
}

bool Features::isRobotFrameworkEnabled() {
    return ZT::GP::Features::isOn(1);
}

}  // namespace ZT::EFK::APP
