/*
 * Copies the settings the framework library needs out of the product's configuration; the unique
 * id becomes the application signature, and the remaining fields stay behind.
 */
#include "ProductConfig_EFK.h"

namespace ZT::EFK::APP {

ZT::EFK::Lib::Config libraryConfigOf(const ProductConfig& product) {
    ZT::EFK::Lib::Config config;
    config.productName = product.productName;
    config.systemProductName = product.systemProductName;
    config.vendor = product.vendor;
    config.appSignature = product.uniqueId;
    config.presetFormat = product.presetFormat;
    config.userPresetsInSharedFolder = product.userPresetsInSharedFolder;
    return config;
}

}  // namespace ZT::EFK::APP
