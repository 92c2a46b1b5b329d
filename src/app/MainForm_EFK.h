#pragma once
// The effect's main form: the framework main form with the product's about screen, web page and
// the component's cursor-hiding switch. Main thread only.
#include <string>

#include "MainFormBase_EFK.h"

namespace ZT::EFK::APP {

class MainForm : public ZT::EFK::GUI::MainFormBase {
public:
    explicit MainForm(ZT::EFK::COMP::Manager& manager) : MainFormBase(manager) {}

    void init() override { MainFormBase::init(); }
    void deInit() override { MainFormBase::deInit(); }
    void visitInfoURL() const override;
    void setMouseCursorHiding(bool on) override;
    void onAboutClicked() override;

    // The product's page on the maker's web site.
    static std::string getInfoURL();
};

}  // namespace ZT::EFK::APP
