#pragma once
// The effect's main form: the framework main form with the product's about screen, web page and
// the component's cursor-hiding switch. Main thread only.
#include <memory>
#include <string>

#include "AboutScreen_EFK.h"
#include "MainFormBase_EFK.h"
#include "ResourceManager_TGK.h"

namespace ZT::EFK::APP {

class MainForm : public ZT::EFK::GUI::MainFormBase {
public:
    explicit MainForm(ZT::EFK::COMP::Manager& manager) : MainFormBase(manager) {}

    ~MainForm() override;

    void init() override { MainFormBase::init(); }
    void deInit() override;
    void update() override;
    void visitInfoURL() const override;
    void setMouseCursorHiding(bool on) override;
    // Opens the about box over the editor's window, or brings an open one to the front. The box
    // is modal to the editor alone: the editor takes no mouse input while it is open, and the
    // host keeps running.
    void onAboutClicked() override;
    bool isInputBlocked() const override { return isAboutOpen(); }
    void onBlockedPress() override;
    bool isAboutOpen() const { return m_pAbout != nullptr && m_pAbout->isOpen(); }

    // The product's page on the maker's web site.
    static std::string getInfoURL();

private:
    void closeAbout();

    // The open about box and the resources it draws from (released after it).
    std::unique_ptr<ZT::TGK::ResourceManager> m_pAboutResources;
    std::unique_ptr<AboutScreen> m_pAbout;
};

}  // namespace ZT::EFK::APP
