/*
 * Gives payload tests an item factory that builds the payload classes for their ids in the
 * kDomainZTSD domain and passes other ids of that domain on to TestFactory. PayloadTest makes its
 * own PayloadFactory the current one in SetUp and puts the earlier one back in TearDown, so code
 * in a test body that asks the current factory gets real payload items.
 */
#pragma once
// A factory that knows the payload item classes, current for each test.
#include "AutomationParameters_SOUND.h"
#include "BinaryChunkItem_SOUND.h"
#include "ControllerAssignments_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "PictureItem_SOUND.h"
#include "PresetChunkItem_SOUND.h"
#include "ResourceItems_SOUND.h"
#include "SoundTestSupport.h"
#include "SubtreeItem_SOUND.h"

namespace ZT::SOUND::TEST {

class PayloadFactory : public TestFactory {
public:
    std::unique_ptr<Item> createItem(uint32_t itemID, uint32_t domainID) override
    {
        // An id counts only together with its domain, so a foreign domain gets null here and does
        // not reach TestFactory.
        if (domainID != kDomainZTSD)
            return nullptr;
        switch (itemID) {
        case eItemIDSubtreeItem: return std::make_unique<SubtreeItem>();
        case eItemIDEncryptionItem: return std::make_unique<EncryptionItem>();
        case eItemIDBinaryChunkItem: return std::make_unique<BinaryChunkItem>();
        case eItemIDPresetChunkItem: return std::make_unique<PresetChunkItem>();
        case eItemIDControllerAssignments: return std::make_unique<ControllerAssignments>();
        case eItemIDAutomationParameters: return std::make_unique<AutomationParameters>();
        case eItemIDResources: return std::make_unique<Resources>();
        case eItemIDInternalResourceReferenceItem: return std::make_unique<InternalResourceReferenceItem>();
        case eItemIDExternalFileReference: return std::make_unique<ExternalFileReference>();
        case eItemIDAudioSampleItem: return std::make_unique<AudioSampleItem>();
        case eItemIDPictureItem: return std::make_unique<PictureItem>();
        default: return TestFactory::createItem(itemID, domainID);
        }
    }
};

class PayloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the replacement, or TearDown would have no earlier factory to restore.
        m_pSaved = ItemFactory::getInstance();
        ItemFactory::setInstance(&m_factory);
    }
    // Runs before m_factory is destroyed, so the current factory does not dangle once the fixture
    // is gone.
    void TearDown() override { ItemFactory::setInstance(m_pSaved); }

    PayloadFactory m_factory;
    ItemFactory* m_pSaved = nullptr;
};

}  // namespace ZT::SOUND::TEST
