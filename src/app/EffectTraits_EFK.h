#pragma once
// What a product tells the framework about its presets; each bundle defines these once, beside
// its product configuration. Read by the application's start-up on the main thread.
#include <string>
#include <vector>

namespace ZT::EFK {

struct EffectTraits {
    // Factory presets as paths relative to the factory preset folder, without extension, in
    // menu order.
    static const std::vector<std::string>& getFactoryPresetsOrder();
    // Written into the metadata of presets that an instance saves.
    static const std::vector<std::string>& getPresetBankChain();
    static const std::string& getPresetCategoryType();
    static const std::string& getPresetCategorySubType();
};

}  // namespace ZT::EFK
