#pragma once
// What the module's start-up brings up for a product, for tests that drive the framework without
// loading the bundle: the framework library from the product's own configuration, its preset
// locations and authoring application, and messages answered with OK. The preset database is
// left to the test (some give it their own factory list).
#include <gtest/gtest.h>

#include "AuthoringApplicationInfo_SOUND.h"
#include "EffectTraits_EFK.h"
#include "FileTypeManager_GP.h"
#include "Init_EFK.h"
#include "LocationManager_EFK.h"
#include "Message_GP.h"
#include "PresetDatabase_EFK.h"
#include "ProductConfig_EFK.h"

namespace ZT::EFK::TEST {

class ProductLibraries {
public:
    // Call through ASSERT_NO_FATAL_FAILURE.
    void start() {
        m_bOwnFileTypes = !ZT::GP::FileTypeManager::isInitialized();
        if (m_bOwnFileTypes) ZT::GP::FileTypeManager::init();
        const ZT::EFK::APP::ProductConfig& product = ZT::EFK::APP::getProductConfig();
        ASSERT_TRUE(ZT::EFK::Lib::init(ZT::EFK::APP::libraryConfigOf(product)));
        ZT::EFK::DB::LocationManager::init(product.productName, product.systemProductName, false);
        ZT::SOUND::AuthoringApplicationInfo::getInstance().set(product.authoringAppId, product.authoringAppVersion);
        ZT::GP::Message::s_showMessageFunctor = [](ZT::GP::CharSequence<char>, auto, auto, auto, const char*) {
            return ZT::GP::Message::eButtonOk;
        };
    }
    // The database with the product's own factory order, bank chain and category.
    static bool initPresetDatabase() {
        using Traits = ZT::EFK::EffectTraits;
        return ZT::EFK::DB::PresetDatabase::getDatabase().init(
            Traits::getFactoryPresetsOrder(), Traits::getPresetBankChain(), Traits::getPresetCategoryType(),
            Traits::getPresetCategorySubType(), ZT::EFK::APP::getProductConfig().authoringAppId,
            ZT::EFK::DB::PresetDatabase::ePresetFormatZTS);
    }
    void stop() {
        ZT::GP::Message::s_showMessageFunctor = nullptr;
        ZT::EFK::Lib::deInit();
        if (m_bOwnFileTypes) ZT::GP::FileTypeManager::deInit();
        m_bOwnFileTypes = false;
    }

private:
    bool m_bOwnFileTypes = false;
};

}  // namespace ZT::EFK::TEST
