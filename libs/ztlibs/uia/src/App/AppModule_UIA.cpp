#include "AppModule_UIA.h"

#include "GPServices_UIA.h"
#include "ResourceFacade_UIA.h"

namespace ZT::UIA {

namespace {
AppModule* s_pCurrentModule = nullptr;
}

AppModule::AppModule() {
    if (!s_pCurrentModule) s_pCurrentModule = this;
}

AppModule::~AppModule() {
    destroyApplication();
    if (s_pCurrentModule == this) s_pCurrentModule = nullptr;
}

AppModule* AppModule::getCurrentModule() { return s_pCurrentModule; }

std::string AppModule::getLocale(bool fromPreferences) {
    if (!fromPreferences) return std::string();
    std::vector<std::string> languages = DETAIL::preferredLanguages();
    return languages.empty() ? std::string() : languages.front();
}

bool AppModule::create() {
    const bool fromPreferences = initRegistry();
    if (DETAIL::currentBundle()) {
        const std::string locale = getLocale(fromPreferences);
        DETAIL::initLocale(locale.c_str());
    } else {
        DETAIL::initLocale(nullptr);
    }
    DETAIL::setAssertionsSilent(false);
    m_bInitResult = init();
    return m_bInitResult;
}

bool AppModule::attachApplication(IApplication* application) {
    if (m_pApplication || !application) return false;
    m_pApplication.reset(application);
    application->setModuleOwner(this);
    if (application->init()) return true;
    // Stays attached: destroyApplication or the destructor deletes it.
    application->deInit(false);
    return false;
}

void AppModule::destroyApplication() {
    if (!m_pApplication) return;
    m_pApplication->deInit(m_bInitResult);
    m_pApplication->setModuleOwner(nullptr);
    m_pApplication.reset();
}

bool AppModule::registerResourceContainer(const char* name) {
    return ResourceFacade::registerResourceContainer(name);
}

std::unique_ptr<GP::Stream> AppModule::getResource(uint32_t id, const char* type, GP::Endian::eByteOrder byteOrder) {
    return ResourceFacade::getResource(id, type, byteOrder);
}

bool AppModule::getVersionInfo(std::string& out) {
    // The bundle stand-in carries no version keys yet.
    out += "?.??.???";
    return false;
}

uint32_t AppModule::getVersion() { return 0; }

namespace DETAIL {

bool AppModuleStartup::init() {
    AppModule* module = AppModule::getCurrentModule();
    return module ? module->create() : false;
}

void AppModuleStartup::deInit() {
    AppModule* module = AppModule::getCurrentModule();
    if (!module) return;
    module->deInit(module->getInitResult());
    ResourceFacade::clearResourceMap();
}

}  // namespace DETAIL
}  // namespace ZT::UIA
