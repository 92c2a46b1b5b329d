/*
 * Brings a loaded image up and down around one current module. AppModuleStartup finds that module
 * and runs create(), which adopts the main thread and sets the locale before the derived init
 * runs. attachApplication takes ownership of the application, and destroyApplication or the
 * destructor hands it the recorded init result on the way out. Resource and version queries are
 * passed on to the facade and the bundle.
 */
#include "AppModule_UIA.h"

#include "BundlePath_GP.h"
#include "Filesystem_FS.h"
#include "GPServices_UIA.h"
#include "ResourceFacade_UIA.h"
#include "WindowSystem_LINUX.h"

namespace ZT::UIA {

namespace {
// Constant-initialised, so it is null before any constructor runs and a static module in another
// source file can register itself whatever the construction order.
AppModule* s_pCurrentModule = nullptr;
// An application given up at the end of the process; kept here so that it stays reachable.
IApplication* s_pAbandonedApplication = nullptr;
}

AppModule::AppModule() {
    if (!s_pCurrentModule) s_pCurrentModule = this;
}

AppModule::~AppModule() {
    // Runs before the pointer is cleared, so the application's deInit can still reach a current
    // module through getCurrentModule.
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
    // The thread that starts the module is the host's main thread: the window system's loop
    // runs there (a host may have loaded the image on another one).
    WINSYS::windowSystem().adoptCurrentThreadAsMain();
    const bool fromPreferences = initRegistry();
    if (DETAIL::currentBundle()) {
        const std::string locale = getLocale(fromPreferences);
        DETAIL::initLocale(locale.c_str());
    } else {
        DETAIL::initLocale(nullptr);
    }
    DETAIL::setAssertionsSilent(false);
    // On a first start m_bInitResult stays false until init returns, so an application destroyed
    // from within init gets deInit(false).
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
    // The owner is still set during deInit; the link is cut only afterwards, just before deletion.
    m_pApplication->deInit(m_bInitResult);
    m_pApplication->setModuleOwner(nullptr);
    m_pApplication.reset();
}

void AppModule::abandonApplication() {
    if (!m_pApplication) return;
    s_pAbandonedApplication = m_pApplication.release();
}

bool AppModule::registerResourceContainer(const char* name) {
    return ResourceFacade::registerResourceContainer(name);
}

std::unique_ptr<GP::Stream> AppModule::getResource(uint32_t id, const char* type, GP::Endian::eByteOrder byteOrder) {
    return ResourceFacade::getResource(id, type, byteOrder);
}

bool AppModule::getVersionInfo(std::string& out) {
    const std::filesystem::path& bundle = ZT::GP::getCurrentBundlePath();
    if (!bundle.empty()) {
        for (const char* key : {"CFBundleShortVersionString", "CFBundleVersion"}) {
            std::string value;
            if (!zt::filesystem::bundle_info_string(bundle, key, value)) continue;
            // Keeps the text before the first comma: "2.1.0, build 7" gives "2.1.0". Without a
            // comma find returns npos and substr keeps it all. Success replaces out, while the
            // fallback below appends to it.
            out = value.substr(0, value.find(','));
            return true;
        }
    }
    out += "?.??.???";
    return false;
}

uint32_t AppModule::getVersion() {
    const std::filesystem::path& bundle = ZT::GP::getCurrentBundlePath();
    return bundle.empty() ? 0 : zt::filesystem::file_version(bundle);
}

namespace DETAIL {

bool AppModuleStartup::init() {
    AppModule* module = AppModule::getCurrentModule();
    return module ? module->create() : false;
}

void AppModuleStartup::deInit() {
    AppModule* module = AppModule::getCurrentModule();
    if (!module) return;
    module->deInit(module->getInitResult());
    // Cleared last, so the module's deInit can still look resources up.
    ResourceFacade::clearResourceMap();
}

}  // namespace DETAIL
}  // namespace ZT::UIA
