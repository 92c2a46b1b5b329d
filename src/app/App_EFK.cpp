#include "App_EFK.h"

#include <string>

#include "Init_EFK.h"

namespace ZT::EFK::APP {

bool App::init() {
    const std::string title = ZT::EFK::Lib::getProductVendor() + " - " + ZT::EFK::Lib::getProductName();
    setApplicationTitle(title.c_str());
    return ZT::UIA::Application::init();
}

void App::deInit(bool initResult) {
    ZT::UIA::Application::deInit(initResult);
}

}  // namespace ZT::EFK::APP
