#include "App_EFK.h"

#include <string>

#include "ApplicationShell_EFK.h"
#include "AudioClass_EFK.h"
#include "CreateEditorEventData_AB.h"
#include "EditorFactory_EFK.h"
#include "Editor_AB.h"
#include "Editor_EFK.h"
#include "EffectTraits_EFK.h"
#include "Init_EFK.h"
#include "PresetDatabase_EFK.h"
#include "ProductConfig_EFK.h"
#include "StartupComponent_EFK.h"
#include "UsageDataTracking_EFK.h"
#include "VersionNumber_COMMONS.h"

namespace ZT::EFK::APP {

namespace {
constexpr const char* kUsageVersion = "1.4.1.81";
}

bool App::init() {
    const std::string title = ZT::EFK::Lib::getProductVendor() + " - " + ZT::EFK::Lib::getProductName();
    setApplicationTitle(title.c_str());
    // The framework start-up accepted the preset format already; the database scans here.
    const ProductConfig& product = getProductConfig();
    ZT::EFK::DB::PresetDatabase::getDatabase().init(
        EffectTraits::getFactoryPresetsOrder(), EffectTraits::getPresetBankChain(), EffectTraits::getPresetCategoryType(),
        EffectTraits::getPresetCategorySubType(), product.authoringAppId,
        static_cast<ZT::EFK::DB::PresetDatabase::PresetFormat>(product.presetFormat));
    // The toolkit application opens the shared resource tables (1, 1) of the registered container.
    if (!ZT::TGK::App::init()) return false;
    // Editor requests get the framework's editor.
    setEditorFactory(&Editor::create);
    ZT::EFK::usage_data_tracking::Config usage;
    usage.name = product.productName;
    usage.version = zt::commons::toVersionNumber(kUsageVersion);
    ZT::EFK::usage_data_tracking::init(*this, usage);
    return true;
}

bool App::onEvent(uint32_t id, ZT::UIA::EventData* data) {
    if (id != ZT::AB::kEventCreateEditor) return AppHeadless::onEvent(id, data);
    auto* record = static_cast<ZT::AB::CreateEditorEventData*>(data);
    if (!record) return false;
    try {
        record->editor = createEditor(dynamic_cast<AudioClass*>(record->instrument));
    } catch (...) {
        record->editor = nullptr;
    }
    return record->editor != nullptr;
}

void App::deInit(bool initResult) {
    setEditorFactory(nullptr);
    ZT::EFK::usage_data_tracking::deInit();
    ZT::TGK::App::deInit(initResult);
}

namespace SHELL {

ZT::UIA::IApplication* createApplication() { return new App(); }
void onImageEnd() { StartupComponent::onImageEnd(); }
int32_t openInstances() { return StartupComponent::s_iInstanceCount; }

}  // namespace SHELL

}  // namespace ZT::EFK::APP
