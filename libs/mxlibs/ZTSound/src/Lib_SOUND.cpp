#include "Lib_SOUND.h"

#include "Assertion_GP.h"
#include "AuthoringApplicationInfo_SOUND.h"
#include "ItemFactory_SOUND.h"

namespace ZT::SOUND {

bool Lib::init(uint32_t authoringAppId, ZT::GP::VersionNumber authoringAppVersion, ItemFactory* factory)
{
    if (s_bInitialized) {
        // A programming error worth a report, but the module start-up goes on with the new
        // values rather than failing the plug-in.
        try {
            ZT::GP::Assertion::DoFail("Init_SOUND", 48, "sound-container library started twice");
        } catch (const ZT::GP::Assertion::exception&) {
        }
    }
    AuthoringApplicationInfo::getInstance().set(authoringAppId, authoringAppVersion);
    if (factory != nullptr) {
        s_pItemFactory = factory;
        ItemFactory::setInstance(factory);  // readers of children blocks create through it
    }
    s_bInitialized = true;
    return true;
}

void Lib::deInit()
{
    AuthoringApplicationInfo::getInstance().set(0, ZT::GP::VersionNumber{});
    s_bInitialized = false;
}

uint32_t Lib::getAuthoringAppId()
{
    return AuthoringApplicationInfo::getInstance().getAuthoringAppID();
}

ZT::GP::VersionNumber Lib::getAuthoringAppVersion()
{
    return AuthoringApplicationInfo::getInstance().getAuthoringAppVersion();
}

}  // namespace ZT::SOUND
