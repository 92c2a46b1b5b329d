#pragma once
// The one module object of a plug-in bundle: starts the libraries in order when the first
// instance is created and shuts them down when the last one closes.
#include "AppModule_UIA.h"

namespace ZT::EFK::APP {

class AppModule : public ZT::UIA::AppModule {
public:
    // The module, constructed on first use (the start-up unit does so at load).
    static AppModule& getInstance();
    // Destroyed with the image; later host calls reach nothing. When the host ends its process
    // with instances still open, the application and the libraries are left as they are: the
    // instances still refer to them.
    ~AppModule() override;

    // Main thread, through AppModuleStartup. A step that fails undoes what the start-up did,
    // so that the next instance can start afresh.
    bool init() override;
    void deInit(bool initResult) override;

private:
    AppModule() = default;
    bool initSteps();
};

extern AppModule* theAppModule;

}  // namespace ZT::EFK::APP
