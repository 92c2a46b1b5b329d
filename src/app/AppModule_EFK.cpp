/*
 * Starts the libraries a plug-in needs in a fixed order and attaches the application last. init
 * treats a false result and an exception from initSteps alike, undoing the start-up through
 * deInit, which takes the application down first and then the libraries in reverse order. If the
 * image is destroyed while instances are open, the destructor abandons the application instead.
 */
#include "AppModule_EFK.h"

#include "ApplicationShell_EFK.h"
#include "Control_TGK.h"
#include "Features_EFK.h"
#include "Init_EFK.h"
#include "Init_GP.h"
#include "Init_TGK.h"
#include "Init_UIA.h"
#include "Lib_SOUND.h"
#include "ProductConfig_EFK.h"
#include "Registry_GP.h"
#include "RepositoryFactory_SOUND.h"

namespace ZT::EFK::APP {

AppModule* theAppModule = nullptr;

AppModule& AppModule::getInstance() {
    static AppModule s_module;
    return s_module;
}

AppModule::~AppModule() {
    SHELL::onImageEnd();
    if (SHELL::openInstances() > 0) abandonApplication();
}

bool AppModule::init() {
    bool ok = false;
    try {
        ok = initSteps();
    } catch (...) {
        ok = false;
    }
    if (!ok) deInit(false);
    return ok;
}

bool AppModule::initSteps() {
    const ProductConfig& product = getProductConfig();
    if (!ZT::GP::Lib::init(product.uniqueId, product.productName)) return false;
    // The short-circuit keeps the order: the registry first, then UIA, then TGK, and a failure
    // stops the later ones from starting.
    if (!(ZT::GP::Registry::init(product.systemProductName, product.systemProductName) && ZT::UIA::Lib::init() &&
          ZT::TGK::Lib::init()))
        return false;
    registerResourceContainer(product.resourceContainerName);
    ZT::TGK::Control::useDefaultAutomationDrawCallback(true);
    if (!ZT::SOUND::Lib::init(product.authoringAppId, product.authoringAppVersion,
                              ZT::SOUND::RepositoryFactory::getInstance()))
        return false;
    if (!ZT::EFK::Lib::init(libraryConfigOf(product))) return false;
    Features::initFeatures();
    return attachApplication(SHELL::createApplication());
}

// Every step tolerates a library that never started, so this also undoes a partial start-up.
void AppModule::deInit(bool /*initResult*/) {
    // The application goes while the libraries under it still run; the check covers a start-up
    // that failed before attaching one.
    if (isApplicationAttached()) destroyApplication();
    ZT::EFK::Lib::deInit();
    ZT::SOUND::Lib::deInit();
    ZT::TGK::Lib::deInit();
    ZT::UIA::Lib::deInit();
    ZT::GP::Registry::deInit();
    ZT::GP::Lib::deInit();
}

}  // namespace ZT::EFK::APP
