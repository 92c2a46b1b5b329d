// The equaliser's editor end to end without a window: the framework editor built from the
// bundle's resource container over an instance made as a host makes it, with the factory presets
// the build installs. A click on the header's next button loads the next factory preset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppModule_UIA.h"
#include "AuthoringApplicationInfo_SOUND.h"
#include "Bundle_LINUX.h"
#include "ComponentContainerControl_EFK.h"
#include "CurrentDSOHandle_GP.h"
#include "EffectTraits_EFK.h"
#include "EqInstance.h"
#include "Editor_EFK.h"
#include "FileTypeManager_GP.h"
#include "FormManager_EFK.h"
#include "Init_EFK.h"
#include "Init_TGK.h"
#include "LabelControl_TGK.h"
#include "LocationManager_EFK.h"
#include "MainForm_EFK.h"
#include "Manager_EFK.h"
#include "Message_GP.h"
#include "PresetDatabase_EFK.h"
#include "PresetManager_EFK.h"
#include "ProductConfig_EFK.h"
#include "ResourceFacade_UIA.h"

using namespace ZT::MIRELEQ::TEST;
using ZT::EFK::DB::PresetDatabase;

namespace {

class TestModule : public ZT::UIA::AppModule {
public:
    bool init() override { return true; }
    void deInit(bool) override {}
};

class EqEditor : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_root = std::filesystem::temp_directory_path() / ("mireleq_editor_" + std::to_string(::getpid()));
        const char* oldData = std::getenv("ZT_SYSTEM_DATA_DIR");
        s_oldData = oldData ? oldData : "";
        s_bHadData = oldData != nullptr;
        ZT::EFK::TEST::redirectFoldersInto(s_root);
        // The factory presets the build made for this product.
        setenv("ZT_SYSTEM_DATA_DIR", ZT_SYSTEM_DATA_DIR_BUILD, 1);
        s_bOwnFileTypes = !ZT::GP::FileTypeManager::isInitialized();
        if (s_bOwnFileTypes)
            ZT::GP::FileTypeManager::init();
        const ZT::EFK::APP::ProductConfig& product = ZT::EFK::APP::getProductConfig();
        ZT::EFK::Lib::Config config;
        config.productName = product.productName;
        config.systemProductName = product.systemProductName;
        config.vendor = product.vendor;
        config.appSignature = product.uniqueId;
        config.presetFormat = product.presetFormat;
        ASSERT_TRUE(ZT::EFK::Lib::init(config));
        ZT::EFK::DB::LocationManager::init(product.productName, product.systemProductName, false);
        ZT::SOUND::AuthoringApplicationInfo::getInstance().set(product.authoringAppId, product.authoringAppVersion);
        using Traits = ZT::EFK::EffectTraits;
        ASSERT_TRUE(PresetDatabase::getDatabase().init(
            Traits::getFactoryPresetsOrder(), Traits::getPresetBankChain(), Traits::getPresetCategoryType(),
            Traits::getPresetCategorySubType(), product.authoringAppId, PresetDatabase::ePresetFormatZTS));
        ASSERT_GT(PresetDatabase::getDatabase().getFactoryPresets().size(), 1u);
        ZT::GP::Message::s_showMessageFunctor = [](ZT::GP::CharSequence<char>, auto, auto, auto, const char*) {
            return ZT::GP::Message::eButtonOk;
        };
    }
    static void TearDownTestSuite()
    {
        ZT::GP::Message::s_showMessageFunctor = nullptr;
        ZT::EFK::Lib::deInit();
        if (s_bOwnFileTypes)
            ZT::GP::FileTypeManager::deInit();
        std::filesystem::remove_all(s_root);
        if (s_bHadData)
            setenv("ZT_SYSTEM_DATA_DIR", s_oldData.c_str(), 1);
        else
            unsetenv("ZT_SYSTEM_DATA_DIR");
        // The process-wide database forgets the build's presets again.
        PresetDatabase::getDatabase().scan();
    }
    void SetUp() override
    {
        ASSERT_TRUE(ZT::TGK::Lib::init());
        ZT::UIA::ResourceFacade::clearResourceMap();
        ZT::MACOS::Bundle* bundle = ZT::GP::getCurrentDSOHandle();
        ASSERT_NE(bundle, nullptr);
        m_name = "mireleq-editor-" + std::to_string(::getpid());
        m_container = std::filesystem::path(bundle->resourcesPath()) / (m_name + ".zrc");
        std::filesystem::create_directories(m_container.parent_path());
        // The container the bundle carries.
        std::filesystem::copy_file(std::filesystem::path(ZT_BUNDLE_DIR) / "MirelEQ.vst/Contents/Resources/MirelEQ.zrc",
                                   m_container, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(m_module.registerResourceContainer(m_name.c_str()));
    }
    void TearDown() override
    {
        ZT::UIA::ResourceFacade::clearResourceMap();
        std::error_code ec;
        std::filesystem::remove(m_container, ec);
        ZT::TGK::Lib::deInit();
    }
    static bool click(ZT::AB::EditorUIA& editor, const ZT::GP::Rect& r)
    {
        ZT::UIA::MouseButtonEventData d;
        d.point = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        d.button = ZT::UIA::kMouseLeft;
        d.state = ZT::UIA::kMouseDown;
        const bool pressed = editor.onViewEvent(ZT::UIA::kEventMouseButton, &d);
        d.state = ZT::UIA::kMouseUp;
        editor.onViewEvent(ZT::UIA::kEventMouseButton, &d);
        return pressed;
    }

    static inline std::filesystem::path s_root;
    static inline bool s_bOwnFileTypes = false;
    static inline std::string s_oldData;
    static inline bool s_bHadData = false;
    TestModule m_module;
    std::string m_name;
    std::filesystem::path m_container;
};

std::vector<float> parameters(EqInstance& eq)
{
    std::vector<float> v;
    for (int i = 0; i < 16; ++i)
        v.push_back(eq.getParameter(i));
    return v;
}

}  // namespace

TEST_F(EqEditor, NextButtonInTheHeaderLoadsTheNextFactoryPreset)
{
    EqInstance eq;
    ASSERT_TRUE(eq.ok);
    eq.start();
    const auto& order = ZT::EFK::EffectTraits::getFactoryPresetsOrder();
    ZT::EFK::DB::PresetManager& presets = *eq.instrument->getManager()->getPresetManager();
    ASSERT_EQ(presets.getPresetName(), order[0]);

    ZT::EFK::APP::Editor editor(eq.instrument);
    editor.onViewOpened();
    ZT::EFK::APP::MainForm& form = *editor.getMainForm();
    editor.onGUITimer();
    EXPECT_EQ(form.getPresetNameLabel()->getText(), order[0]);
    EXPECT_EQ(editor.getSize(), form.getVisibleSize());

    const std::vector<float> before = parameters(eq);
    const ZT::GP::Rect next = form.getHeaderForm()->getControl(ZT::EFK::GUI::MainFormBase::kNextID)->getPosition();
    EXPECT_TRUE(click(editor, next));
    EXPECT_EQ(presets.getPresetName(), order[1]);
    EXPECT_NE(parameters(eq), before);
    editor.onGUITimer();
    EXPECT_EQ(form.getPresetNameLabel()->getText(), order[1]);

    const ZT::GP::Rect prev = form.getHeaderForm()->getControl(ZT::EFK::GUI::MainFormBase::kPrevID)->getPosition();
    EXPECT_TRUE(click(editor, prev));
    EXPECT_EQ(presets.getPresetName(), order[0]);
    EXPECT_EQ(parameters(eq), before);
    editor.onViewClosed();
}
