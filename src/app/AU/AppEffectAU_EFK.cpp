#include "AppEffectAU_EFK.h"

#include <string>

#include "ApplicationShell_EFK.h"
#include "AudioClass_EFK.h"
#include "EditorFactory_EFK.h"
#include "EditorUIA_AB.h"
#include "Editor_EFK.h"
#include "EffectTraits_EFK.h"
#include "Init_EFK.h"
#include "PresetDatabase_EFK.h"
#include "ProductConfig_EFK.h"
#include "StartupComponentAU_EFK.h"
#include "UsageDataTracking_EFK.h"
#include "VersionNumber_COMMONS.h"

namespace ZT::EFK::APP {

namespace {
constexpr const char* kUsageVersion = "1.4.1.81";
}

bool App::init() {
    const std::string title = ZT::EFK::Lib::getProductVendor() + " - " + ZT::EFK::Lib::getProductName();
    setApplicationTitle(title.c_str());
    const ProductConfig& product = getProductConfig();
    ZT::EFK::DB::PresetDatabase::getDatabase().init(
        EffectTraits::getFactoryPresetsOrder(), EffectTraits::getPresetBankChain(), EffectTraits::getPresetCategoryType(),
        EffectTraits::getPresetCategorySubType(), product.authoringAppId,
        static_cast<ZT::EFK::DB::PresetDatabase::PresetFormat>(product.presetFormat));
    // The toolkit application opens the shared resource tables (1, 1) of the registered container.
    if (!ZT::TGK::App::init()) return false;
    // Views get the framework's editor.
    setEditorFactory(&Editor::create);
    ZT::EFK::usage_data_tracking::Config usage;
    usage.name = product.productName;
    usage.version = zt::commons::toVersionNumber(kUsageVersion);
    ZT::EFK::usage_data_tracking::init(*this, usage);
    return true;
}

void App::deInit(bool initResult) {
    setEditorFactory(nullptr);
    ZT::EFK::usage_data_tracking::deInit();
    ZT::TGK::App::deInit(initResult);
}

ZT::AB::EditorUIA* App::createEditorFor(ZT::AB::IInstrument* instrument) {
    auto* audio = dynamic_cast<AudioClass*>(instrument);
    if (!audio) return nullptr;
    ZT::AB::Editor* editor = nullptr;
    try {
        editor = createEditor(audio);
    } catch (...) {
        return nullptr;
    }
    auto* ui = dynamic_cast<ZT::AB::EditorUIA*>(editor);
    if (!ui) delete editor;
    return ui;
}

namespace SHELL {

ZT::UIA::IApplication* createApplication() { return new App(); }
void onImageEnd() { StartupComponent::onImageEnd(); }
int32_t openInstances() { return StartupComponent::s_iInstanceCount; }

}  // namespace SHELL

}  // namespace ZT::EFK::APP
