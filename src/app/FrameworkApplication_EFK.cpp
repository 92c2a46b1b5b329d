#include "FrameworkApplication_EFK.h"

#include <cstdint>
#include <string>

#include "EditorFactory_EFK.h"
#include "Editor_EFK.h"
#include "EffectTraits_EFK.h"
#include "Init_EFK.h"
#include "PresetDatabase_EFK.h"
#include "ProductConfig_EFK.h"
#include "UsageDataTracking_EFK.h"
#include "VersionNumber_COMMONS.h"

namespace ZT::EFK::APP {

namespace {
constexpr const char* kUsageVersion = "1.4.1.81";
// Percent: the editor opens at its designed size.
constexpr uint32_t kDefaultViewSize = 100;
}

bool initFrameworkApplication(ZT::TGK::App& app) {
    const std::string title = ZT::EFK::Lib::getProductVendor() + " - " + ZT::EFK::Lib::getProductName();
    app.setApplicationTitle(title.c_str());
    // The framework start-up accepted the preset format already; the database scans here.
    const ProductConfig& product = getProductConfig();
    ZT::EFK::DB::PresetDatabase::getDatabase().init(
        EffectTraits::getFactoryPresetsOrder(), EffectTraits::getPresetBankChain(), EffectTraits::getPresetCategoryType(),
        EffectTraits::getPresetCategorySubType(), product.authoringAppId,
        static_cast<ZT::EFK::DB::PresetDatabase::PresetFormat>(product.presetFormat));
    // The toolkit application opens the shared resource tables (1, 1) of the registered container.
    if (!app.ZT::TGK::App::init()) return false;
    // Editor requests and views get the framework's editor.
    setEditorFactory(&Editor::create);
    ZT::EFK::usage_data_tracking::Config usage;
    usage.name = product.productName;
    usage.version = zt::commons::toVersionNumber(kUsageVersion);
    usage.defaultViewSize = kDefaultViewSize;
    ZT::EFK::usage_data_tracking::init(app, usage);
    return true;
}

void deInitFrameworkApplication(ZT::TGK::App& app, bool initResult) {
    setEditorFactory(nullptr);
    ZT::EFK::usage_data_tracking::deInit();
    app.ZT::TGK::App::deInit(initResult);
}

}  // namespace ZT::EFK::APP
