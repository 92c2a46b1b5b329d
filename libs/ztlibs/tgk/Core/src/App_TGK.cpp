#include "App_TGK.h"

namespace ZT::TGK {

App::App() : m_pResourceManager(std::make_unique<ResourceManager>()) {}

App::~App() = default;

bool App::init()
{
    if (!UIA::Application::init())
        return false;
    // Picture table 1 and font table 1; a product without them simply has no shared resources.
    m_pResourceManager->init(1, 1);
    return true;
}

void App::deInit(bool initResult)
{
    m_pResourceManager->deInit();
    UIA::Application::deInit(initResult);
}

}  // namespace ZT::TGK
