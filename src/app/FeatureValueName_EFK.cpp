/*
 * Builds a toggle's preference value name by hashing a fixed prefix and its number.
 */
#include "FeatureValueName_EFK.h"

#include "Hash_GP.h"

namespace ZT::EFK::APP {

std::string featureValueName(int n) {
    return ZT::GP::HASH::getHash("com.velmoraaudioworks.feature." + std::to_string(n), ZT::GP::HASH::eSHA1);
}

}  // namespace ZT::EFK::APP
