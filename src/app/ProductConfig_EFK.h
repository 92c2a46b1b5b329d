#pragma once
// What a product bundle tells the framework about itself. Each bundle defines
// getProductConfig() once.
#include <cstdint>

#include "Init_EFK.h"
#include "VersionNumber_GP.h"

namespace ZT::EFK::APP {

struct ProductConfig {
    uint32_t uniqueId;               // VST 2 unique id, application signature, creator code
    uint32_t numInputs;              // channels asked for by VSTPluginMain
    uint32_t numOutputs;
    const char* productName;
    const char* systemProductName;   // also the preference domain name
    const char* vendor;
    const char* resourceContainerName;
    uint32_t authoringAppId;         // sound-container authoring application
    ZT::GP::VersionNumber authoringAppVersion;
    uint32_t presetFormat;
    bool userPresetsInSharedFolder;
    uint32_t numParameters;          // host-visible parameters
    uint32_t numPrograms;
};

const ProductConfig& getProductConfig();

// The framework library's start-up settings for this product.
ZT::EFK::Lib::Config libraryConfigOf(const ProductConfig& product);

}  // namespace ZT::EFK::APP
