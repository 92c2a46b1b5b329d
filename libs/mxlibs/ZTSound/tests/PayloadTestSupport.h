#pragma once
// A factory that knows the payload item classes, and helpers for reading one item from bytes.
#include "AutomationParameters_SOUND.h"
#include "BinaryChunkItem_SOUND.h"
#include "ControllerAssignments_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "PictureItem_SOUND.h"
#include "PresetChunkItem_SOUND.h"
#include "Properties_SOUND.h"
#include "ResourceItems_SOUND.h"
#include "SoundTestSupport.h"
#include "SubtreeItem_SOUND.h"

namespace ZT::SOUND::TEST {

class PayloadFactory : public TestFactory {
public:
    std::unique_ptr<Item> createItem(uint32_t itemID, uint32_t domainID) override
    {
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
        m_pSaved = ItemFactory::getInstance();
        ItemFactory::setInstance(&m_factory);
    }
    void TearDown() override { ItemFactory::setInstance(m_pSaved); }

    // The class frame of a written item: the bytes between its header and its children block.
    static Bytes frameOf(const Bytes& item)
    {
        const uint64_t size = readU64At(item, 40);
        return Bytes(item.begin() + 40, item.begin() + 40 + long(size));
    }
    template <class T>
    static ResultType readInto(T& item, const Bytes& bytes)
    {
        ByteReader in(bytes);
        ReadContext ctx;
        return item.read(in.stream(), ctx);
    }
    static std::string prop(const Item& item, const char* key)
    {
        Properties props;
        item.exportProperties(props);
        std::string v = "<missing>";
        props.getValue(key, v);
        return v;
    }

    PayloadFactory m_factory;
    ItemFactory* m_pSaved = nullptr;
};

}  // namespace ZT::SOUND::TEST
