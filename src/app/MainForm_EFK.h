#pragma once
// The effect's main form: the framework main form with the product's about screen, web page and
// the component's cursor-hiding switch. Main thread only.
#include <memory>

#include "HeaderMenus_EFK.h"
#include "MainFormBase_EFK.h"

namespace ZT::EFK::APP {

class MainForm : public ZT::EFK::GUI::MainFormBase {
public:
    explicit MainForm(ZT::EFK::COMP::Manager& manager)
        : MainFormBase(manager), m_pHeaderMenus(std::make_unique<ZT::EFK::GUI::HeaderMenus>())
    {
        setHeaderMenuSource(m_pHeaderMenus.get());
    }
    ~MainForm() override;

    void init() override { MainFormBase::init(); }
    void deInit() override { MainFormBase::deInit(); }
    void visitInfoURL() const override;
    void setMouseCursorHiding(bool on) override;
    void onAboutClicked() override;

    // The product's page on the maker's web site.
    static std::string getInfoURL();

private:
    std::unique_ptr<ZT::EFK::GUI::HeaderMenus> m_pHeaderMenus;
};

}  // namespace ZT::EFK::APP
