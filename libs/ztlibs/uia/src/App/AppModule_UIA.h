#pragma once
// The static module object of a loaded bundle. The first module constructed in an image is the
// current one. Its start-up (create) sets the locale and runs the derived init, which starts
// the libraries and attaches the application.
#include "IApplication_UIA.h"

#include <cstdint>
#include <memory>
#include <string>

#include "Endian_GP.h"
#include "Stream_GP.h"

namespace ZT::UIA {

class AppModule {
public:
    AppModule();
    virtual ~AppModule();  // destroys an attached application
    AppModule(const AppModule&) = delete;
    AppModule& operator=(const AppModule&) = delete;

    virtual bool init() = 0;
    virtual void deInit(bool initResult) = 0;
    // Whether the locale is taken from the preferences; the base says no.
    virtual bool initRegistry() { return false; }
    // With true: the first of the user's preferred languages, else empty. With false: empty.
    virtual std::string getLocale(bool fromPreferences);

    static AppModule* getCurrentModule();

    // Module start-up: locale, assertions reporting, init. Returns and records init's result.
    bool create();
    bool getInitResult() const { return m_bInitResult; }

    // False when one is attached (or for null); the caller then keeps the refused application.
    // Otherwise attaches it (owned from now on), gives it this module as owner and calls its
    // init; a failed init is undone with deInit(false) and gives false, and the application stays
    // attached until destroyApplication or the module's destruction.
    bool attachApplication(IApplication* application);
    bool isApplicationAttached() const { return m_pApplication != nullptr; }
    IApplication* getApplication() const { return m_pApplication.get(); }
    // deInit (the last init result), owner cleared, detached, deleted.
    void destroyApplication();
    // Detaches the application without shutting it down or deleting it, for a process that ends
    // while objects still use it: it stays valid until the process is gone.
    void abandonApplication();

    // Registers a resource container (file "<name>.zrc" in the bundle's resources).
    bool registerResourceContainer(const char* name);
    // A stream over a resource of the registered containers, else of the bundle; null when
    // neither has it. Owned by the caller.
    std::unique_ptr<GP::Stream> getResource(uint32_t id, const char* type, GP::Endian::eByteOrder byteOrder);
    // The bundle's version text; "?.??.???" appended and false when it has none.
    bool getVersionInfo(std::string& out);
    // The bundle's version as a number (major << 24 | minor << 16 | patch << 8 | build), 0 when
    // unknown.
    uint32_t getVersion();

private:
    bool m_bInitResult = false;
    std::unique_ptr<IApplication> m_pApplication;
};

namespace DETAIL {
class AppModuleStartup {
public:
    // False without a current module, else its create().
    static bool init();
    // The current module's deInit with its init result; then the resource map is cleared.
    static void deInit();
};
}  // namespace DETAIL

}  // namespace ZT::UIA
