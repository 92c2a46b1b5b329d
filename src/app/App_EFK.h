#pragma once
// The application object of a VST 2 bundle: target of the application events.
#include "AppHeadlessVST2_EFK.h"
#include "App_TGK.h"
#include "PlugIn_EFK.h"

namespace ZT::EFK::APP {

class AudioClass;

class App : public ZT::VST2::AppHeadless<ZT::TGK::App, AudioClass, PlugIn> {
public:
    App() = default;
    // Main thread, attachment to the module.
    bool init() override;
    void deInit(bool initResult) override;
    // Main thread. Answers the editor request (101001) with the instance's editor.
    bool onEvent(uint32_t id, ZT::UIA::EventData* data) override;
};

}  // namespace ZT::EFK::APP
