#pragma once
// The toolkit's application: the platform application plus the resource manager of the
// application's forms, which holds its tables between init and deInit.
#include <memory>

#include "Application_UIA.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK {

class App : public ZT::UIA::Application {
public:
    App();
    ~App() override;

    bool init() override;
    void deInit(bool initResult) override;

    ResourceManager* getResourceManager() const { return m_pResourceManager.get(); }

private:
    std::unique_ptr<ResourceManager> m_pResourceManager;
};

}  // namespace ZT::TGK
