#include "Lib_SOUND.h"

#include "Assertion_GP.h"
#include "ItemFactory_SOUND.h"

namespace ZT::SOUND {

bool Lib::init(uint32_t authoringAppId, ZT::GP::VersionNumber authoringAppVersion, ItemFactory* factory) {
    ZT_ASSERT_MSG(!s_bInitialized, "sound-container library started twice");
    s_iAuthoringAppId = authoringAppId;
    s_authoringAppVersion = authoringAppVersion;
    s_pItemFactory = factory;
    if (factory != nullptr)
        ItemFactory::setInstance(factory);  // readers of children blocks create through it
    s_bInitialized = true;
    return true;
}

void Lib::deInit() {
    s_pItemFactory = nullptr;
    s_bInitialized = false;
}

}  // namespace ZT::SOUND
