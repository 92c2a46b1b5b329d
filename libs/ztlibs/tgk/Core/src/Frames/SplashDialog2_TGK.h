#pragma once
// A splash window with one form and resources of its own; hide takes all of it down.
#include "Form_TGK.h"
#include "ResourceManager_TGK.h"
#include "Window_TGK.h"

namespace ZT::TGK {

class SplashDialog2 : public Window<UIA::Dialog> {
public:
    SplashDialog2() : Window<UIA::Dialog>(nullptr, nullptr, true) {}
    ~SplashDialog2() override { hide(); }

    // Destroys the window, de-initialises and deletes the form, then releases the resources.
    void hide();

    void setForm(Form* form) { m_pForm = form; }
    Form* getForm() const { return m_pForm; }
    ResourceManager& getSplashResourceManager() { return m_resourceManager; }

private:
    Form* m_pForm = nullptr;
    ResourceManager m_resourceManager;
};

}  // namespace ZT::TGK
