#include "Features_EFK.h"

namespace ZT::EFK::APP {

// The feature flags of the platform library come later; until then every toggle is off.
void Features::initFeatures() {}

bool Features::isRobotFrameworkEnabled() {
    return false;
}

}  // namespace ZT::EFK::APP
